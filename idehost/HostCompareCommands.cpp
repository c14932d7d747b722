// The user's commands and the expectations for what changed: the visible rows of the current tab
// set as the baseline as "Set as Baseline" sets them, and compared with the baseline, the session
// before the one shown or a log file as the context menu's "Compare with ..." items compare them,
// with the Comparison window's "Compare Kinds Only" and "Ignore Arguments..." as asked; what the
// window then lists is printed, and checked by `expect compare` and `expect diff`.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

#include "HostCommandTable.h"
#include "HostExpected.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {
QString L1(const char* p) { return QString::fromLatin1(p); }

// The action is found by its object name at any depth below the form; strText serves only the
// message, in the words the user sees.
QAction* FormAction(const TWindowProbe& probe, const char* strName, const char* strText) {
  auto* act = probe.Form()->findChild<QAction*>(L1(strName));
  if (!act) ScriptFail(QStringLiteral("the plug-in's window has no \"%1\"").arg(L1(strText)));
  return act;
}

// The Comparison window, or nullptr before the first comparison.
QWidget* Comparison(const TWindowProbe& probe) {
  // Deeper children are left out, so a widget of the same name inside another one is not taken for
  // the window.
  return probe.Form()->findChild<QWidget*>(L1("frmComparison"), Qt::FindDirectChildrenOnly);
}
QWidget* LastComparison(const TWindowProbe& probe) {
  QWidget* w = Comparison(probe);
  if (!w) ScriptFail(QStringLiteral("there is no comparison yet: run compare first"));
  return w;
}
// Goes by the visible text, which must match exactly, so a changed caption must be changed in the
// callers too. The end without a return relies on ScriptFail not coming back.
QAction* WindowAction(QWidget* Window, const char* strText) {
  for (QAction* a : Window->findChildren<QAction*>())
    if (a->text() == L1(strText)) return a;
  ScriptFail(QStringLiteral("the Comparison window has no \"%1\"").arg(L1(strText)));
}

// The kinds the window lists, in its order: kind, A, B.
struct TKindRow {
  QString FKind, FA, FB;
};
std::vector<TKindRow> Kinds(QWidget* Window) {
  auto* table = Window->findChild<QTableWidget*>(L1("tblCompareKinds"));
  std::vector<TKindRow> rows;
  // Without the table the list stays empty and nothing fails here; `expect compare` then reports
  // that no such kind is listed. A row must have items in its first three columns.
  for (int r = 0; table && r < table->rowCount(); ++r)
    rows.push_back({table->item(r, 0)->text(), table->item(r, 1)->text(), table->item(r, 2)->text()});
  return rows;
}
const QAbstractItemModel* Lines(QWidget* Window) {
  auto* m = Window->findChild<QAbstractItemModel*>(L1("mdlCompareLines"));
  if (!m) ScriptFail(QStringLiteral("the Comparison window lists no aligned sequence"));
  return m;
}

// Picks File in "Compare with Log File..."'s dialog, as the user would.
void PickFile(const TWindowProbe& probe, const TWord& Word) {
  // A relative name counts from the process's current folder: "../logs/a.log" in /work/run becomes
  // /work/logs/a.log.
  const QString file = QDir::cleanPath(QDir::current().absoluteFilePath(Word.FText));
  const QFileInfo info(file);
  // exists() follows links, so a link whose target is gone would count as missing; isSymLink()
  // lets it through to the dialog. The folder check below lets links pass in the same way.
  if (!info.exists() && !info.isSymLink()) ScriptFail(QStringLiteral("there is no file %1").arg(Quoted(Word.FText)));
  if (info.isDir() && !info.isSymLink())
    ScriptFail(QStringLiteral("%1 is a folder: expected the name of a file").arg(Quoted(Word.FText)));
  FormAction(probe, "actCompareLogFile", "Compare with Log File...")->trigger();
  auto* dlg = probe.Form()->findChild<QFileDialog*>(L1("dlgCompareLog"));
  if (!dlg) ScriptFail(QStringLiteral("\"Compare with Log File...\" opened no file dialog"));
  // Turns null if the dialog is deleted while it is accepted or while events are processed, so the
  // last line never touches a dead dialog.
  const QPointer<QFileDialog> open(dlg);
  dlg->selectFile(file);
  // Qt's own dialog has this line edit, a native one does not. Writing the full path there settles
  // the name whatever selectFile made of it.
  if (auto* name = dlg->findChild<QLineEdit*>(L1("fileNameEdit"))) name->setText(file);
  // accept() is protected in QFileDialog but public in QDialog; being virtual, the call through
  // the base still runs the file dialog's own version.
  static_cast<QDialog*>(dlg)->accept();
  QApplication::processEvents();
  // A dialog that refused the name is still there and would stay open over the window.
  if (open) open->close();
}

