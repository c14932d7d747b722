// The Notification Summary's dialog: each kind of the visible rows with its count and its first
// and last time, the most frequent first. A double-click on a kind filters the list on it; Copy
// puts the table on the clipboard, tab-separated with a header.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "TrelLogSummary.h"

class QTableView;

class TLogSummaryDialog : public QDialog {
 public:
  // The table is "tblSummary", a view over the lines: column 0 the kind, 1 the count (its number
  // also as Qt::UserRole), 2 and 3 the first and last time as the date column shows them.
  TLogSummaryDialog(std::vector<TLogSummaryLine> Lines, QWidget* Parent);
  // A kind double-clicked; the dialog closes after.
  std::function<void(const QString&)> OnKind;

 private:
  std::vector<TLogSummaryLine> FLines;
  QTableView* FTable;
};
