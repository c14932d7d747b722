// The details pane under the list: the selected record's time, category, kind and instance, and
// its arguments as a Name / Value table (a list's items one a line), as TLogDetails reads them;
// each value can be copied. It follows the selection, and is not modal: the list goes on while it
// is shown. "Compare with Previous of This Kind" marks the arguments that differ from the last
// earlier row of the same kind.
#pragma once

#include <QWidget>

#include "TrelLogIndex.h"

class QAction;
class QLabel;
class QTableView;
class QToolButton;
class QTreeWidget;
class TLogRows;

class TLogDetailsPane : public QWidget {
 public:
  // The table ("tvwDetails"): column 0 each row's name, with iDiffersRole telling whether it is
  // an argument marked as differing and iArgumentRole whether it is an argument; column 1 its value.
  static constexpr int iDiffersRole = Qt::UserRole;
  static constexpr int iArgumentRole = Qt::UserRole + 1;
  // Over the rows View shows (its model's column 0 the date as the column shows it).
  TLogDetailsPane(TLogRows& Rows, QTableView* View, QWidget* Parent);

  // "Compare with Previous of This Kind", a toggle on the pane's bar.
  QAction* CompareAction() const { return actCompare; }
  // Reads the selected row again, unless the pane is hidden (whoever shows it calls this then).
  void Refresh();
  // The value of the table's current row, or every row as "Name", a tab and "Value" a line.
  void CopyValue() const;
  void CopyAll() const;

 protected:
  // Ctrl+C in the table copies the value.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The row the pane is for: the current row when it is selected, else the first selected.
  TVisibleRow ShownRow() const;
  QString DateText(TVisibleRow Row) const;
  void ShowMenu(const QPoint& Pos);

  TLogRows& FRows;
  QTableView* FView;
  QAction* actCompare;
  QToolButton* tbtnCompare;
  QLabel* lblCompared;
  QTreeWidget* tvwDetails;
};
