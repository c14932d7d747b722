/*
 * Lays out the find widgets in one row and turns typing, clicks and keys into calls of the owner's
 * callbacks, testing that each is set before calling it. The edit and the buttons pass their
 * events through eventFilter first, which handles the find keys and Escape itself and offers other
 * key presses to OnKey. No search happens here: the text and Match Case are read straight from the
 * widgets, and the status is whatever the owner last set.
 */
#include "TrelLogFindBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

TLogFindBar::TLogFindBar(QWidget* Parent) : QFrame(Parent) {
  setObjectName(QStringLiteral("pnlFind"));
  setFrameShape(QFrame::NoFrame);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(4);
  edtFind = new QLineEdit(this);
  edtFind->setObjectName(QStringLiteral("edtFind"));
  edtFind->setPlaceholderText(QStringLiteral("Find"));
  edtFind->setMaximumWidth(320);
  edtFind->installEventFilter(this);
  auto button = [this](const char* strName, const char* strText, const char* strKey, QStyle::StandardPixmap eIcon) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(strName));
    b->setText(QLatin1String(strText));
    b->setToolTip(*strKey ? QStringLiteral("%1 (%2)").arg(QLatin1String(strText), QLatin1String(strKey))
                          : QLatin1String(strText));
    // SP_CustomBase stands for no icon here: Match Case passes it and shows only its text.
    if (eIcon != QStyle::SP_CustomBase) b->setIcon(style()->standardIcon(eIcon, nullptr, this));
    b->setAutoRaise(true);
    b->installEventFilter(this);
    return b;
  };
  tbtnFindPrevious = button("tbtnFindPrevious", "Find Previous", "Shift+F3", QStyle::SP_ArrowUp);
  tbtnFindNext = button("tbtnFindNext", "Find Next", "F3", QStyle::SP_ArrowDown);
  tbtnMatchCase = button("tbtnMatchCase", "Match Case", "", QStyle::SP_CustomBase);
  // Found by its caption, as the toolbar's toggles are.
  auto* actMatchCase = new QAction(QStringLiteral("Match Case"), this);
  actMatchCase->setObjectName(QStringLiteral("actMatchCase"));
  actMatchCase->setCheckable(true);
  // The button now takes its caption, tool tip and checkable state from the action, in place of
  // what the helper gave it.
  tbtnMatchCase->setDefaultAction(actMatchCase);
  tbtnMatchCase->setToolButtonStyle(Qt::ToolButtonTextOnly);
  lblFindStatus = new QLabel(this);
  lblFindStatus->setObjectName(QStringLiteral("lblFindStatus"));
  tbtnFindClose = button("tbtnFindClose", "Close Find", "Escape", QStyle::SP_TitleBarCloseButton);
  layout->addWidget(edtFind, 1);
  layout->addWidget(tbtnFindPrevious);
  layout->addWidget(tbtnFindNext);
  layout->addWidget(tbtnMatchCase);
  layout->addWidget(lblFindStatus, 1);
  layout->addWidget(tbtnFindClose);
  QObject::connect(edtFind, &QLineEdit::textChanged, this, [this](const QString& s) {
    if (OnTextEdited) OnTextEdited(s);
  });
  QObject::connect(tbtnFindNext, &QToolButton::clicked, this, [this] {
    if (OnNext) OnNext();
  });
  QObject::connect(tbtnFindPrevious, &QToolButton::clicked, this, [this] {
    if (OnPrevious) OnPrevious();
  });
  QObject::connect(tbtnMatchCase, &QToolButton::toggled, this, [this](bool boolOn) {
    if (OnMatchCase) OnMatchCase(boolOn);
  });
  QObject::connect(tbtnFindClose, &QToolButton::clicked, this, [this] {
    if (OnClose) OnClose();
  });
  hide();
}

QString TLogFindBar::Text() const { return edtFind->text(); }
bool TLogFindBar::MatchCase() const { return tbtnMatchCase->isChecked(); }
void TLogFindBar::SetFind(const QString& strText, bool boolMatchCase) {
  // Both widgets stay silent until this method ends; otherwise setText would reach OnTextEdited
  // and the owner would act as if the user had typed.
  const QSignalBlocker text(edtFind), matchCase(tbtnMatchCase);
  edtFind->setText(strText);
  tbtnMatchCase->setChecked(boolMatchCase);
}
void TLogFindBar::SetStatus(const QString& strStatus) { lblFindStatus->setText(strStatus); }

void TLogFindBar::Open() {
  show();
  edtFind->setFocus(Qt::ShortcutFocusReason);
  edtFind->selectAll();
}

bool TLogFindBar::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return QFrame::eventFilter(Watched, Event);
  auto* ke = static_cast<QKeyEvent*>(Event);
  const bool shift = ke->modifiers() & Qt::ShiftModifier;
  // Shift only picks the direction, and the keypad's Enter carries KeypadModifier, so both still
  // count as plain. Ctrl+Return does not, and goes on to OnKey.
  const bool plain = !(ke->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
  const int k = ke->key();
  if (plain && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_F3)) {
    // Shift+F3 tests and calls OnPrevious, F3 alone OnNext. The key is taken even when that
    // callback is unset.
    if (shift ? bool(OnPrevious) : bool(OnNext)) shift ? OnPrevious() : OnNext();
    return true;
  }
  if (k == Qt::Key_Escape && ke->modifiers() == Qt::NoModifier) {
    if (OnClose) OnClose();
    return true;
  }
  // A key that OnKey leaves, such as a typed letter, goes on to the widget it was meant for.
  if (OnKey && OnKey(ke)) return true;
  return QFrame::eventFilter(Watched, Event);
}
