// The user's commands and the expectation for the filters people keep: the filter field (typed
// into, its keys, its history), named filters through the Filters dialog, and views through the
// Views button's menu.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include "HostCommandTable.h"
#include "HostExpected.h"
#include "HostKeyNames.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {
// The filter field's edit, shown or not, up to date: hidden, it follows the expression once the
// events of the keys have run.
QLineEdit* FilterField(const TWindowProbe& probe) {
  auto* edit = probe.Form()->findChild<QLineEdit*>(QStringLiteral("edtFilter"));
  // Callers use the result without a null test, so this relies on ScriptFail not coming back.
  if (!edit) ScriptFail(QStringLiteral("the plug-in's window has no filter field"));
  QApplication::processEvents();
  return edit;
}

// Finds a part of a dialog by object name and by class T at any depth, so a widget of the right
// name but another class counts as missing. The result is never null: a missing part ends in a
// script error that names the dialog by its title.
template <class T>
T* Part(QWidget* Dialog, const char* strName) {
  auto* w = Dialog->findChild<T*>(QLatin1String(strName));
  if (!w) ScriptFail(QStringLiteral("the %1 dialog has no %2").arg(Dialog->windowTitle(), QLatin1String(strName)));
  return w;
}

// The dialog NAME just opened: the newest of that name that is shown (one closed before may not
// have gone yet).
QDialog* OpenedDialog(const TWindowProbe& probe, const char* strName, const char* strBy) {
  QDialog* open = nullptr;
  // There is no break on purpose. Children are listed in the order they were added, so the last
  // visible match is the newest one; a closed dialog that still waits for its deletion is passed
  // over because it is hidden.
  for (QDialog* d : probe.Form()->findChildren<QDialog*>(QLatin1String(strName)))
    if (d->isVisible()) open = d;
  if (!open) ScriptFail(QStringLiteral("%1 opened no dialog").arg(QLatin1String(strBy)));
  return open;
}

// The Filters dialog, opened as the context menu's "Filters..." would.
QDialog* OpenFilters(const TWindowProbe& probe) {
  auto* act = probe.Form()->findChild<QAction*>(QStringLiteral("actFiltersDialog"));
  if (!act) ScriptFail(QStringLiteral("the plug-in's window has no Filters dialog"));
  // The trigger has to return while the dialog is still open, or the lookup below would come too
  // late. The events run first so that the dialog is shown when OpenedDialog tests for visibility.
  act->trigger();
  QApplication::processEvents();
  return OpenedDialog(probe, "dlgFilters", "Filters...");
}

// The dialog's OK, as the user's click.
void Accept(QDialog* Dialog) {
  // A button box without an OK gives null here and is skipped; the first box that has one is used.
  for (QDialogButtonBox* box : Dialog->findChildren<QDialogButtonBox*>())
    if (QAbstractButton* ok = box->button(QDialogButtonBox::Ok)) {
      ok->click();
      QApplication::processEvents();
      return;
    }
  ScriptFail(QStringLiteral("the %1 dialog has no OK").arg(Dialog->windowTitle()));
}

// Fills in the Filters dialog and presses its Add button, then its OK. The dialog judges the
// expression itself, so its own message becomes the script error.
void AddNamedFilter(TScriptRunner& r, const TWords& w, bool boolOut) {
  QDialog* dlg = OpenFilters(TWindowProbe(r.Host()));
  Part<QLineEdit>(dlg, "edtFilterName")->setText(w[1].FText);
  Part<QLineEdit>(dlg, "edtFilterExpression")->setText(w[2].FText);
  auto* mode = Part<QComboBox>(dlg, "cboFilterMode");
  // The mode is found by the item's data, not by its caption, so the wording in the combo box can
  // change freely.
  mode->setCurrentIndex(mode->findData(boolOut ? QStringLiteral("out") : QStringLiteral("in")));
  Part<QPushButton>(dlg, "btnFilterAdd")->click();
  // An empty label means that Add took the filter. The text is copied before the dialog is
  // dismissed.
  const QString refused = Part<QLabel>(dlg, "lblFilterRefused")->text();
  if (!refused.isEmpty()) {
    // Dismissed before the script error, which does not return here; otherwise the dialog would
    // stay open behind the failed script.
    dlg->reject();
    ScriptFail(QStringLiteral("the named filter %1 is refused: %2").arg(Quoted(w[1].FText), refused));
  }
  Accept(dlg);
}