// w[0] is the command's name and w[1] what to compare with, so the options start at 2. They are
// all read before anything is triggered: a wrong word fails the line with no comparison made.
void Compare(TScriptRunner& r, const TWords& w) {
  bool kinds = false;
  QStringList ignore;
  for (size_t i = 2; i < w.size(); ++i) {
    if (w[i].Is("kinds")) {
      kinds = true;
    } else if (w[i].Is("ignore") && i + 1 < w.size()) {
      // Takes the next word as the list and steps over it. "ignore Sender,,Index" gives Sender and
      // Index, and a second ignore adds to the first. An ignore with no word after it ends in the
      // failure below.
      for (const QString& n : w[++i].FText.split(u',', Qt::SkipEmptyParts)) ignore << n.trimmed();
    } else {
      ScriptFail(QStringLiteral("expected kinds or ignore NAME,NAME..., got %1").arg(Quoted(w[i].FText)));
    }
  }
  const TWindowProbe probe(r.Host());
  QWidget* before = Comparison(probe);
  // The window stays from one comparison to the next, so finding it afterwards proves nothing. Its
  // compareRuns count is noted before the trigger and must have changed after it; with no window
  // yet it counts as 0.
  const int runs = before ? before->property("compareRuns").toInt() : 0;
  if (w[1].Is("baseline")) FormAction(probe, "actCompareBaseline", "Compare with Baseline")->trigger();
  else if (w[1].Is("previous")) FormAction(probe, "actComparePrevious", "Compare with Previous Session")->trigger();
  else PickFile(probe, w[1]);
  QApplication::processEvents();
  QWidget* window = Comparison(probe);
  if (!window || window->property("compareRuns").toInt() == runs) {
    // The reason is taken from the form's notice line if that is not hidden; otherwise the message
    // ends in "?".
    auto* label = probe.Form()->findChild<QLabel*>(L1("lblLogFileNotice"));
    ScriptFail(QStringLiteral("nothing was compared: %1").arg(label && !label->isHidden() ? label->text() : L1("?")));
  }
  QAction* kindsOnly = WindowAction(window, "Compare Kinds Only");
  // Triggering a checkable action flips it, so it is done only when the state differs. A compare
  // without kinds thus switches off what an earlier one switched on.
  if (kindsOnly->isChecked() != kinds) kindsOnly->trigger();
  // The lists are compared in order, so A,B after B,A opens the dialog again. An empty list after
  // a filled one does too, and clears the names.
  if (window->property("compareIgnored").toStringList() != ignore) {
    WindowAction(window, "Ignore Arguments...")->trigger();
    // Looked up once the trigger has returned, so this works only while the action opens the
    // dialog without waiting for its end.
    auto* dlg = window->findChild<QInputDialog*>(L1("dlgIgnoreArguments"));
    if (!dlg) ScriptFail(QStringLiteral("\"Ignore Arguments...\" opened no dialog"));
    dlg->setTextValue(ignore.join(L1(", ")));
    dlg->accept();
    QApplication::processEvents();
  }

  QStringList out;
  for (const TKindRow& k : Kinds(window)) out << L1("compare: ") + k.FKind + u'\t' + k.FA + u'\t' + k.FB;
  const QString says = window->property("compareSays").toString();
  // This sentence is printed as it stands; any other one gets the "compare: " prefix of the kinds.
  if (says.startsWith(L1("Approximate"))) out << says;
  else if (!says.isEmpty()) out << L1("compare: ") + says;
  // Read only now, after both settings are in place, so the lines printed are those of the
  // comparison asked for.
  const QAbstractItemModel* lines = Lines(window);
  for (int i = 0; i < lines->rowCount(); ++i) out << L1("diff: ") + lines->index(i, 0).data().toString();
  if (!out.isEmpty()) r.Out(out.join(u'\n'));
}
}  // namespace

