// The host's own commands: what the IDE does by itself (loading, modules, files), and what a
// script asks of the host (dump, pictures, waiting).
#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

#include "HostAboutBox.h"
#include "HostCommandTable.h"
#include "HostPrintable.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {
const char* const strServiceList =
    "ide, versioncontrol, compile, ideinsight, message, storage, editor, debugger, modules, aboutbox, splash or "
    "services";

// Reads a service name for with and without. A quoted word is refused even when its text names a
// service. The return relies on ScriptFail not coming back, since id stands for a service only
// after ServiceFromName has succeeded.
TServiceId ServiceWord(const TWord& w) {
  TServiceId id;
  if (w.FQuoted || !ServiceFromName(w.FText, id))
    ScriptFail(QStringLiteral("unknown service %1: expected %2").arg(Quoted(w.FText), QLatin1String(strServiceList)));
  return id;
}

// Turns an unknown file into a script error, so that rename can use the pointer without a null
// check; this holds only while ScriptFail does not return. open and close look nothing up here:
// open adds a module it cannot find.
THostModule* KnownModule(TScriptRunner& r, const TWord& w) {
  THostModule* m = r.Host().FindModule(w.FText);
  if (!m)
    ScriptFail(QStringLiteral("the host has no module %1: expected the file of a module or project it has")
                   .arg(Quoted(w.FText)));
  return m;
}

// What a user sees, as text: the window's panels, buttons, columns and every row; the host's
// splash, about box and menu entries, each text on one line as PrintableText shows it.
void Dump(TScriptRunner& r) {
  // Both steps come before anything is read: the rows are submitted, then processEvents lets
  // queued work run, so the text below describes the window after it. screenshot starts the same
  // way.
  TWindowProbe::SubmitRows(r.Host());
  QApplication::processEvents();
  THost& h = r.Host();
  const TWindowProbe probe(h);
  QStringList out;
  out << QStringLiteral("loaded: %1").arg(h.Loaded() ? QStringLiteral("True") : QStringLiteral("False"));
  // LogForm falls back to the first docked form and gives null only when no form is docked. Then
  // the window part shrinks to one line, but the splash, about and menu lines still follow.
  if (TDockableForm* f = h.LogForm()) {
    out << QStringLiteral("window: %1").arg(f->windowTitle());
    // What the plug-in must tell the user about its files, in the line above the list.
    if (auto* notice = f->findChild<QLabel*>(QStringLiteral("lblLogFileNotice")); notice && !notice->isHidden())
      out << QStringLiteral("notice: %1").arg(notice->text());
    const QList<QLabel*> panels = probe.Panels();
    for (qsizetype i = 0; i < panels.size(); ++i) out << QStringLiteral("panel %1: %2").arg(i).arg(panels[i]->text());
    for (QToolButton* b : probe.Buttons())
      out << QStringLiteral("button %1 %2%3")
                 .arg(b->objectName(), Quoted(TWindowProbe::ButtonName(b)),
                      b->isCheckable() ? (b->isChecked() ? QStringLiteral(" [checked]") : QStringLiteral(" [ ]"))
                                       : QString());
    if (auto* ud = f->findChild<QSpinBox*>(QStringLiteral("udLogRetention")))
      out << QStringLiteral("retention: %1").arg(ud->value());
    QTableView* v = probe.View();
    out << QStringLiteral("columns: %1, %2")
               .arg(v->horizontalHeader()->sectionSize(0))
               .arg(v->horizontalHeader()->sectionSize(1));
    QAbstractItemModel* m = probe.AllRows();
    const int rows = m->rowCount();
    // The total comes from AllRows and the visible count from the model the view shows, so the two
    // differ when rows are hidden: five rows with two hidden print as rows: 5 (3 visible).
    out << QStringLiteral("rows: %1 (%2 visible)").arg(rows).arg(v->model()->rowCount());
    for (int row = 0; row < rows; ++row) {
      // Column 0 carries the row's visibility in UserRole. Only a valid value that is false marks
      // the row as hidden; a row with no value there is printed without a mark.
      const QVariant vis = m->data(m->index(row, 0), Qt::UserRole);
      // The two cell texts must stay in one arg call, where Qt fills both places at once. In
      // chained calls, a first cell holding the text %4 would have it replaced by the second cell.
      out << QStringLiteral("row %1%2: %3 | %4")
                 .arg(row)
                 .arg(vis.isValid() && !vis.toBool() ? QStringLiteral(" (hidden)") : QString())
                 .arg(PrintableText(m->data(m->index(row, 0), Qt::DisplayRole).toString()),
                      PrintableText(m->data(m->index(row, 1), Qt::DisplayRole).toString()));
    }
  } else {
    out << QStringLiteral("window: none");
  }
  for (const THostPluginEntry& e : h.FSplashEntries)
    out << QStringLiteral("splash: %1 | %2").arg(e.FTitle, e.FLicenseStatus);
  for (const QString& s : h.FSplashMessages) out << QStringLiteral("splash message: %1").arg(s);
  for (const THostPluginEntry& e : h.FAboutEntries)
    out << QStringLiteral("about %1: %2 | %3 | %4 | %5")
               .arg(e.FIndex)
               .arg(e.FTitle, e.FDescription, e.FLicenseStatus, e.FSKUName);
  for (const QString& s : h.FMenuItems) out << QStringLiteral("menu: %1").arg(s);
  // Panels, titles and entries too may hold what a plug-in or a script put there.
  for (QString& line : out) line = PrintableText(line);
  // Joined only after each line has gone through PrintableText, so the line breaks between them
  // stay real ones. The whole dump reaches Out as one text.
  r.Out(out.join(QLatin1Char('\n')));
}
}  // namespace

