/*
 * Ties the timeline pane and its actions to the time range that the rows hold. A click, a marked
 * range or a script's rows all end in FRows.SetTimeRange, and the rows' listener call comes back
 * through RangeChanged, which sets the tool button from the range, so the button follows the rows.
 * The pane's height moves between FHeight, the pane on screen and the settings. Wrap must have run
 * before a height can be applied, since ApplyPaneHeight waits for a visible splitter.
 */
#include "TrelLogTimeline.h"

#include <QAction>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "TrelLogLook.h"
#include "TrelLogSettings.h"
#include "TrelLogTexts.h"
#include "TrelLogTimelinePane.h"
#include "TrelLogView.h"

namespace {
// A 16 x 16 picture on lime, the toolbar's transparent colour.
QImage Blank() {
  QImage img(16, 16, QImage::Format_RGB888);
  img.fill(QColor(0, 255, 0));
  return img;
}

// Three lanes with ticks in their colours over a time axis.
QImage TimelineBitmap() {
  QImage img = Blank();
  QPainter p(&img);
  p.fillRect(1, 1, 14, 14, QColor(255, 255, 255));
  p.setPen(QColor(0, 0, 0));
  p.drawRect(0, 0, 15, 15);
  p.drawLine(1, 4, 14, 4);
  const struct {
    QColor FColour;
    int FY, FH;
    int FX[4];
  } lanes[] = {{QColor(128, 0, 0), 6, 2, {2, 3, 8, 12}},
               {QColor(0, 0, 128), 9, 2, {4, 5, 6, 11}},
               {QColor(0, 128, 0), 12, 2, {3, 9, 10, 13}}};
  for (const auto& l : lanes)
    for (const int x : l.FX) p.fillRect(x, l.FY, 1, l.FH, l.FColour);
  for (const int x : {3, 7, 11}) p.drawPoint(x, 2);
  p.end();
  return img;
}

// A span of time between two brackets.
QImage TimeRangeBitmap() {
  QImage img = Blank();
  QPainter p(&img);
  p.fillRect(4, 4, 8, 8, QColor(150, 190, 235));
  p.setPen(QColor(0, 0, 0));
  p.drawLine(3, 2, 3, 13);
  p.drawLine(3, 2, 5, 2);
  p.drawLine(3, 13, 5, 13);
  p.drawLine(12, 2, 12, 13);
  p.drawLine(10, 2, 12, 2);
  p.drawLine(10, 13, 12, 13);
  p.setPen(QColor(0, 0, 128));
  p.drawLine(5, 8, 10, 8);
  p.end();
  return img;
}
}  // namespace

TLogTimeline::TLogTimeline(TLogRows& Rows, TLogView* View, QWidget* Form)
    : QObject(Form), FRows(Rows), FView(View), FHeight(TLogSettings().FTimelineHeight) {
  FPane = new TLogTimelinePane(Rows, View, Form);
  FPane->hide();

  actTimeline = new QAction(QStringLiteral("Timeline"), Form);
  actTimeline->setObjectName(QStringLiteral("actTimeline"));
  actTimeline->setIcon(TLogLook::PixelIcon(TimelineBitmap()));
  actTimeline->setCheckable(true);
  // Connected to triggered, not toggled: the setChecked in SetTimelineShown emits toggled only, so
  // setting the button from code does not come back here.
  QObject::connect(actTimeline, &QAction::triggered, this, [this](bool boolOn) { SetTimelineShown(boolOn); });

  actTimeRange = new QAction(QStringLiteral("Time Range"), Form);
  actTimeRange->setObjectName(QStringLiteral("actTimeRange"));
  actTimeRange->setIcon(TLogLook::PixelIcon(TimeRangeBitmap()));
  actTimeRange->setCheckable(true);
  // A click on the pressed button shows every time; the next click keeps that range again.
  QObject::connect(actTimeRange, &QAction::triggered, this, [this] {
    if (!FRows.TimeRange().IsAll()) {
      FShownByButton = FRows.TimeRange();
      ShowAllTimes();
    } else if (!FShownByButton.IsAll()) {
      // The exchange empties FShownByButton as it hands the range over, so one stored range is
      // brought back once.
      ShowOnly(std::exchange(FShownByButton, TLogTimeRange()));
    }
    // Qt has already flipped the button when this runs. With no range kept and none remembered,
    // nothing above touches the rows, and without this call the button would stay pressed over all
    // times.
    RangeChanged();
  });

  actShowOnlyTimeRange = new QAction(QStringLiteral("Show Only This Time Range"), Form);
  actShowOnlyTimeRange->setObjectName(QStringLiteral("actShowOnlyTimeRange"));
  QObject::connect(actShowOnlyTimeRange, &QAction::triggered, this, [this] { ShowOnlyMarked(); });
  FPane->SetShowOnlyAction(actShowOnlyTimeRange);

  FRows.AddListener(this);
  RangeChanged();
}

TLogTimeline::~TLogTimeline() {
  FRows.RemoveListener(this);
  // Deleting the pane takes it out of its parent widget, which would otherwise delete it later,
  // and the pane's destructor takes it off the rows' listeners.
  delete FPane;
}

