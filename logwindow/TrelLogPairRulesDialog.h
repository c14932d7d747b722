// The Pair Rules dialog: the built-in pairs, read-only, and the user's rules in order, each a begin
// expression, an end expression and, optionally, the argument both rows must share (or
// "instance"); a rule is added from the three edits, and refused with PCRE2's message when an
// expression does not compile.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "TrelLogPairRules.h"

class QLabel;
class QLineEdit;
class QTableWidget;

class TLogPairRulesDialog : public QDialog {
 public:
  // Its widgets: the tables "tblBuiltInPairs" and "tblPairRules" (columns Begin, End, Argument),
  // the edits "edtPairBegin", "edtPairEnd" and "edtPairArgument", the buttons "btnPairAdd" and
  // "btnPairRemove" (the selected rule of the user's), and the label "lblPairError" with why a
  // rule was refused (empty when none was).
  TLogPairRulesDialog(const std::vector<TLogUserPairRule>& Rules, QWidget* Parent);
  // The rules as the user left them, at OK.
  std::function<void(const std::vector<TLogUserPairRule>&)> OnRules;
  // The rule of the three edits appended; false, with the reason shown, when it is refused.
  bool AddRule();

 private:
  void ShowRules(int iCurrent);
  std::vector<TLogUserPairRule> FRules;
  QTableWidget* FTable;
  QLineEdit* FBegin;
  QLineEdit* FEnd;
  QLineEdit* FArgument;
  QLabel* FError;
};
