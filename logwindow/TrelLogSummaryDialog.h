// The Notification Summary's dialog: each kind of the visible rows with its count and its first
// and last time, the most frequent first; below it, when the rows end pairs, the durations of the
// pairs by the kind that ends them. Both tables sort by any column. A double-click on a kind
// filters the list on it; Copy puts the kinds table on the clipboard, tab-separated with a header,
// and after a blank line the durations table when there are pairs.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "TrelLogDurations.h"
#include "TrelLogSummary.h"

class QTableView;

class TLogSummaryDialog : public QDialog {
 public:
  // The table is "tblSummary", a view over the lines: column 0 the kind, 1 the count (its number
  // also as Qt::UserRole), 2 and 3 the first and last time as the date column shows them. The
  // durations, when there are any, are "tblSummaryDurations": column 0 the kind, 1 the pairs
  // (their number also as Qt::UserRole), 2 to 5 the shortest, mean, longest and total duration as
  // they read ("2.350 s").
  TLogSummaryDialog(std::vector<TLogSummaryLine> Lines, std::vector<TLogDurationLine> Durations, QWidget* Parent);
  // A kind double-clicked; the dialog closes after.
  std::function<void(const QString&)> OnKind;

 private:
  std::vector<TLogSummaryLine> FLines;
  std::vector<TLogDurationLine> FDurations;
  QTableView* FTable;
  QTableView* FDurationsTable = nullptr;  // none while no row ends a pair
};
