/*
 * Two listeners on the rows: one writes the status bar's labels, the other keeps the category
 * actions' tooltips in step with the record counts, prompted by the rows and by a timer. Both
 * register in their constructor and unregister in their destructor, so the rows must outlive them.
 */
#include "TrelLogStatus.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>

#include "TrelLogTexts.h"

TLogStatusPanels::TLogStatusPanels(TLogRows& Rows, QStatusBar* StatusBar, QLabel* Panel0, QLabel* Panel1)
    : FRows(Rows), FStatusBar(StatusBar), FPanels{Panel0, Panel1} {
  FRows.AddListener(this);
}

TLogStatusPanels::~TLogStatusPanels() { FRows.RemoveListener(this); }

void TLogStatusPanels::FilterTextChanged() { SetStatusPanel(1, FRows.Expression().StatusText()); }

void TLogStatusPanels::RowsRefreshed() { SetStatusPanel(0, FRows.CountsText()); }

void TLogStatusPanels::SetStatusPanel(int iPanel, const QString& strText) {
  FStatusBar->clearMessage();
  FPanels[iPanel]->setText(strText);
}

TLogCategoryHints::TLogCategoryHints(TLogRows& Rows, std::vector<QAction*> Actions)
    : FRows(Rows), FActions(std::move(Actions)) {
  UpdateCategoryHints();
  FRows.AddListener(this);
  FTimer.setInterval(250);
  QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { UpdateCategoryHints(); });
  FTimer.start();
}

TLogCategoryHints::~TLogCategoryHints() { FRows.RemoveListener(this); }

void TLogCategoryHints::UpdateCategoryHints() {
  const TMsgNotificationList& store = FRows.MessageList();
  const std::pair<qsizetype, uint64_t> now{store.Count(), store.Generation()};
  // FCounted starts with a count of -1, which no store has, so the first call writes the hints.
  // Later calls that find the same count and generation stop here, which keeps the timer's ticks
  // cheap.
  if (now == FCounted) return;
  FCounted = now;
  for (int c = 0; c < int(FActions.size()); ++c) {
    const auto cat = TTrelIDENotification(c);
    const QString hint = QString::fromLatin1("%1: %2").arg(
        NotificationLabel(cat), TLogTexts::FormatCount(double(FRows.MessageList().CountOf(cat))));
    if (FActions[size_t(c)]->toolTip() != hint) FActions[size_t(c)]->setToolTip(hint);
  }
}
