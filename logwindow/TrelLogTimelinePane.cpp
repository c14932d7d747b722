/*
 * Turns the mouse, the wheel and the keys into moves of FView, the span of time on screen,
 * followed by update(), so the drawing waits for the next paint. Painting leaves FGeometry,
 * FColumns and FPairLayout behind, and the hit tests and tooltips read those, so they speak of the
 * last picture drawn. A Shift+drag writes FMark, which MarkedRange hands out and the context
 * menu's action depends on. Times are milliseconds inside the pane and are turned into days by
 * TimelineDays where a range or a text needs them.
 */
#include "TrelLogTimelinePane.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "TrelLogKinds.h"
#include "TrelLogLook.h"
#include "TrelLogPairs.h"
#include "TrelLogTexts.h"
#include "TrelLogView.h"

namespace {
// A drag shorter than this is a click.
constexpr int iDragPixels = 3;
// The wheel zooms by 2 every four notches.
constexpr double dWheelPerDoubling = 480.0;
// How many records a tooltip reads to name those of one column.
constexpr int iToolTipReads = 4096;
}  // namespace

TLogTimelinePane::TLogTimelinePane(TLogRows& Rows, TLogView* List, QWidget* Parent)
    : QWidget(Parent), FRows(Rows), FList(List) {
  setObjectName(QStringLiteral("pnlTimeline"));
  // The list's light base, whatever the palette: the categories' colours are fixed.
  setPalette(TLogLook::LightBase(palette()));
  setAutoFillBackground(false);
  // Qt then does not clear the background first, so every paint has to cover the whole widget;
  // PaintTimeline begins with that fill.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  setMinimumHeight(60);
  FRows.AddListener(this);
  // The band of the rows the list shows moves with it.
  QObject::connect(FList->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
  // A resized list shows more or fewer rows without its scroll bar having to move, so the
  // viewport's resize is watched as well.
  FList->viewport()->installEventFilter(this);
}

bool TLogTimelinePane::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FList->viewport() && Event->type() == QEvent::Resize) update();
  return QWidget::eventFilter(Watched, Event);
}

TLogTimelinePane::~TLogTimelinePane() { FRows.RemoveListener(this); }

void TLogTimelinePane::SetActive(bool boolActive) {
  FActive = boolActive;
  if (!boolActive) {
    FCounts.Reset();
    FColumns = {};
    FPairLayout = {};
    // A count that no log has, so the next paint that finds records takes them as changed. The
    // view and the mark are kept.
    FSeenRecords = -1;
  }
}

std::optional<TLogTimeRange> TLogTimelinePane::MarkedRange() const {
  if (!FMark) return std::nullopt;
  return TLogTimeRange(TimelineDays(FMark->first), TimelineDays(FMark->second));
}

void TLogTimelinePane::ClearMark() {
  FMark.reset();
  update();
}

void TLogTimelinePane::Fit() {
  // Needed here, as the rows may have changed since the last paint. An empty log leaves the view
  // as it is.
  FCounts.Update(FRows);
  if (!FCounts.IsEmpty()) FView.Fit(FCounts.FirstMs(), FCounts.LastMs());
  update();
}

void TLogTimelinePane::Zoom(double dFactor, double dFraction) {
  FView.Zoom(dFactor, dFraction);
  update();
}

void TLogTimelinePane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintTimeline(p);
}

// ---------------------------------------------------------------------------------------------
// Where things are
// ---------------------------------------------------------------------------------------------

double TLogTimelinePane::FractionAtX(double dX) const {
  const QRect& plot = FGeometry.FPlot;
  // Clamped, so a drag that leaves the plot marks up to the view's edge. Before the first paint
  // the plot has no width, and the middle is taken.
  return plot.width() > 0 ? std::clamp((dX - plot.left()) / plot.width(), 0.0, 1.0) : 0.5;
}

double TLogTimelinePane::TimeAtX(double dX) const { return FView.TimeAt(FractionAtX(dX)); }

double TLogTimelinePane::XOfTime(double dMs) const {
  const QRect& plot = FGeometry.FPlot;
  // Not clamped: a time outside the view gives an x outside the plot, which the painters clip or
  // skip. With a view from 1000 over 4000 ms and a plot 800 wide starting at 100, the time 3000
  // gives 100 + 0.5 * 800 = 500.
  return plot.left() + (dMs - FView.From()) / FView.Span() * plot.width();
}