// Each handler gets the whole line: w[0] is the command's name, and the arguments start at w[1].
// The two numbers in an entry bound the words after the name, and handlers index w on the strength
// of them: rename, with 2 and 2, reads w[1] and w[2] unchecked. Change the numbers and the handler
// together.
void RegisterHostCommands() {
  using G = TCommandGroup;
  AddCommand(
      "load", "load",
      "loads the plug-in module and calls its entry point with the host's services, showing the splash screen while it "
      "loads; a failure is reported and leaves the plug-in unloaded",
      G::Host, 0, 0, [](TScriptRunner& r, const TWords&) { r.Host().Load(); });
  AddCommand("unload", "unload", "releases the wizard, then unloads the module (the plug-in writes its log)", G::Host,
             0, 0, [](TScriptRunner& r, const TWords&) { r.Host().Unload(); });
  AddCommand("restart", "restart", "unload, then load", G::Host, 0, 0, [](TScriptRunner& r, const TWords&) {
    r.Host().Unload();
    r.Host().Load();
  });
  AddCommand(
      "without", "without SERVICE",
      "the following loads do not offer SERVICE: ide, versioncontrol, compile, ideinsight, message, storage, editor, "
      "debugger, modules, aboutbox, splash, or services (no services interface at all)",
      G::Host, 1, 1, [](TScriptRunner& r, const TWords& w) { r.Host().SetOffered(ServiceWord(w[1]), false); });
  AddCommand("with", "with SERVICE", "the following loads offer SERVICE again", G::Host, 1, 1,
             [](TScriptRunner& r, const TWords& w) { r.Host().SetOffered(ServiceWord(w[1]), true); });
  AddCommand(
      "index", "index TARGET N",
      "the next add operation of TARGET (a service, aboutbox, or modules: the next notifier attached to any module) "
      "returns N; a negative N refuses it",
      G::Host, 2, 2, [](TScriptRunner& r, const TWords& w) {
        const int64_t n = ParseInteger(w[2], QStringLiteral("the index"));
        TServiceId id;
        // id is compared only after ServiceFromName has filled it. splash and services are refused
        // because the last branch below would otherwise ask for a notifier list for them.
        if (w[1].FQuoted || !ServiceFromName(w[1].FText, id) || id == TServiceId::splash || id == TServiceId::services)
          ScriptFail(QStringLiteral("unknown index target %1: expected ide, versioncontrol, compile, ideinsight, "
                                    "message, storage, editor, debugger, aboutbox or modules")
                         .arg(Quoted(w[1].FText)));
        // Modules and the about box have setters of their own; other targets go to their service's
        // notifier list. So index modules -1 refuses the next attachment to any module, and index
        // editor 5 makes the editor's next add return 5.
        if (id == TServiceId::modules) r.Host().SetNextModuleIndex(int32_t(n));
        else if (id == TServiceId::aboutbox) r.Host().SetNextAboutIndex(int32_t(n));
        else r.Host().NotifierList(id).SetNextIndex(int32_t(n));
      });
  AddCommand("module", "module FILE", "the host now has a module for FILE; no notification is sent", G::Host, 1, 1,
             [](TScriptRunner& r, const TWords& w) { r.Host().AddModule(w[1].FText, false); });
  AddCommand("project", "project FILE", "the host now has a project for FILE; no notification is sent", G::Host, 1, 1,
             [](TScriptRunner& r, const TWords& w) { r.Host().AddModule(w[1].FText, true); });
  AddCommand(
      "forget", "forget FILE",
      "the host drops its module for FILE and releases the notifiers still attached to it; no notification is sent",
      G::Host, 1, 1, [](TScriptRunner& r, const TWords& w) {
        KnownModule(r, w[1]);
        r.Host().ForgetModule(w[1].FText);
      });
  AddCommand(
      "open", "open FILE",
      "the IDE's sequence for a user opening FILE: FileNotification ofnFileOpening, the module (a project for .dproj, "
      ".dpk, .groupproj), ofnFileOpened",
      G::Host, 1, 1, [](TScriptRunner& r, const TWords& w) {
        const QString file = w[1].FText;
        // Sent before a new file's module is added, so a notifier hears of the file before the
        // host has it. WordOf writes the name as one word of the call line, which a path with a
        // space needs.
        r.CallText(QStringLiteral("ide FileNotification ofnFileOpening %1 False").arg(WordOf(file)));
        // Opening a file the host already has adds no second module, though both notifications
        // still go out.
        if (!r.Host().FindModule(file)) r.Host().AddModule(file, THost::IsProjectFileName(file));
        r.CallText(QStringLiteral("ide FileNotification ofnFileOpened %1 False").arg(WordOf(file)));
      });
  AddCommand("close", "close FILE", "FileNotification ofnFileClosing, then the module goes as with forget", G::Host, 1,
             1, [](TScriptRunner& r, const TWords& w) {
               const QString file = w[1].FText;
               // The notification goes first, while the module and its notifiers are still there;
               // ForgetModule then releases them.
               r.CallText(QStringLiteral("ide FileNotification ofnFileClosing %1 False").arg(WordOf(file)));
               r.Host().ForgetModule(file);
               // Its editor window goes with it.
               THost::TSession& s = r.Host().FSession;
               // File names are compared without regard to case, so close c:\src\main.pas also
               // removes an edit window listed as C:\Src\Main.pas.
               s.FEditWindows.removeIf([&](const QString& f) { return f.compare(file, Qt::CaseInsensitive) == 0; });
               if (s.FEditFile.compare(file, Qt::CaseInsensitive) == 0) s.FEditFile.clear();
             });
  AddCommand("rename", "rename OLD NEW",
             "BeforeRename OLD NEW to the notifiers attached to OLD's module, the module's file name becomes NEW, then "
             "AfterRename OLD NEW",
             G::Host, 2, 2, [](TScriptRunner& r, const TWords& w) {
               THostModule* m = KnownModule(r, w[1]);
               const QString q1 = WordOf(w[1].FText), q2 = WordOf(w[2].FText);
               r.CallText(QStringLiteral("module %1 BeforeRename %1 %2").arg(q1, q2));
               m->SetFileName(w[2].FText);
               // The module already has its new name, so the call must address it by that.
               // Renaming A.pas to B.pas sends module A.pas BeforeRename A.pas B.pas, then module
               // B.pas AfterRename A.pas B.pas; passing q2 before q1 keeps the arguments in the
               // order OLD NEW.
               r.CallText(QStringLiteral("module %1 AfterRename %2 %1").arg(q2, q1));
             });
  AddCommand("wait", "wait MS", "runs the host's event loop for MS milliseconds (timers fire, the window repaints)",
             G::Host, 1, 1, [](TScriptRunner& r, const TWords& w) {
               const int64_t ms = ParseInteger(w[1], QStringLiteral("the milliseconds"));
               // Checked as a 64-bit value before the cast, so the int passed to Wait fits. Both
               // ends are allowed: 0, and 3600000, which is an hour.
               if (ms < 0 || ms > 3600000)
                 ScriptFail(QStringLiteral("expected the milliseconds from 0 to 3600000, got %1").arg(ms));
               r.Wait(int(ms));
             });
  AddCommand("screenshot", "screenshot FILE", "saves a PNG picture of the host's main window (also when headless)",
             G::Host, 1, 1, [](TScriptRunner& r, const TWords& w) {
               TWindowProbe::SubmitRows(r.Host());
               QApplication::processEvents();
               // grab draws the widget into a pixmap itself, so the window need not be on a
               // screen. The format is fixed as PNG whatever ending FILE has, and save returns
               // false when it cannot write.
               if (!r.Host().MainWindow()->grab().save(w[1].FText, "PNG"))
                 ScriptFail(QStringLiteral("cannot write the screenshot %1").arg(Quoted(w[1].FText)));
             });
  AddCommand("about-screenshot", "about-screenshot FILE", "saves a PNG picture of the about box as it would show now",
             G::Host, 1, 1, [](TScriptRunner& r, const TWords& w) {
               if (!SaveAboutPicture(r.Host(), w[1].FText))
                 ScriptFail(QStringLiteral("cannot write the picture of the about box %1").arg(Quoted(w[1].FText)));
             });
  AddCommand(
      "dump", "dump",
      "prints what a user sees: the status bar panels, the tool buttons with their checked state, every row of the "
      "list (hidden or not; a NUL shows as \\0), the splash, about box and menu entries",
      G::Host, 0, 0, [](TScriptRunner& r, const TWords&) { Dump(r); });
  AddCommand("trace", "trace on|off", "prints each callback the IDE's actions send, as call words", G::Host, 1, 1,
             [](TScriptRunner& r, const TWords& w) {
               if (!w[1].Is("on") && !w[1].Is("off"))
                 ScriptFail(QStringLiteral("expected on or off, got %1").arg(Quoted(w[1].FText)));
               r.FTrace = w[1].Is("on");
             });
  AddCommand(
      "closewindow", "closewindow",
      "the user closes the host's main window: the script ends there, the plug-in is unloaded normally (its log is "
      "written) and idehost exits with 0",
      G::Host, 0, 0, [](TScriptRunner& r, const TWords&) { r.Host().MainWindow()->close(); });
  AddCommand("help", "help [COMMAND]", "lists the commands, or those whose name starts with COMMAND (help expect r)",
             G::Host, 0, 2, [](TScriptRunner& r, const TWords& w) {
               if (w.size() == 1) {
                 r.Out(CommandHelp(100).trimmed());
                 return;
               }
               // Two words are joined again with a space, because expectations are looked up with
               // expect in front: help expect r searches for the prefix expect r. This is why the
               // command takes up to two words.
               const QString prefix = w.size() == 3 ? w[1].FText + QLatin1Char(' ') + w[2].FText : w[1].FText;
               const QString help = CommandHelpFor(prefix);
               if (help.isEmpty()) ScriptFail(QStringLiteral("no command starts with %1").arg(Quoted(prefix)));
               // trimmed also takes the indent off the first line, while later lines keep theirs;
               // the two spaces put it back.
               r.Out(help.trimmed().prepend(QStringLiteral("  ")));
             });

  AddCommand(
      "call", "call TARGET METHOD ARG...",
      "delivers one callback to every notifier the host holds for TARGET (wizard, ide, versioncontrol, compile, "
      "ideinsight, message, storage, editor, debugger, or module FILE); the number of arguments picks the form of an "
      "overloaded callback. Arguments: string: a word; Boolean: True|False; integer; enumeration: its name or ordinal; "
      "project/module: FILE or nil; message group, process, popup menu: NAME or nil; breakpoint: FILE LINE or nil; "
      "edit "
      "window: CLASS CAPTION, noform or nil; edit view: TOPROW or nil; dockable form: CLASS CAPTION or nil; IDE "
      "Insight "
      "service: COUNT or nil; context: object, session (the IDE Insight session's) or nil; string list: [ WORD... ] or "
      "nil; pointer: decimal or 0xHEX",
      G::Callback, 2, iManyWords, [](TScriptRunner& r, const TWords& w) {
        // A script's own call with nothing loaded is most likely a forgotten load: say so, and go on.
        if (r.AtScriptLevel() && !r.Host().Loaded())
          r.Warn(QStringLiteral("%1: no plug-in is loaded: the call reaches no notifier").arg(r.Where()));
        r.Call(w, 1);
      });
}
