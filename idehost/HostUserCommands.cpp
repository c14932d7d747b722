// The user's commands: what a person does in the plug-in's window (buttons, keys, the retention,
// the columns).
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

#include "HostCommandTable.h"
#include "HostKeyNames.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {
// The press and then the release go straight to the target through sendEvent, which handles each
// one before it returns. That is why both events can live on the stack, and why their effects are
// in place when the caller goes on.
void SendKey(QWidget* target, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}
}  // namespace

// A key NAME with its modifiers (Ctrl+Shift+End), sent as a keyboard would: a letter with Ctrl
// carries its control character, as X11 gives it.
void SendNamedKey(QWidget* target, const QString& strName) {
  // The modifiers lead, each with its +; what is left is the key (U+XXXX holds a + of its own).
  QString k = strName;
  // This shortens k in place; strName stays whole for the error message at the end.
  const Qt::KeyboardModifiers mods = TakeKeyModifiers(k);
  static const struct {
    const char* FName;
    int FKey;
    const char* FText;
  } keys[] = {{"Backspace", Qt::Key_Backspace, "\b"},
              {"Escape", Qt::Key_Escape, "\x1b"},
              {"Tab", Qt::Key_Tab, "\t"},
              {"Return", Qt::Key_Return, "\r"},
              {"End", Qt::Key_End, ""},
              {"Home", Qt::Key_Home, ""},
              {"PageUp", Qt::Key_PageUp, ""},
              {"PageDown", Qt::Key_PageDown, ""},
              {"Up", Qt::Key_Up, ""},
              {"Down", Qt::Key_Down, ""}};
  // Names match exactly, case included. Modifiers do not change the text here: Ctrl+End sends an
  // empty text with the Ctrl flag.
  for (const auto& n : keys)
    if (k == QLatin1String(n.FName)) return SendKey(target, n.FKey, QString::fromLatin1(n.FText), mods);
  // ASCII only, since the arithmetic below counts from A. A letter such as é has to be given as
  // U+00E9. The size test also keeps k[0] from being read on an empty name.
  if (k.size() == 1 && k[0].unicode() < 128 && k[0].isLetter()) {
    const char16_t upper = k[0].toUpper().unicode();
    // Shift decides the case, not the way the script spells the letter: A alone gives "a", Shift+a
    // gives "A".
    QString text = (mods & Qt::ShiftModifier) ? QString(QChar(upper)) : k.toLower();
    // Ctrl replaces the text even when Shift is held: C is 67 - 65 + 1 = 3, Z is 26.
    if (mods & Qt::ControlModifier) text = QString(QChar(upper - u'A' + 1));
    // Qt numbers Key_A to Key_Z in a row, so C becomes Key_A + 2.
    return SendKey(target, Qt::Key_A + (upper - u'A'), text, mods);
  }
  if (k.startsWith(QLatin1String("U+"))) {
    bool ok = false;
    const uint code = k.mid(2).toUInt(&ok, 16);
    // ScriptFail does not return, so only a parsed code up to 10FFFF gets past this line.
    if (!ok || code > 0x10FFFF) ScriptFail(QStringLiteral("bad key %1: expected U+XXXX").arg(Quoted(k)));
    // A code above FFFF becomes two UTF-16 units but is still sent as one key press.
    return SendKey(target, Qt::Key_unknown, QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1), mods);
  }
  ScriptFail(QStringLiteral("unknown key %1: expected Backspace, Escape, Tab, Return, End, Home, PageUp, PageDown, "
                            "Up, Down, a letter or U+XXXX, with modifiers joined by + (Ctrl+C)")
                 .arg(Quoted(strName)));
}

