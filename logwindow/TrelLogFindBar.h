// The find bar under the list: the text, previous and next, Match Case, the status ("N of M",
// "No matches") and a close button. Hidden until Ctrl+F; it only reports what the user does.
#pragma once

#include <QFrame>
#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;

class TLogFindBar : public QFrame {
 public:
  explicit TLogFindBar(QWidget* Parent);

  // The text as typed, each change; Return or F3 and Shift+Return or Shift+F3 (or the buttons);
  // Match Case switched; Escape or the close button.
  std::function<void(const QString&)> OnTextEdited;
  std::function<void()> OnNext;
  std::function<void()> OnPrevious;
  std::function<void(bool)> OnMatchCase;
  std::function<void()> OnClose;
  // Any other key pressed in the bar, for the window's own keys (F2, Ctrl+F...); true when taken.
  std::function<bool(QKeyEvent*)> OnKey;

  QString Text() const;
  bool MatchCase() const;
  // Puts a text and Match Case in the bar, as another tab left them: nothing is reported.
  void SetFind(const QString& strText, bool boolMatchCase);
  void SetStatus(const QString& strStatus);
  // Shows the bar with its text selected and the focus in it, as Ctrl+F does.
  void Open();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QLineEdit* edtFind;
  QToolButton* tbtnFindPrevious;
  QToolButton* tbtnFindNext;
  QToolButton* tbtnMatchCase;
  QLabel* lblFindStatus;
  QToolButton* tbtnFindClose;
};