QWidget* TLogTimeline::Wrap(QWidget* Below) {
  FSplitter = new QSplitter(Qt::Vertical, Below->parentWidget());
  FSplitter->setObjectName(QStringLiteral("splTimeline"));
  FSplitter->setChildrenCollapsible(false);
  FSplitter->addWidget(FPane);
  FSplitter->addWidget(Below);
  // With stretch 0 for the pane and 1 for the list, the list takes up a change in the window's
  // height.
  FSplitter->setStretchFactor(0, 0);
  FSplitter->setStretchFactor(1, 1);
  FSplitter->installEventFilter(this);
  // The pane keeps the height the user gave it, for the next time it shows and the next start.
  QObject::connect(FSplitter, &QSplitter::splitterMoved, this, [this] {
    if (!FPane->isHidden()) FHeight = FPane->height();
  });
  return FSplitter;
}

void TLogTimeline::AddToolButtons(QToolBar* Bar) {
  for (QAction* a : {actTimeline, actTimeRange}) {
    auto* btn = new QToolButton(Bar);
    btn->setObjectName(QStringLiteral("tbtn") + a->objectName().mid(3));
    btn->setDefaultAction(a);
    Bar->addWidget(btn);
  }
}

// isHidden goes by the pane's own hide and show, so this is true for a pane switched on while its
// window is not yet on screen; isVisible would say false there.
bool TLogTimeline::TimelineShown() const { return !FPane->isHidden(); }

void TLogTimeline::SetTimelineShown(bool boolShown) {
  actTimeline->setChecked(boolShown);
  if (boolShown == TimelineShown()) return;
  if (!boolShown) {
    // Read before hide(), and only from a pane on screen, as one not laid out yet has no height
    // the user chose.
    if (FPane->isVisible()) FHeight = FPane->height();
    FPane->hide();
    FPane->SetActive(false);
    return;
  }
  FPane->SetActive(true);
  FPane->show();
  FHeightPending = true;
  ApplyPaneHeight();
}

void TLogTimeline::ApplyPaneHeight() {
  // At its own height, the list keeping the rest, once the splitter is laid out on screen.
  if (!FHeightPending || !FSplitter || FPane->isHidden() || !FSplitter->isVisible()) return;
  FHeightPending = false;
  const int total = FSplitter->height() - FSplitter->handleWidth();
  // The list keeps at least 60 pixels: with a total of 500 and an FHeight of 480 the pane gets
  // 440. With a total of 100 the inner max raises the upper limit from 40 to the pane's minimum of
  // 60, as std::clamp needs its limits in order.
  const int pane = std::clamp(FHeight, FPane->minimumHeight(), std::max(FPane->minimumHeight(), total - 60));
  FSplitter->setSizes({pane, std::max(1, total - pane)});
  // The list, now lower, keeps the user's row in view (while it follows, the newest).
  if (FView->currentIndex().isValid() && !FView->Follow().Following()) FView->scrollTo(FView->currentIndex());
}

bool TLogTimeline::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FSplitter && (Event->type() == QEvent::Show || Event->type() == QEvent::Resize)) ApplyPaneHeight();
  return QObject::eventFilter(Watched, Event);
}

void TLogTimeline::ShowOnly(const TLogTimeRange& Range) {
  FPane->ClearMark();
  if (!FRows.SetTimeRange(Range)) return;
  // The timeline spans what is left.
  FPane->Fit();
}

void TLogTimeline::ShowAllTimes() {
  if (FRows.SetTimeRange(TLogTimeRange())) FPane->Fit();
}

void TLogTimeline::ShowOnlyMarked() {
  const QVariantList rows = actShowOnlyTimeRange->property("timeRangeRows").toList();
  // Cleared once read, so that the next click on the menu goes by the mark again.
  actShowOnlyTimeRange->setProperty("timeRangeRows", QVariant());
  if (rows.size() == 2) {
    const TLogVisibleRows& v = FRows.Visible();
    const int a = rows[0].toInt(), b = rows[1].toInt();
    // Rows outside the visible ones end it here, without falling back to the mark.
    if (a < 0 || b < 0 || a >= v.VisibleCount() || b >= v.VisibleCount()) return;
    const TMsgNotificationList& store = FRows.MessageList();
    ShowOnly(TLogTimeRange(store.DateTime(v.RecordOf(TVisibleRow(a))), store.DateTime(v.RecordOf(TVisibleRow(b)))));
    return;
  }
  if (const std::optional<TLogTimeRange> marked = FPane->MarkedRange()) ShowOnly(*marked);
}

void TLogTimeline::RangeChanged() {
  const TLogTimeRange& range = FRows.TimeRange();
  actTimeRange->setChecked(!range.IsAll());
  const QString hint = range.IsAll()
                           ? QStringLiteral("Time Range: all times")
                           : QStringLiteral("Time Range: %1 to %2")
                                 .arg(TLogTexts::FormatDateTime(range.From()), TLogTexts::FormatDateTime(range.To()));
  if (actTimeRange->toolTip() != hint) actTimeRange->setToolTip(hint);
}

void TLogTimeline::ApplySettings(const TLogSettings& Values) {
  // Set first, because SetTimelineShown may apply it at once.
  FHeight = Values.FTimelineHeight;
  SetTimelineShown(Values.FTimeline);
}

void TLogTimeline::StoreSettings(TLogSettings& Values) const {
  Values.FTimeline = TimelineShown();
  Values.FTimelineHeight = FPane->isVisible() ? FPane->height() : FHeight;
}