const TLogTimelinePane::TLane* TLogTimelinePane::LaneAt(int iY) const {
  for (const TLane& l : FGeometry.FLanes)
    if (iY >= l.FTop && iY < l.FTop + l.FHeight) return &l;
  return nullptr;
}

void TLogTimelinePane::SelectNearest(double dX) {
  FCounts.Update(FRows);
  const TMatchedRow m = FCounts.Nearest(TimeAtX(dX));
  if (!m.Valid()) return;
  // A record folded away is shown by its run's first row.
  FList->GoToRow(FRows.Visible().VisibleOf(FRows.Visible().RecordOf(m)), true);
}

// ---------------------------------------------------------------------------------------------
// The mouse and the keys
// ---------------------------------------------------------------------------------------------

void TLogTimelinePane::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return QWidget::mousePressEvent(Event);
  FPressed = true;
  FDragged = false;
  FPressAt = Event->position().toPoint();
  // FPressAt stays where the button went down, to tell a click from a drag; FPressFrom moves on
  // with each pan.
  FPressFrom = FPressAt.x();
  FMarking = Event->modifiers() & Qt::ShiftModifier;
  if (FMarking) {
    const double t = TimeAtX(FPressAt.x());
    FMark = std::make_pair(t, t);
    update();
  }
}

void TLogTimelinePane::mouseMoveEvent(QMouseEvent* Event) {
  if (!FPressed) return QWidget::mouseMoveEvent(Event);
  const double x = Event->position().x();
  if (FMarking) {
    FMark->second = TimeAtX(x);
    update();
    return;
  }
  // Up to 3 pixels is still a click. Once past that, FDragged stays set, so coming back to the
  // start keeps panning and the release selects nothing.
  if (!FDragged && std::abs(x - FPressAt.x()) <= iDragPixels) return;
  FDragged = true;
  // The time under the pointer stays under it.
  if (FGeometry.FPlot.width() > 0) FView.Pan(-(x - FPressFrom) / FGeometry.FPlot.width());
  // The next move pans by the step from here alone: in a plot 800 wide, 8 pixels to the right pan
  // by -0.01.
  FPressFrom = x;
  update();
}

void TLogTimelinePane::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || !FPressed) return QWidget::mouseReleaseEvent(Event);
  FPressed = false;
  const double x = Event->position().x();
  if (FMarking) {
    // A mark narrower than a drag is none.
    if (std::abs(x - FPressAt.x()) <= iDragPixels) ClearMark();
    else if (FMark->first > FMark->second) std::swap(FMark->first, FMark->second);
    return;
  }
  if (!FDragged) SelectNearest(x);
}

void TLogTimelinePane::mouseDoubleClickEvent(QMouseEvent* Event) {
  // Qt sends the first click's press and release before this, so a plain double click selects the
  // nearest row and then fits. FPressed is false by then, and the second release does nothing
  // here.
  if (Event->button() == Qt::LeftButton) Fit();
}

void TLogTimelinePane::wheelEvent(QWheelEvent* Event) {
  const int delta = Event->angleDelta().y();
  if (delta == 0) return Event->ignore();
  // Qt counts 120 for a usual notch: one gives 2^(120/480), about 1.19, and four give 2; turned
  // the other way, four give 0.5.
  Zoom(std::exp2(delta / dWheelPerDoubling), FractionAtX(Event->position().x()));
}

void TLogTimelinePane::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: return Zoom(2, 0.5);
    case Qt::Key_Minus: return Zoom(0.5, 0.5);
    case Qt::Key_Home: return Fit();
    case Qt::Key_Left:
    case Qt::Key_Right: FView.Pan(Event->key() == Qt::Key_Left ? -0.1 : 0.1); return update();
    case Qt::Key_Escape:
      // Without a mark the key goes on to QWidget, which leaves it to the parent.
      if (FMark) return ClearMark();
      break;
    default: break;
  }
  QWidget::keyPressEvent(Event);
}

void TLogTimelinePane::contextMenuEvent(QContextMenuEvent* Event) {
  if (!actShowOnly) return;
  QMenu menu(this);
  actShowOnly->setEnabled(FMark.has_value());
  menu.addAction(actShowOnly);
  menu.exec(Event->globalPos());
}

// ---------------------------------------------------------------------------------------------
// What the pointer is over
// ---------------------------------------------------------------------------------------------

