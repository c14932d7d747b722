/*
 * Shows the rows' filter expression in an edit and hands the user's changes on through OnEdited,
 * without touching the rows itself. What the rows then hold comes back as FilterTextChanged, and
 * ShowExpression copies it into the edit and colours a failed expression. The constructor and
 * SetRows register the field as a listener and the destructor takes it off, so the rows must still
 * exist then.
 */
#include "TrelLogFilterField.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <utility>

TLogFilterField::TLogFilterField(TLogRows& Rows, QWidget* Parent) : QFrame(Parent), FRows(&Rows) {
  setObjectName(QStringLiteral("pnlFilter"));
  setFrameShape(QFrame::NoFrame);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(6);
  edtFilter = new QLineEdit(this);
  edtFilter->setObjectName(QStringLiteral("edtFilter"));
  edtFilter->setPlaceholderText(QStringLiteral("Filter: a regular expression (Up and Down for the history)"));
  edtFilter->setClearButtonEnabled(false);
  edtFilter->installEventFilter(this);
  lblFilterError = new QLabel(this);
  lblFilterError->setObjectName(QStringLiteral("lblFilterError"));
  lblFilterError->setTextFormat(Qt::PlainText);
  lblFilterError->hide();
  layout->addWidget(edtFilter, 3);
  layout->addWidget(lblFilterError, 2);
  // textEdited comes from the user's typing and not from setText, so ShowExpression can write the
  // edit without calling Edited again. Typing also ends a walk through the history.
  QObject::connect(edtFilter, &QLineEdit::textEdited, this, [this](const QString& s) {
    FHistory.EndWalk();
    Edited(s);
  });
  QObject::connect(edtFilter, &QLineEdit::returnPressed, this, [this] { TakeIntoHistory(); });
  FRows->AddListener(this);
  ShowExpression();
  hide();
}

TLogFilterField::~TLogFilterField() { FRows->RemoveListener(this); }

void TLogFilterField::SetRows(TLogRows& Rows) {
  if (&Rows == FRows) return;
  FRows->RemoveListener(this);
  FRows = &Rows;
  FRows->AddListener(this);
  FHistory.EndWalk();
  ShowExpression();
}

void TLogFilterField::FilterTextChanged() {
  if (isVisible()) return ShowExpression();
  // A burst of changes posts one update: the first sets the flag and starts the timer, the rest
  // find it set and return. The expression is read when the timer fires, so the latest one is
  // shown.
  if (std::exchange(FUpdatePending, true)) return;
  QTimer::singleShot(0, this, [this] {
    FUpdatePending = false;
    ShowExpression();
  });
}

void TLogFilterField::showEvent(QShowEvent* Event) {
  ShowExpression();
  QFrame::showEvent(Event);
}

void TLogFilterField::ShowExpression() {
  const TLogExpression& e = FRows->Expression();
  // Set only when it differs: the cursor stays where the user is typing.
  if (edtFilter->text() != e.Text()) edtFilter->setText(e.Text());
  const bool red = !e.Text().isEmpty() && e.Failed();
  if (red == lblFilterError->isVisible() && lblFilterError->text() == e.Error()) return;
  // A default palette sets no colours of its own, so without an error the edit goes back to those
  // it inherits.
  QPalette p;
  if (red) {
    p = edtFilter->palette();
    p.setColor(QPalette::Base, QColor(255, 210, 210));
    p.setColor(QPalette::Text, QColor(0, 0, 0));
  }
  edtFilter->setPalette(p);
  lblFilterError->setText(red ? e.Error() : QString());
  lblFilterError->setToolTip(lblFilterError->text());
  lblFilterError->setVisible(red);
}

void TLogFilterField::Edited(const QString& strText) {
  if (OnEdited) OnEdited(strText);
}

void TLogFilterField::SetHistory(const QStringList& Items) {
  FHistory.SetItems(Items);
  PublishHistory();
}

void TLogFilterField::TakeIntoHistory() {
  if (!FHistory.Take(edtFilter->text())) return;
  PublishHistory();
}

void TLogFilterField::PublishHistory() { edtFilter->setProperty("history", FHistory.Items()); }

bool TLogFilterField::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != edtFilter) return QFrame::eventFilter(Watched, Event);
  if (Event->type() == QEvent::FocusOut) {
    // Left holding an expression: the history takes it (a popup of the field's own does not count).
    if (static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason) TakeIntoHistory();
  } else if (Event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(Event);
    // Keypad arrows carry KeypadModifier and still count; with Shift, Ctrl or Alt held the key
    // goes on to the edit.
    if (ke->modifiers() & ~Qt::KeypadModifier) return QFrame::eventFilter(Watched, Event);
    if (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down) {
      const std::optional<QString> next = ke->key() == Qt::Key_Up ? FHistory.Up(edtFilter->text()) : FHistory.Down();
      if (next && *next != edtFilter->text()) {
        // setText emits no textEdited, so the walk goes on, and Edited has to be called here for
        // the change to reach the rows.
        edtFilter->setText(*next);
        Edited(*next);
      }
      return true;
    }
    if (ke->key() == Qt::Key_Escape) {
      // As Escape in the list: the expression cleared.
      FHistory.EndWalk();
      edtFilter->clear();
      Edited(QString());
      return true;
    }
  }
  return QFrame::eventFilter(Watched, Event);
}