// The handlers read w[1], and column also w[2], without checking the size, so a line must hold
// that many words before its handler runs. Each handler makes its own probe, so the widgets are
// looked up when the command runs, not when it is registered.
void RegisterUserCommands() {
  using G = TCommandGroup;
  // Qt's click() does nothing on a disabled button, so the command then has no effect and raises
  // no error.
  AddCommand(
      "click", "click NAME",
      "presses the window's tool button NAME: an object name (tbtnCapture, tbtnClear) or a category's display name "
      "(\"Compile Notifications\")",
      G::User, 1, 1, [](TScriptRunner& r, const TWords& w) { TWindowProbe(r.Host()).Button(w[1].FText)->click(); });
  AddCommand(
      "type", "type TEXT", "gives the list the keyboard focus and presses the keys of TEXT's characters", G::User, 1, 1,
      [](TScriptRunner& r, const TWords& w) {
        QTableView* v = TWindowProbe(r.Host()).View();
        v->setFocus();
        // ASCII letters and digits double as Qt key codes once in upper case: "a" gives 65, Key_A,
        // and "7" gives 55, Key_7. Other characters, such as a space, go as Key_unknown and only
        // their text tells them apart. No Shift is sent for a capital.
        for (QChar ch : w[1].FText)
          SendKey(v, ch.isLetterOrNumber() && ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown),
                  QString(ch));
      });
  AddCommand(
      "key", "key NAME",
      "one key press into the list: Backspace, Escape, Tab, Return, End, Home, PageUp, PageDown, Up, Down, a letter, "
      "or U+XXXX for any character; modifiers joined by +: Ctrl+A, Ctrl+C, Shift+Down, Ctrl+End",
      G::User, 1, 1, [](TScriptRunner& r, const TWords& w) {
        QTableView* v = TWindowProbe(r.Host()).View();
        v->setFocus();
        SendNamedKey(v, w[1].FText);
      });
  AddCommand("retention", "retention N", "sets the Log Retention up-down to N days", G::User, 1, 1,
             [](TScriptRunner& r, const TWords& w) {
               QSpinBox* ud = TWindowProbe(r.Host()).Retention();
               const int64_t n = ParseInteger(w[1], QStringLiteral("the retention"));
               // QSpinBox would quietly clamp a number out of range, so it is refused here and the
               // script fails instead of going on with another value.
               if (n < ud->minimum() || n > ud->maximum())
                 ScriptFail(QStringLiteral("expected the retention from %1 to %2, got %3")
                                .arg(ud->minimum())
                                .arg(ud->maximum())
                                .arg(n));
               // valueChanged is emitted only if N differs from the current value.
               ud->setValue(int(n));
             });
  AddCommand(
      "column", "column N WIDTH",
      "sets the width of the list's column N to WIDTH pixels, as a drag of the header would; the window keeps widths "
      "from its least (16 or more) to 10000",
      G::User, 2, 2, [](TScriptRunner& r, const TWords& w) {
        const int64_t n = ParseInteger(w[1], QStringLiteral("the column"));
        const int64_t width = ParseInteger(w[2], QStringLiteral("the width"));
        QHeaderView* h = TWindowProbe(r.Host()).View()->horizontalHeader();
        // Columns count from 0: with two columns, 0 and 1 pass and 2 is refused.
        if (n < 0 || n >= h->count())
          ScriptFail(QStringLiteral("the list has no column %1: expected 0 to %2").arg(n).arg(h->count() - 1));
        // The widths the window keeps: what it reads back at its next start, where a narrower
        // column than its image (16) or the header allows, or one wider than 10000, is refused.
        const int lo = std::max(16, h->minimumSectionSize()), hi = 10000;
        // Both ends are allowed. With a header minimum of 30, 29 fails and 30 passes; with a
        // minimum of 10, the least is 16.
        if (width < lo || width > hi)
          ScriptFail(QStringLiteral("expected the width in pixels from %1 to %2, got %3").arg(lo).arg(hi).arg(width));
        // resizeSection takes the logical index, so N means the same column wherever it is
        // displayed.
        h->resizeSection(int(n), int(width));
      });
}
