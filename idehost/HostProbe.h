// The plug-in's window as the script sees it: each widget found by its name in one place, with a
// script error that says what is missing. Expectations, `dump` and the user's commands use it.
#pragma once

#include <QList>
#include <QString>

#include "Host.h"

class QAbstractItemModel;
class QDialog;
class QLabel;
class QSpinBox;
class QTableView;
class QToolButton;

class TWindowProbe {
 public:
  explicit TWindowProbe(THost& Host) : FHost(Host) {}

  // Each raises a script error when the window or the widget is not there.
  TDockableForm* Form() const;
  QTableView* View() const;
  // Every row of the list, hidden ones included; the list's own model holds the visible ones.
  QAbstractItemModel* AllRows() const;
  QAbstractItemModel* VisibleRows() const;
  QList<QLabel*> Panels() const;
  // The window's own tool buttons (not Qt's toolbar extension button).
  QList<QToolButton*> Buttons() const;
  // By object name (tbtnCapture) or by its action's text ("Compile Notifications").
  QToolButton* Button(const QString& strName) const;
  static QString ButtonName(QToolButton* Button);
  QSpinBox* Retention() const;
  // The window's dialog strDialog, opened by its action strAction as the context menu would.
  QDialog* OpenDialog(const char* strAction, const char* strDialog) const;
  // Column N's own width: what the window publishes as the header's "columnWidths", since its last
  // column may be drawn wider to fill the list; the drawn width when it publishes none.
  int ColumnWidth(int64_t N) const;
  // The first selected visible row, or -1.
  int SelectedRow() const;
  // Index N of the visible rows, negative from the end, or -1 when there is no such row.
  int VisibleRow(int64_t N) const;
  // The list tells its view of new rows at most once a frame; before the script reads or
  // pictures the window, the rows still pending are told (nothing when no window is there).
  static void SubmitRows(const THost& Host);

 private:
  THost& FHost;
};
