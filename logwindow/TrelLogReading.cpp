#include "TrelLogReading.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "TrelLogColumns.h"
#include "TrelLogDetailsPane.h"
#include "TrelLogLook.h"
#include "TrelLogModels.h"
#include "TrelLogSettings.h"
#include "TrelLogView.h"

TLogReading::TLogReading(TLogRows& Rows, TLogView* View, TLogViewModel* Model, QWidget* Form)
    : QObject(Form), FView(View), FModel(Model), FDetailsHeight(TLogSettings().FDetailsHeight) {
  FSplitter = new QSplitter(Qt::Vertical, Form);
  FSplitter->setObjectName(QStringLiteral("splDetails"));
  FSplitter->setChildrenCollapsible(false);
  FSplitter->addWidget(FView);
  FPane = new TLogDetailsPane(Rows, FView, FSplitter);
  FPane->setMinimumHeight(40);
  FSplitter->addWidget(FPane);
  FSplitter->setStretchFactor(0, 1);
  FSplitter->setStretchFactor(1, 0);
  FPane->hide();
  FSplitter->installEventFilter(this);
  // The pane keeps the height the user gave it, for the next time it shows and the next start.
  QObject::connect(FSplitter, &QSplitter::splitterMoved, this, [this] {
    if (!FPane->isHidden()) FDetailsHeight = FPane->height();
  });

  actDetails = new QAction(QStringLiteral("Details"), Form);
  actDetails->setObjectName(QStringLiteral("actDetails"));
  actDetails->setIcon(TLogLook::PixelIcon(TLogLook::DetailsBitmap()));
  actDetails->setCheckable(true);
  QObject::connect(actDetails, &QAction::triggered, this, [this](bool boolOn) { SetDetailsShown(boolOn); });
  // A double-click on a row shows the pane; only its toggle hides it.
  QObject::connect(FView, &QAbstractItemView::doubleClicked, this, [this] { SetDetailsShown(true); });

  actCategoryColumn = new QAction(QStringLiteral("Category Column"), Form);
  actCategoryColumn->setObjectName(QStringLiteral("actCategoryColumn"));
  actCategoryColumn->setCheckable(true);
  QObject::connect(actCategoryColumn, &QAction::triggered, this, [this](bool boolOn) { SetCategoryShown(boolOn); });
}

QWidget* TLogReading::ListAndDetails() const { return FSplitter; }

void TLogReading::AddToolButtons(QToolBar* Bar) {
  auto* btn = new QToolButton(Bar);
  btn->setObjectName(QStringLiteral("tbtnDetails"));
  btn->setDefaultAction(actDetails);
  Bar->addWidget(btn);
}

void TLogReading::AddHeaderItems(QMenu* Menu) {
  actCategoryColumn->setChecked(FModel->CategoryShown());
  Menu->addAction(actCategoryColumn);
}

bool TLogReading::HandleKey(QKeyEvent* Event) {
  const int key = Event->key();
  if ((key != Qt::Key_Return && key != Qt::Key_Enter) || (Event->modifiers() & ~Qt::KeypadModifier) != 0) return false;
  SetDetailsShown(true);
  return true;
}

bool TLogReading::DetailsShown() const { return !FPane->isHidden(); }

void TLogReading::SetDetailsShown(bool boolShown) {
  actDetails->setChecked(boolShown);
  if (boolShown == DetailsShown()) return;
  if (!boolShown) {
    if (FPane->isVisible()) FDetailsHeight = FPane->height();
    FPane->hide();
    return;
  }
  FPane->show();
  // Read now: a pane in a window that is not on screen is told of no showing.
  FPane->Refresh();
  FHeightPending = true;
  ApplyPaneHeight();
}

void TLogReading::ApplyPaneHeight() {
  // At its own height, the list keeping the rest, once the splitter is laid out on screen (before,
  // its height is not the one it will have).
  if (!FHeightPending || FPane->isHidden() || !FSplitter->isVisible()) return;
  FHeightPending = false;
  const int total = FSplitter->height() - FSplitter->handleWidth();
  const int pane = std::clamp(FDetailsHeight, FPane->minimumHeight(), std::max(FPane->minimumHeight(), total - 40));
  FSplitter->setSizes({std::max(1, total - pane), pane});
  // The list, now lower, keeps the user's row in view (while it follows, the newest, as it does
  // for any resize).
  if (FView->currentIndex().isValid() && !FView->Follow().Following()) FView->scrollTo(FView->currentIndex());
}

bool TLogReading::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FSplitter && (Event->type() == QEvent::Show || Event->type() == QEvent::Resize)) ApplyPaneHeight();
  return QObject::eventFilter(Watched, Event);
}

int TLogReading::FittedCategoryWidth() const {
  int widest = 0;
  for (int c = 0; c < iNotificationCount; ++c)
    widest = std::max(
        widest, TLogColumnWidths::DateCellWidth(NotificationLabel(TTrelIDENotification(c)), FView->font(), FView));
  return widest;
}

void TLogReading::SetCategoryShown(bool boolShown) {
  actCategoryColumn->setChecked(boolShown);
  if (boolShown == FModel->CategoryShown()) return;
  // The columns keep their own widths: the message column's goes with it to its new place.
  TLogColumns& columns = FView->Columns();
  const int message = columns.Width(FModel->MessageColumn());
  if (!boolShown) FCategoryWidth = columns.Width(FModel->CategoryColumn());
  FModel->SetCategoryShown(boolShown);
  if (boolShown)
    columns.SetWidth(FModel->CategoryColumn(), FCategoryWidth > 0 ? FCategoryWidth : FittedCategoryWidth());
  columns.SetWidth(FModel->MessageColumn(), message);
}

void TLogReading::ApplySettings(const TLogSettings& Values) {
  FDetailsHeight = Values.FDetailsHeight;
  FPane->CompareAction()->setChecked(Values.FCompareWithPrevious);
  SetDetailsShown(Values.FDetails);
  FCategoryWidth = Values.FCategoryWidth;
  SetCategoryShown(Values.FCategoryColumn);
}

void TLogReading::StoreSettings(TLogSettings& Values) const {
  Values.FDetails = DetailsShown();
  // A pane laid out on screen has the height the user sees; one in a window never shown has the
  // height it was given.
  Values.FDetailsHeight = FPane->isVisible() ? FPane->height() : FDetailsHeight;
  Values.FCompareWithPrevious = FPane->CompareAction()->isChecked();
  Values.FCategoryColumn = FModel->CategoryShown();
  const int width = FModel->CategoryShown() ? FView->Columns().Width(FModel->CategoryColumn()) : FCategoryWidth;
  // A width the user never changed is not one to keep: the next start fits it to its font.
  Values.FCategoryWidth = width == FittedCategoryWidth() ? 0 : width;
  Values.FMessageWidth = FView->Columns().Width(FModel->MessageColumn());
}