void RegisterCompareCommands() {
  using G = TCommandGroup;
  AddCommand("baseline", "baseline",
             "makes the visible rows of the current tab the baseline (TrelIDENotifiers.log.baseline beside the log), "
             "as \"Set as Baseline\" would",
             G::User, 0, 0, [](TScriptRunner& r, const TWords&) {
               FormAction(TWindowProbe(r.Host()), "actSetBaseline", "Set as Baseline")->trigger();
               QApplication::processEvents();
             });
  // Up to 4 words after the name: WITH, kinds, ignore and its list. The names in that list are
  // joined by commas without spaces, so that they stay one word.
  AddCommand("compare", "compare WITH [kinds] [ignore NAME,NAME...]",
             "compares the visible rows of the current tab (B) with WITH (A): baseline, previous (the session before "
             "the one shown) or a log FILE as for open-log; kinds aligns by kind, as \"Compare Kinds Only\" would; "
             "ignore leaves the named arguments' values out, as \"Ignore Arguments...\" would. Opens the Comparison "
             "window and prints what it lists: compare: KIND, A and B (tab-separated) for each kind whose counts "
             "differ, then diff: and each line of the aligned sequence",
             G::User, 1, 4, Compare);
  AddCommand("comparison-screenshot", "comparison-screenshot FILE",
             "saves a PNG picture of the Comparison window as it shows the last comparison", G::Host, 1, 1,
             [](TScriptRunner& r, const TWords& w) {
               QWidget* window = LastComparison(TWindowProbe(r.Host()));
               // Lets pending layout and repaint work finish before the window is drawn into the
               // picture.
               QApplication::processEvents();
               if (!window->grab().save(w[1].FText, "PNG"))
                 ScriptFail(QStringLiteral("cannot write the screenshot %1").arg(Quoted(w[1].FText)));
             });
  AddCommand("compare", "expect compare KIND A B", "the last comparison lists KIND with A records in A and B in B",
             G::Expectation, 3, 3, [](TScriptRunner& r, const TWords& w) {
               const QString want = w[3].FText + u' ' + w[4].FText;
               // The first row with this kind settles the check. Both counts are compared as text,
               // "3 4" against "3 4", so "03" does not equal "3".
               for (const TKindRow& k : Kinds(LastComparison(TWindowProbe(r.Host()))))
                 if (k.FKind == w[2].FText) {
                   if (k.FA + u' ' + k.FB != want)
                     ExpectFail(L1("compare ") + Quoted(w[2].FText), want, k.FA + u' ' + k.FB);
                   return;
                 }
               ExpectFail(L1("compare ") + Quoted(w[2].FText), want, L1("no such kind listed"));
             });
  // Takes up to 3 words so that TEXT can also be written as like and a REGEX.
  AddCommand("diff", "expect diff N TEXT",
             "line N (from 0) of the last comparison's aligned sequence reads TEXT (-, + or a space, then the message "
             "or kind)",
             G::Expectation, 2, 3, [](TScriptRunner& r, const TWords& w) {
               // Kept at 64 bits until it is checked against the row count, so the narrowing to
               // int below cannot change it. A negative or too large number is compared as "(no
               // such line)" instead of reading an invalid index.
               const int64_t n = ParseInteger(w[2], L1("the line"));
               const QAbstractItemModel* lines = Lines(LastComparison(TWindowProbe(r.Host())));
               const QString got =
                   n >= 0 && n < lines->rowCount() ? lines->index(int(n), 0).data().toString() : L1("(no such line)");
               QString shown;
               if (!Matches(w, 3, got, &shown)) ExpectFail(L1("diff ") + w[2].FText, shown, Escaped(got));
             });
}
