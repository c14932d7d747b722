// The user's commands and the expectations for other logs and sessions: a log file opened in a tab
// of its own as "Open Log File..." opens it, the tabs shown and closed, a session picked from the
// "Sessions" button's menu, and what the tabs, the sessions and the notice line above the list say.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <memory>

#include "HostCommandTable.h"
#include "HostExpected.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {
// The window's tab bar (hidden while no file is open).
QTabBar* TabBar(const TWindowProbe& probe) {
  // The bar is looked up by object name on every call, so no pointer is kept between commands;
  // Form() has already raised a script error when there is no window.
  auto* bar = probe.Form()->findChild<QTabBar*>(QStringLiteral("tabLogs"));
  if (!bar) ScriptFail(QStringLiteral("the plug-in's window has no tabs"));
  return bar;
}

// Tab N (negative from the end) of the window's, or a script error.
int TabIndex(QTabBar* Bar, const TWord& Word) {
  const int64_t n = ParseInteger(Word, QStringLiteral("the tab"));
  const int count = Bar->count();
  // With three tabs, -1 becomes 2 and -3 becomes 0, while -4 becomes -1 and is refused below. The
  // error message quotes n as the script wrote it, not the converted index.
  const int64_t at = n < 0 ? n + count : n;
  if (at < 0 || at >= count)
    ScriptFail(QStringLiteral("the window has no tab %1: expected 0 to %2").arg(n).arg(count - 1));
  return int(at);
}

// The menu of the "Sessions" button, filled as it is when it opens: "All Sessions", then each
// session of the log shown, newest first, each carrying its index (oldest first) as "session".
QMenu* SessionsMenu(const TWindowProbe& probe) {
  QToolButton* b = probe.Button(QStringLiteral("Sessions"));
  QMenu* menu = b->menu();
  if (!menu) ScriptFail(QStringLiteral("the tool button \"Sessions\" has no drop-down menu"));
  // Emitted by hand so that the slots that fill the menu run without it popping up. Callers must
  // read the actions after this, or they would see whatever the last opening left.
  emit menu->aboutToShow();
  return menu;
}
// Collects the menu's session entries in ascending order of their index, so that a script's N can
// be used as a position: entries carrying 2, 1, 0 come back as 0, 1, 2.
std::vector<QAction*> SessionItems(QMenu* Menu) {
  std::vector<QAction*> items;
  // Tests that the property exists, not its value: the oldest session carries 0, which a test for
  // a nonzero number would drop. Entries without the property, such as "All Sessions", are left
  // out.
  for (QAction* a : Menu->actions())
    if (a->property("session").isValid()) items.push_back(a);
  std::sort(items.begin(), items.end(),
            [](QAction* a, QAction* b) { return a->property("session").toInt() < b->property("session").toInt(); });
  return items;
}

// Checks the path, triggers the window's own action, then fills in and accepts the dialog it
// opened. The dialog is looked up after trigger() returns, so the action must leave it open and
// not block until it closes.
void OpenLog(TScriptRunner& r, const TWords& w) {
  if (w[1].FText.isEmpty()) ScriptFail(QStringLiteral("expected the log file to open, got \"\""));
  // The path as written: absolute as it is, relative to the working folder.
  const QString file = QDir::cleanPath(QDir::current().absoluteFilePath(w[1].FText));
  // QFileInfo follows links in exists() and isDir(). A link whose target is gone therefore passes
  // the first test only through isSymLink(), and any link is left for the dialog to judge.
  const QFileInfo info(file);
  // What the dialog itself would not take (it would stay open, asking).
  if (!info.exists() && !info.isSymLink()) ScriptFail(QStringLiteral("there is no file %1").arg(Quoted(w[1].FText)));
  if (info.isDir() && !info.isSymLink())
    ScriptFail(QStringLiteral("%1 is a folder: expected the name of a file").arg(Quoted(w[1].FText)));
  const TWindowProbe probe(r.Host());
  auto* act = probe.Form()->findChild<QAction*>(QStringLiteral("actOpenLogFile"));
  if (!act) ScriptFail(QStringLiteral("the plug-in's window has no \"Open Log File...\""));
  act->trigger();
  auto* dlg = probe.Form()->findChild<QFileDialog*>(QStringLiteral("dlgOpenLog"));
  if (!dlg) ScriptFail(QStringLiteral("\"Open Log File...\" opened no file dialog"));
  // Shared with the slot, which lives as long as the dialog does: the text must stay valid even if
  // the dialog outlives this function.
  auto chosen = std::make_shared<QString>();
  QObject::connect(dlg, &QFileDialog::fileSelected, dlg, [chosen](const QString& f) { *chosen = f; });
  // Accepting the dialog or running events may delete it; the guarded pointer then turns null, and
  // the close() below is skipped.
  const QPointer<QFileDialog> open(dlg);
  dlg->selectFile(file);
  // Puts the full path in the dialog's name field, so what is accepted does not depend on the
  // folder the dialog shows.
  if (auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(file);
  // QFileDialog declares accept() protected, but it is public in QDialog. The call is virtual, so
  // the file dialog's own checks still run.
  static_cast<QDialog*>(dlg)->accept();  // the dialog's own Open
  QApplication::processEvents();
  // fileSelected comes only when the dialog takes the file. If it did not, the dialog may still be
  // open and is closed, so that it does not linger into the next command.
  if (chosen->isEmpty()) {
    if (open) open->close();
    ScriptFail(QStringLiteral("the open dialog did not take %1").arg(Quoted(w[1].FText)));
  }
}
}  // namespace

