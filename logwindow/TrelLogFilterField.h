// The filter field under the toolbar ("Filter Field" in the header's menu): the expression as the
// list holds it, however it was typed (into the list, into the field, by the menu), editable with
// a cursor; red with PCRE2's message beside it when the expression does not compile; Up and Down
// walk its history, Return or leaving the field puts the expression into it, Escape clears it as
// Escape in the list does.
#pragma once

#include <QFrame>
#include <functional>

#include "TrelLogFilterHistory.h"
#include "TrelLogRows.h"

class QLabel;
class QLineEdit;

class TLogFilterField : public QFrame, private TLogRows::IListener {
 public:
  // Its widgets: the edit "edtFilter" and the label "lblFilterError" (PCRE2's message, empty
  // while the expression compiles); hidden until the window shows it.
  TLogFilterField(TLogRows& Rows, QWidget* Parent);
  ~TLogFilterField() override;
  TLogFilterField(const TLogFilterField&) = delete;
  TLogFilterField& operator=(const TLogFilterField&) = delete;

  // The rows whose expression it shows and edits (the current log's).
  void SetRows(TLogRows& Rows);
  // The expression as the user changed it in the field: the window filters the rows with it.
  std::function<void(const QString&)> OnEdited;

  // The history, newest first; also the edit's property "history", for the host's scripts.
  const TLogFilterHistory& History() const { return FHistory; }
  void SetHistory(const QStringList& Items);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  // TLogRows::IListener: the expression or its state changed. Hidden, the field is brought up
  // to date once the keys pause: a text laid out at every key would cost a long list's pass a
  // twentieth of its time.
  void FilterTextChanged() override;
  void ShowExpression();
  // The field's text made the expression, as the user's edit would.
  void Edited(const QString& strText);
  void TakeIntoHistory();
  void PublishHistory();

  TLogRows* FRows;
  QLineEdit* edtFilter;
  QLabel* lblFilterError;
  TLogFilterHistory FHistory;
  bool FUpdatePending = false;
};