bool TLogTimelinePane::event(QEvent* Event) {
  if (Event->type() != QEvent::ToolTip) return QWidget::event(Event);
  auto* help = static_cast<QHelpEvent*>(Event);
  const QString text = ToolTipAt(help->pos());
  if (text.isEmpty()) {
    QToolTip::hideText();
    Event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), text, this);
  }
  return true;
}

QString TLogTimelinePane::PairText(const TLogTimelinePair& Pair) const {
  const TMsgNotificationList& store = FRows.MessageList();
  // The pair comes from the layout of the last paint, and the store may hold fewer records by now;
  // the empty text then hides the tooltip.
  if (!Pair.FBeginRecord.Valid() || Pair.FBeginRecord.Value() >= store.Count()) return {};
  const double begin = store.DateTime(Pair.FBeginRecord);
  const double end = Pair.Open() ? TimelineDays(double(Pair.FEnd)) : store.DateTime(Pair.FEndRecord);
  return MessageKind(store.Message(Pair.FBeginRecord)).ToString() + u'\n' +
         (Pair.Open() ? QStringLiteral("Still open after %1").arg(DurationText(begin, end))
                      : DurationText(begin, end)) +
         u'\n' + TLogTexts::FormatDateTime(begin) + QStringLiteral(" to ") +
         (Pair.Open() ? QStringLiteral("now") : TLogTexts::FormatDateTime(end));
}

QString TLogTimelinePane::ToolTipAt(const QPoint& Pos) const {
  const TLane* lane = LaneAt(Pos.y());
  const QRect& plot = FGeometry.FPlot;
  if (!lane || Pos.x() < plot.left() || Pos.x() > plot.right() || FGeometry.FColumns <= 0) return {};
  const int column = std::clamp(int((Pos.x() - plot.left()) * FGeometry.FRatio), 0, FGeometry.FColumns - 1);
  const double width = FView.Span() / FGeometry.FColumns;
  const double from = FView.From() + column * width, to = from + width;
  if (lane->FCategory < 0) {
    const int level = (Pos.y() - lane->FTop) / std::max(1, FGeometry.FLevelHeight);
    for (const TLogTimelinePairs::TBar& b : FPairLayout.FBars)
      if (b.FLevel == level && column >= b.FFrom && column <= b.FTo) return PairText(b.FPair);
    int64_t more = 0;
    for (const auto& [x, n] : FPairLayout.FMore)
      if (std::abs(x - column) <= int(12 * FGeometry.FRatio)) more += n;
    return more > 0 ? QStringLiteral("%1 more pairs begin here (zoom in to see them)")
                          .arg(TLogTexts::FormatCount(double(more)))
                    : QString();
  }
  const std::vector<uint32_t>& counts = FColumns.FLanes[size_t(lane->FCategory)];
  const uint32_t n = counts.empty() ? 0 : counts[size_t(column)];
  if (n == 0) return {};
  const QString category = NotificationLabel(TTrelIDENotification(lane->FCategory));
  if (n > 3)
    return QStringLiteral("%1 records of %2\n%3 to %4")
        .arg(TLogTexts::FormatCount(n), category, TLogTexts::FormatDateTime(TimelineDays(from)),
             TLogTexts::FormatDateTime(TimelineDays(to)));
  // A few: each record, read from the rows (a column's records lie near its time).
  QStringList lines;
  const TMsgNotificationList& store = FRows.MessageList();
  // Starts one grid width early, and the loop ends one late, to take in records near the column's
  // edges. The break relies on positions running in time order.
  const int64_t first = FCounts.FirstFrom(int64_t(std::floor(from)) - FCounts.Grid().Width());
  // Stops at 3 lines, the most that n can be here, or after 4096 reads, so a dense stretch of
  // other categories does not hold up the tooltip.
  for (int64_t p = first, reads = 0; p < FCounts.Records() && reads < iToolTipReads && lines.size() < 3; ++p, ++reads) {
    const int64_t t = FCounts.TimeAt(p);
    if (double(t) >= to + FCounts.Grid().Width()) break;
    const TRecordIndex r = FCounts.RecordAt(p);
    if (store.NotificationType(r) != lane->FCategory) continue;
    QString message = store.Message(r).ToString();
    if (message.size() > 200) message = message.left(200) + QStringLiteral("...");
    lines << TLogTexts::FormatDateTime(store.DateTime(r)) + u'\n' + message;
  }
  // The reads can end before a record is found; the count is still told.
  return lines.isEmpty() ? QStringLiteral("%1 records of %2").arg(n).arg(category) : lines.join(QStringLiteral("\n\n"));
}