// A name may be registered once in each group, as "tab" is. A user command's arguments start at
// w[1], an expectation's at w[2], after `expect NAME`; the two numbers are the least and most
// words allowed from there.
void RegisterTabsCommands() {
  using G = TCommandGroup;
  AddCommand("open-log", "open-log FILE",
             "opens FILE read-only in a tab of its own and makes that tab current, as \"Open Log File...\" with FILE "
             "picked would: a log in the plug-in's own format, or a CSV or JSON Lines export of the window (a file "
             "that is no log opens no tab; the notice line says why)",
             G::User, 1, 1, OpenLog);
  AddCommand("tab", "tab N",
             "makes tab N current (0 the live log, then each file opened; negative from the end); every other command "
             "and expectation acts on the current tab's list",
             G::User, 1, 1, [](TScriptRunner& r, const TWords& w) {
               QTabBar* bar = TabBar(TWindowProbe(r.Host()));
               bar->setCurrentIndex(TabIndex(bar, w[1]));
               QApplication::processEvents();
             });
  AddCommand("close-tab", "close-tab N",
             "closes tab N, as its close button would (tab 0, the live log, cannot be closed)", G::User, 1, 1,
             [](TScriptRunner& r, const TWords& w) {
               QTabBar* bar = TabBar(TWindowProbe(r.Host()));
               const int at = TabIndex(bar, w[1]);
               // Tested on the converted index, so with three tabs `close-tab -3` is refused as
               // well.
               if (at == 0) ScriptFail(QStringLiteral("tab 0, the live log, cannot be closed"));
               // The signal only asks: QTabBar removes nothing itself, and the slot connected to
               // it does the closing.
               emit bar->tabCloseRequested(at);
               QApplication::processEvents();
             });
  AddCommand("session", "session N|all",
             "shows only the N-th session the log of the current tab holds (0 the oldest, -1 the newest, the one now "
             "running), as picking it from the \"Sessions\" button's menu would; all shows every session again",
             G::User, 1, 1, [](TScriptRunner& r, const TWords& w) {
               QMenu* menu = SessionsMenu(TWindowProbe(r.Host()));
               // Checked before the word is parsed, since "all" is no integer.
               if (w[1].Is("all")) {
                 for (QAction* a : menu->actions())
                   if (a->text() == QLatin1String("All Sessions")) a->trigger();
                 QApplication::processEvents();
                 return;
               }
               const std::vector<QAction*> items = SessionItems(menu);
               const int64_t n = ParseInteger(w[1], QStringLiteral("the session"));
               // The size is cast to a signed type, so that a negative N stays negative: with
               // three sessions -1 gives 2, and -4 gives -1, which is refused. With no sessions
               // each N is refused.
               const int64_t at = n < 0 ? n + int64_t(items.size()) : n;
               if (at < 0 || at >= int64_t(items.size()))
                 ScriptFail(QStringLiteral("the log holds %1 session(s): expected all, or 0 to %2")
                                .arg(items.size())
                                .arg(int64_t(items.size()) - 1));
               items[size_t(at)]->trigger();
               QApplication::processEvents();
             });

  AddCommand("sessions", "expect sessions N", "the log of the current tab holds N sessions", G::Expectation, 1, 1,
             [](TScriptRunner& r, const TWords& w) {
               const int64_t want = ParseInteger(w[2], QStringLiteral("the sessions"));
               const size_t got = SessionItems(SessionsMenu(TWindowProbe(r.Host()))).size();
               if (int64_t(got) != want) ExpectFail(QStringLiteral("sessions"), w[2].FText, QString::number(got));
             });
  AddCommand("tabs", "expect tabs N", "the window has N tabs (1 while no file is open)", G::Expectation, 1, 1,
             [](TScriptRunner& r, const TWords& w) {
               const int64_t want = ParseInteger(w[2], QStringLiteral("the tabs"));
               const int got = TabBar(TWindowProbe(r.Host()))->count();
               if (got != want) ExpectFail(QStringLiteral("tabs"), w[2].FText, QString::number(got));
             });
  AddCommand("tab", "expect tab TEXT", "the current tab's caption is TEXT (Live, or the file's name)", G::Expectation,
             1, 2, [](TScriptRunner& r, const TWords& w) {
               QTabBar* bar = TabBar(TWindowProbe(r.Host()));
               const QString got = bar->tabText(bar->currentIndex());
               QString shown;
               if (!Matches(w, 2, got, &shown)) ExpectFail(QStringLiteral("tab"), shown, Escaped(got));
             });
  AddCommand("notice", "expect notice TEXT", "the notice line above the list reads TEXT (empty when it is not shown)",
             G::Expectation, 1, 2, [](TScriptRunner& r, const TWords& w) {
               auto* label = TWindowProbe(r.Host()).Form()->findChild<QLabel*>(QStringLiteral("lblLogFileNotice"));
               // isHidden() tells whether the label itself was hidden, whereas isVisible() would
               // also be false while a parent is not shown. A missing label reads as empty text
               // too.
               const QString got = label && !label->isHidden() ? label->text() : QString();
               QString shown;
               if (!Matches(w, 2, got, &shown)) ExpectFail(QStringLiteral("notice"), shown, Escaped(got));
             });
}
