// The Highlight Rules dialog: the rules in order, each an expression and a colour; a rule is added
// from the two edits, and refused with PCRE2's message when its expression does not compile.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "TrelLogHighlights.h"

class QLabel;
class QLineEdit;
class QListWidget;

class TLogHighlightDialog : public QDialog {
 public:
  // Its widgets: "lstHighlightRules", the edits "edtHighlightExpression" and
  // "edtHighlightColour" (#RRGGBB), the buttons "btnHighlightAdd", "btnHighlightRemove",
  // "btnHighlightUp", "btnHighlightDown", and the label "lblHighlightError" with why a rule was
  // refused (empty when none was).
  TLogHighlightDialog(const std::vector<TLogHighlightRule>& Rules, QWidget* Parent);
  // The rules as the user left them, at OK.
  std::function<void(const std::vector<TLogHighlightRule>&)> OnRules;
  // The rule of the two edits appended; false, with the reason shown, when it is refused.
  bool AddRule();

 private:
  void ShowRules(int iCurrent);
  void Move(int iBy);
  std::vector<TLogHighlightRule> FRules;
  QListWidget* FList;
  QLineEdit* FExpression;
  QLineEdit* FColour;
  QLabel* FError;
};