// Picks ITEM from the Views button's menu, as `button-menu Views ITEM` does.
void PickView(TScriptRunner& r, const QString& strItem) {
  // Looked up when the command runs, not when it is registered, so the order in which the command
  // groups are registered does not matter.
  const TCommand* menu = FindCommand(QStringLiteral("button-menu"));
  if (!menu) ScriptFail(QStringLiteral("the host has no button-menu"));
  // The words are laid out as a script line would give them: the command's name at 0, the button
  // at 1 and the item at 2. The item is written without the & of its mnemonic, because button-menu
  // strips it before it compares.
  menu->FRun(r, {{QStringLiteral("button-menu")}, {QStringLiteral("Views")}, {strItem}});
}
}  // namespace

// Adds the filter commands to the command table. The two numbers of an entry are the fewest and
// the most words after the name: a user's command finds its first argument in w[1], an expectation
// in w[2], since "expect" takes w[0]. That is also why "filter" can be there twice, once in each
// group.
void RegisterFilterCommands() {
  using G = TCommandGroup;
  AddCommand("filter", "filter TEXT",
             "replaces what the filter field holds by TEXT, as typing into the field would (the list filters as it "
             "does for an expression typed into it); the field holds the expression whether it is shown or not, and "
             "filter does not show it",
             G::User, 1, 1, [](TScriptRunner& r, const TWords& w) {
               QLineEdit* edit = FilterField(TWindowProbe(r.Host()));
               // An edit of the user's: selected whole and typed over (or deleted).
               edit->selectAll();
               // insert and del count as the user's edits and so emit textEdited, which setText
               // would not do.
               if (w[1].FText.isEmpty()) edit->del();
               else edit->insert(w[1].FText);
               // Lets whatever the edit has queued run before the next command looks at the list.
               QApplication::processEvents();
             });
  AddCommand("field-key", "field-key NAME",
             "one key press into the filter field, as for key: Up and Down walk its history, Return puts the "
             "expression into it, Escape clears it, a letter or U+XXXX is typed",
             G::User, 1, 1, [](TScriptRunner& r, const TWords& w) {
               QLineEdit* edit = FilterField(TWindowProbe(r.Host()));
               // The focus goes into the field, as a click into it would; a window that no one
               // sees (headless) is made the active one, so that the field loses the focus again
               // when the list takes it.
               if (!QApplication::activeWindow()) {
                 QT_WARNING_PUSH
                 QT_WARNING_DISABLE_DEPRECATED
                 QApplication::setActiveWindow(edit->window());
                 QT_WARNING_POP
               }
               edit->setFocus(Qt::MouseFocusReason);
               SendNamedKey(edit, w[1].FText);
               QApplication::processEvents();
             });
  AddCommand("filter-history", "filter-history",
             "prints the filter field's history, newest first, one line each: `history: EXPRESSION`", G::User, 0, 0,
             [](TScriptRunner& r, const TWords&) {
               QStringList out;
               // The history is read through the widget's property, so this code needs no
               // knowledge of the field's own class. A field without that property gives an empty
               // list.
               for (const QString& e : FilterField(TWindowProbe(r.Host()))->property("history").toStringList())
                 out << QStringLiteral("history: ") + e;
               // With no history nothing is printed, not even an empty line.
               if (!out.isEmpty()) r.Out(out.join(QLatin1Char('\n')));
             });
  AddCommand("filter-in", "filter-in NAME REGEX",
             "adds a named filter that keeps only the rows whose message matches REGEX, as the Filters dialog would "
             "(one of that name is replaced); an expression that does not compile is a script error with PCRE2's "
             "message",
             G::User, 2, 2, [](TScriptRunner& r, const TWords& w) { AddNamedFilter(r, w, false); });
  AddCommand("filter-out", "filter-out NAME REGEX",
             "adds a named filter that hides the rows whose message matches REGEX, as the Filters dialog would",
             G::User, 2, 2, [](TScriptRunner& r, const TWords& w) { AddNamedFilter(r, w, true); });
  AddCommand("filter-remove", "filter-remove NAME", "removes the named filter NAME, as the Filters dialog would",
             G::User, 1, 1, [](TScriptRunner& r, const TWords& w) {
               QDialog* dlg = OpenFilters(TWindowProbe(r.Host()));
               auto* list = Part<QListWidget>(dlg, "lstFilters");
               // Collects the names passed on the way. It is used only when the loop finds no
               // match, and by then it holds every name in the list.
               QStringList names;
               for (int i = 0; i < list->count(); ++i) {
                 // The name comes from the item's data, not from the text it shows, and has to
                 // match exactly, case included.
                 const QString name = list->item(i)->data(Qt::UserRole).toString();
                 if (name != w[1].FText) {
                   names << Quoted(name);
                   continue;
                 }
                 // The row is made current first, because the Remove button is given no other hint
                 // of which filter is meant.
                 list->setCurrentRow(i);
                 Part<QPushButton>(dlg, "btnFilterRemove")->click();
                 Accept(dlg);
                 // Leaves at once: the removal may have changed the list that the loop counts
                 // through.
                 return;
               }
               dlg->reject();
               // Both values go into a single arg call, so a name that itself holds %2 is not
               // taken for a place to fill in.
               ScriptFail(QStringLiteral("there is no named filter %1: expected one of %2")
                              .arg(Quoted(w[1].FText), names.isEmpty() ? QStringLiteral("none") : names.join(u", ")));
             });
  AddCommand("view-save", "view-save NAME",
             "saves the window's view under NAME, as the Views button's \"Save View As...\" would (one of that name "
             "is replaced)",
             G::User, 1, 1, [](TScriptRunner& r, const TWords& w) {
               PickView(r, QStringLiteral("Save View As..."));
               // Deleted once it closes.
               const QPointer<QDialog> dlg = OpenedDialog(TWindowProbe(r.Host()), "dlgSaveView", "Save View As...");
               Part<QLineEdit>(dlg, "edtViewName")->setText(w[1].FText);
               Accept(dlg);
               // Here a refusal shows only after OK: the dialog stays open. An accepted one is
               // hidden or already deleted, and in the second case the QPointer is null, so it is
               // tested before isVisible.
               if (dlg && dlg->isVisible()) {
                 const QString refused = Part<QLabel>(dlg, "lblViewRefused")->text();
                 dlg->reject();
                 ScriptFail(QStringLiteral("the view %1 is refused: %2").arg(Quoted(w[1].FText), refused));
               }
             });
  AddCommand("view", "view NAME", "applies the view saved as NAME, as picking it from the Views button's menu would",
             G::User, 1, 1, [](TScriptRunner& r, const TWords& w) { PickView(r, w[1].FText); });

  AddCommand("filter", "expect filter TEXT", "the filter field shows TEXT", G::Expectation, 1, 2,
             [](TScriptRunner& r, const TWords& w) {
               // The value starts at word 2, after "expect" and "filter". In `expect filter like
               // a.*` the words 2 and 3 make up the expectation, which is why up to two are
               // allowed.
               const TExpected e = ExpectedAt(w, 2);
               const QString got = FilterField(TWindowProbe(r.Host()))->text();
               if (!e.Holds(got)) ExpectFail(QStringLiteral("filter"), e.Shown(), Quoted(got));
             });
}
