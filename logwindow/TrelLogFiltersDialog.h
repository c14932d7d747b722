// The Filters dialog: the named filters in order, each with its check box (switched on or off),
// its name, whether it keeps ("in") or hides ("out") the rows that match, and its expression; a
// filter is added from the edits (one of a name already there replaced), and refused with
// PCRE2's message when its expression does not compile.
#pragma once

#include <QDialog>
#include <functional>

#include "TrelLogNamedFilters.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

class TLogFiltersDialog : public QDialog {
 public:
  // Its widgets: the list "lstFilters" (each item checkable, its name in Qt::UserRole), the edits
  // "edtFilterName" and "edtFilterExpression", the choice "cboFilterMode" ("in" or "out" in
  // Qt::UserRole), the buttons "btnFilterAdd" and "btnFilterRemove", and the label
  // "lblFilterRefused" with why a filter was refused (empty when none was).
  TLogFiltersDialog(const TLogNamedFilters& Filters, QWidget* Parent);
  // The filters as the user left them, at OK.
  std::function<void(const TLogNamedFilters&)> OnFilters;
  // The filter of the edits added; false, with the reason shown, when it is refused.
  bool AddFilter();

 private:
  void ShowFilters(int iCurrent);
  TLogNamedFilters FFilters;
  QListWidget* FList;
  QLineEdit* FName;
  QLineEdit* FExpression;
  QComboBox* FMode;
  QLabel* FRefused;
};
