// The window's components around the list: the top panel with the toolbar (capture, clear, one
// toggle a category, the two opt-ins) and the retention edit, and the status bar with its two
// panels.
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogFiltering.h"
#include "TrelLogFinding.h"
#include "TrelLogGlance.h"
#include "TrelLogLook.h"
#include "TrelLogReading.h"
#include "TrelLogSessionsMenu.h"
#include "TrelLogSettings.h"
#include "TrelLogTexts.h"
#include "TrelLogView.h"
#include "TrelLogViewPainter.h"

namespace {
// The Log Retention up-down: it takes the wheel only while it has the focus (a click gives it),
// so that a wheel rolled over it on its way elsewhere does not lower it, and with it the history
// the next start keeps.
class TRetentionBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  void wheelEvent(QWheelEvent* Event) override {
    if (!hasFocus()) return Event->ignore();
    QSpinBox::wheelEvent(Event);
  }
};
}  // namespace

void TfrmDockableIDENotifications::CreateLayout() {
  resize(635, 337);
  QFont font(QString::fromLatin1("Tahoma"));
  font.setPixelSize(13);
  setFont(font);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pnlTop = new QFrame(this);
  pnlTop->setObjectName(QString::fromLatin1("pnlTop"));
  pnlTop->setFixedHeight(26);
  pnlTop->setFrameShape(QFrame::NoFrame);
  auto* top = new QHBoxLayout(pnlTop);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);

  tbrMessageFilter = new QToolBar(pnlTop);
  tbrMessageFilter->setObjectName(QString::fromLatin1("tbrMessageFilter"));
  tbrMessageFilter->setIconSize(QSize(16, 16));
  tbrMessageFilter->setToolButtonStyle(Qt::ToolButtonIconOnly);
  tbrMessageFilter->setContentsMargins(1, 1, 1, 1);
  top->addWidget(tbrMessageFilter, 1);

  pnlRetention = new QFrame(pnlTop);
  pnlRetention->setObjectName(QString::fromLatin1("pnlRetention"));
  pnlRetention->setFixedWidth(160);
  pnlRetention->setFrameShape(QFrame::NoFrame);
  lblLogRetention = new QLabel(QString::fromLatin1("Log Retention"), pnlRetention);
  lblLogRetention->setObjectName(QString::fromLatin1("lblLogRetention"));
  lblLogRetention->move(6, 5);
  lblLogRetention->adjustSize();  // its own height, not a default one: the text sits level with the edit
  // How many records the next start drops with the period shown, beside the box while it is
  // below their age.
  lblRetentionDrops = new QLabel(pnlTop);
  lblRetentionDrops->setObjectName(QString::fromLatin1("lblRetentionDrops"));
  lblRetentionDrops->hide();
  top->addWidget(lblRetentionDrops, 0);
  udLogRetention = new TRetentionBox(pnlRetention);
  udLogRetention->setObjectName(QString::fromLatin1("udLogRetention"));
  udLogRetention->setFocusPolicy(Qt::StrongFocus);
  udLogRetention->setRange(iMinRetention, iMaxRetention);
  udLogRetention->setSingleStep(1);
  udLogRetention->setValue(0);
  // The edit box is read-only: the arrows change the value, typing does not.
  if (auto* edit = udLogRetention->findChild<QLineEdit*>()) edit->setReadOnly(true);
  udLogRetention->setGeometry(91, 2, 62, 24);
  top->addWidget(pnlRetention, 0);
  layout->addWidget(pnlTop);

  FImages.clear();
  FImages.push_back(TLogViewPainter::CaptureImage());
  FImages.push_back(TLogViewPainter::ClearImage());

  actCapture = new QAction(QString::fromLatin1("Catpure Notifications"), this);
  actCapture->setObjectName(QString::fromLatin1("actCapture"));
  actCapture->setIcon(FImages[0]);
  actCapture->setCheckable(true);
  QObject::connect(actCapture, &QAction::triggered, this, [this] {
    actCaptureExecute(actCapture);
    actCaptureUpdate(actCapture);
  });
  actClear = new QAction(QString::fromLatin1("actClear"), this);
  actClear->setObjectName(QString::fromLatin1("actClear"));
  actClear->setIcon(FImages[1]);
  QObject::connect(actClear, &QAction::triggered, this, [this] { actClearExecute(actClear); });

  tbtnCapture = new QToolButton(tbrMessageFilter);
  tbtnCapture->setObjectName(QString::fromLatin1("tbtnCapture"));
  tbtnCapture->setDefaultAction(actCapture);
  tbrMessageFilter->addWidget(tbtnCapture);
  tbtnClear = new QToolButton(tbrMessageFilter);
  tbtnClear->setObjectName(QString::fromLatin1("tbtnClear"));
  tbtnClear->setDefaultAction(actClear);
  tbrMessageFilter->addWidget(tbtnClear);
  auto* sep = new QWidget(tbrMessageFilter);
  sep->setObjectName(QString::fromLatin1("tbtnSep1"));
  sep->setFixedWidth(8);
  tbrMessageFilter->addWidget(sep);

  stbStatusBar = new QStatusBar(this);
  stbStatusBar->setObjectName(QString::fromLatin1("stbStatusBar"));
  stbStatusBar->setSizeGripEnabled(false);
  for (int i = 0; i < 2; ++i) {
    FPanels[i] = new QLabel(stbStatusBar);
    FPanels[i]->setObjectName(QString::fromLatin1("stbStatusBarPanel%1").arg(i));
  }
  FPanels[0]->setMinimumWidth(250);
  FPanels[1]->setMinimumWidth(50);
  stbStatusBar->addWidget(FPanels[0], 0);
  stbStatusBar->addWidget(FPanels[1], 1);
}

