// What the window says of its rows, each part listening to them for itself: the status bar's two
// panels (panel 0 counts the rows at each refresh, panel 1 shows the filter's state whenever it
// changes) and the category buttons' hints (how many records of each category the store holds).
#pragma once

#include <QTimer>
#include <utility>
#include <vector>

#include "TrelLogRows.h"

class QAction;
class QLabel;
class QStatusBar;

class TLogStatusPanels final : private TLogRows::IListener {
 public:
  // Panels are the status bar's two labels, in order.
  TLogStatusPanels(TLogRows& Rows, QStatusBar* StatusBar, QLabel* Panel0, QLabel* Panel1);
  ~TLogStatusPanels();
  TLogStatusPanels(const TLogStatusPanels&) = delete;
  TLogStatusPanels& operator=(const TLogStatusPanels&) = delete;

 private:
  void FilterTextChanged() override;
  void RowsRefreshed() override;
  // Each panel has one writer; a panel written clears a passing message.
  void SetStatusPanel(int iPanel, const QString& strText);

  TLogRows& FRows;
  QStatusBar* FStatusBar;
  QLabel* FPanels[2];
};

// The hints are written when made, after a change of the rows as a whole (a Clear among them), at
// each refresh, and every 250 ms while records come that have no row (their category hidden), so
// that every hint counts every record of its category; each time only when the store has changed
// since (a filter pass leaves them as they are), and a hint is set only when its text changes.
class TLogCategoryHints final : private TLogRows::IListener {
 public:
  // Actions are the category toggles, by category.
  TLogCategoryHints(TLogRows& Rows, std::vector<QAction*> Actions);
  ~TLogCategoryHints();
  TLogCategoryHints(const TLogCategoryHints&) = delete;
  TLogCategoryHints& operator=(const TLogCategoryHints&) = delete;

 private:
  void EndRowsChange() override { UpdateCategoryHints(); }
  void RowsRefreshed() override { UpdateCategoryHints(); }
  void UpdateCategoryHints();

  TLogRows& FRows;
  std::vector<QAction*> FActions;
  std::pair<qsizetype, uint64_t> FCounted{-1, 0};  // the store's count and generation last written
  QTimer FTimer;
};