void TfrmDockableIDENotifications::CreateFilterButtons() {
  for (int c = 0; c < iNotificationCount; ++c) {
    const auto cat = TTrelIDENotification(c);
    const int image = int(FImages.size());
    FImages.push_back(TLogLook::PixelIcon(TLogViewPainter::CategoryBitmap(cat)));
    auto* act = new QAction(NotificationLabel(cat), this);
    act->setIcon(FImages[size_t(image)]);
    act->setToolTip(NotificationLabel(cat));
    act->setData(c);  // the Tag
    act->setCheckable(true);
    act->setObjectName(QString::fromLatin1("actFilter%1").arg(c));
    QObject::connect(act, &QAction::triggered, this, [this, act] {
      actFilterExecute(act);
      for (QAction* a : FFilterActions) actFilterUpdate(a);
    });
    FFilterActions.push_back(act);
    auto* btn = new QToolButton(tbrMessageFilter);
    btn->setObjectName(QString::fromLatin1("tbtnFilter%1").arg(c));
    btn->setDefaultAction(act);
    tbrMessageFilter->addWidget(btn);
  }
}

void TfrmDockableIDENotifications::CreateOptionButtons() {
  auto* sep = new QWidget(tbrMessageFilter);
  sep->setObjectName(QString::fromLatin1("tbtnSep2"));
  sep->setFixedWidth(8);
  tbrMessageFilter->addWidget(sep);
  // Both off unless the user switches them on: a captured line clears the expression, and each
  // refresh selects the newest row.
  auto option = [this](const char* strName, const char* strCaption, const QImage& Image) {
    auto* act = new QAction(QString::fromLatin1(strCaption), this);
    act->setObjectName(QString::fromLatin1("act%1").arg(QLatin1String(strName)));
    FImages.push_back(TLogLook::PixelIcon(Image));
    act->setIcon(FImages.back());
    act->setCheckable(true);
    auto* btn = new QToolButton(tbrMessageFilter);
    btn->setObjectName(QString::fromLatin1("tbtn%1").arg(QLatin1String(strName)));
    btn->setDefaultAction(act);
    tbrMessageFilter->addWidget(btn);
    return act;
  };
  actKeepFilter = option("KeepFilter", "Keep Filter While Capturing", TLogLook::KeepFilterBitmap());
  QObject::connect(actKeepFilter, &QAction::toggled, this, [this](bool boolOn) { FLog.SetKeepFilter(boolOn); });
  actPauseFollowing = option("PauseFollowing", "Pause Following", TLogLook::PauseFollowingBitmap());
  // Released: back to the newest row at once.
  QObject::connect(actPauseFollowing, &QAction::triggered, this,
                   [this](bool boolOn) { FLogView->PauseFollowing(boolOn); });
  FFinding->AddToolButtons(tbrMessageFilter);
  // Fold Repeats: its action is the glance's, off unless the user switches it on.
  {
    QAction* act = FGlance->FoldRepeatsAction();
    FImages.push_back(TLogLook::PixelIcon(TLogLook::FoldRepeatsBitmap()));
    act->setIcon(FImages.back());
    auto* btn = new QToolButton(tbrMessageFilter);
    btn->setObjectName(QString::fromLatin1("tbtnFoldRepeats"));
    btn->setDefaultAction(act);
    tbrMessageFilter->addWidget(btn);
  }
  FFiltering->AddToolButtons(tbrMessageFilter);
  FSessionsMenu->AddToolButtons(tbrMessageFilter);
  FReading->AddToolButtons(tbrMessageFilter);
  // Every picture pixel for pixel: the buttons at the pictures' own size, and room for them in the
  // 26 pixels of the top panel (the style's toolbar frame and item margins would leave 16).
  tbrMessageFilter->setStyle(TLogLook::FlatToolBarStyle(tbrMessageFilter));
  for (QToolButton* b : tbrMessageFilter->findChildren<QToolButton*>()) b->setIconSize(QSize(16, 16));
}

void TfrmDockableIDENotifications::FollowChanged() {
  const TLogFollow& follow = FLogView->Follow();
  actPauseFollowing->setChecked(follow.Paused());
  // While paused the hint says what has come since, refreshed with the status bar.
  const QString hint =
      follow.Paused()
          ? QString::fromLatin1("Pause Following: %1 new rows").arg(TLogTexts::FormatCount(double(follow.NewRows())))
          : QString::fromLatin1("Pause Following");
  if (actPauseFollowing->toolTip() != hint) actPauseFollowing->setToolTip(hint);
}
