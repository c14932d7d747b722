// The IDE's own actions as script commands. Each sends the callbacks the IDE sends when a user
// does the same, in the IDE's order, through `call` lines, so that they go through the same
// argument machinery as a script's own calls.
#include <QFileInfo>
#include <QRegularExpression>
#include <QToolButton>
#include <algorithm>

#include "HostDemo.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {

// A text as one word of a line.
QString Q(const QString& s) { return WordOf(s); }

// Registers one command in the Action group. iMin and iMax count the arguments without the
// command's own name, while the words passed to run include it: with 1 and 2, w[1] is there and
// w.size() is 2 or 3. The handlers index w without checking, so these limits must match what they
// read.
void Add(const char* name, const char* usage, const char* help, size_t iMin, size_t iMax,
         std::function<void(TScriptRunner&, const TWords&)> run) {
  AddCommand({QString::fromLatin1(name), QString::fromLatin1(usage), QString::fromUtf8(help), TCommandGroup::Action,
              iMin, iMax, std::move(run)});
}

// The module the user acts on; the IDE offers an action only for what it has open.
THostModule* OpenModule(TScriptRunner& r, const TWord& w) {
  // Callers use the result without a null check, because an unknown file ends the command in
  // ScriptFail. The pointer belongs to the host.
  THostModule* m = r.Host().FindModule(w.FText);
  if (!m)
    ScriptFail(
        QStringLiteral("the host has no module %1: expected a file opened before (open FILE)").arg(Quoted(w.FText)));
  return m;
}
// Narrows OpenModule to projects by asking the module itself, not its file name, so a file with
// another extension passes if it was made as a project.
THostModule* OpenProject(TScriptRunner& r, const TWord& w) {
  THostModule* m = OpenModule(r, w);
  if (!m->IsProject())
    ScriptFail(
        QStringLiteral("%1 is not a project: expected a .dproj, .dpk or .groupproj file, or one made with project FILE")
            .arg(Quoted(w.FText)));
  return m;
}
// Only the name decides, in any case of letters; the file is not read.
bool IsGroup(const QString& f) { return f.endsWith(QLatin1String(".groupproj"), Qt::CaseInsensitive); }

// The name of a file with its extension replaced.
QString WithSuffix(const QString& f, const char* suffix) {
  // A dot counts only after the last slash of either kind, so a dot in a folder name is left
  // alone: C:\v1.2\App with .exe becomes C:\v1.2\App.exe, and C:\v1.2\App.dproj becomes the same.
  // Without any slash or dot both positions are -1 and the suffix is simply added.
  const qsizetype slash = std::max(f.lastIndexOf(QLatin1Char('\\')), f.lastIndexOf(QLatin1Char('/')));
  const qsizetype dot = f.lastIndexOf(QLatin1Char('.'));
  return (dot > slash ? f.left(dot) : f) + QLatin1String(suffix);
}

// Sends one file notification with the given code. Both texts go into a single arg call, so a %1
// or %2 inside a file name is not taken for a placeholder.
void Ide(TScriptRunner& r, const char* code, const QString& file) {
  r.CallText(QStringLiteral("ide FileNotification %1 %2 False").arg(QLatin1String(code), Q(file)));
}
// Opening and closing go through the script's own open and close commands with RunLine, where
// CallText would send just a single callback. An action that needs a file opened therefore shares
// that command's bookkeeping and sequence.
void OpenFile(TScriptRunner& r, const QString& file) { r.RunLine(QStringLiteral("open %1").arg(Q(file))); }
void CloseFile(TScriptRunner& r, const QString& file) { r.RunLine(QStringLiteral("close %1").arg(Q(file))); }

// Reads the optional word at index i. A missing word means success, fail means failure, and
// anything else stops the command, so a misspelt word cannot pass as a successful compile.
bool Fails(const TWords& w, size_t i) {
  if (w.size() <= i) return false;
  if (w[i].Is("fail")) return true;
  ScriptFail(QStringLiteral("expected fail or nothing after the project, got %1").arg(Quoted(w[i].FText)));
}

// The editor window of a file: its form is the IDE's TEditWindow captioned with the file.
QString EditWindow(const QString& file) {
  // Gives the form argument of the editor calls. With no file it is the single word noform;
  // otherwise it is two words, the class and the quoted caption, so callers must place it where a
  // form is expected.
  return file.isEmpty() ? QStringLiteral("noform") : QStringLiteral("TEditWindow %1").arg(Q(file));
}

// Compiling one project: the compile services' start, the IDE notifier's three versions, the
// compile services' finish. Returns whether it succeeded.
void CompileProject(TScriptRunner& r, const QString& p, const char* mode, bool ok) {
  // P and S are ready-made words for the lines below. The forms of BeforeCompile and AfterCompile
  // differ only in their number of arguments, so adding or dropping a word here would address
  // another form.
  const QString P = Q(p), S = ok ? QStringLiteral("True") : QStringLiteral("False");
  r.CallText(QStringLiteral("compile ProjectCompileStarted %1 %2").arg(P, QLatin1String(mode)));
  r.CallText(QStringLiteral("ide BeforeCompile %1 False").arg(P));
  r.CallText(QStringLiteral("ide BeforeCompile %1 False False").arg(P));
  r.CallText(QStringLiteral("ide AfterCompile %1").arg(S));
  r.CallText(QStringLiteral("ide AfterCompile %1 False").arg(S));
  r.CallText(QStringLiteral("ide AfterCompile %1 %2 False").arg(P, S));
  r.CallText(QStringLiteral("compile ProjectCompileFinished %1 %2")
                 .arg(P, ok ? QStringLiteral("crOTASucceeded") : QStringLiteral("crOTAFailed")));
}

// A compile, build or check of a project, or of every project of a group; `fail` makes the
// (first) project fail, and the IDE stops there.
bool Compile(TScriptRunner& r, const TWords& w, const char* mode) {
  // Both arguments are checked before anything is sent or changed, so a wrong project or a
  // misspelt fail leaves no half-done compile. The result tells run whether it may launch the
  // program.
  THostModule* m = OpenProject(r, w[1]);
  const bool fail = Fails(w, 2);
  THost::TSession& s = r.Host().FSession;
  // The IDE shows the compiler's messages in the message view's Build group.
  if (!s.FMessageGroups.contains(QStringLiteral("Build"))) {
    // The group is noted in the session so that later compiles do not announce it again.
    // closemessages takes it out, after which the next compile adds it anew.
    s.FMessageGroups << QStringLiteral("Build");
    r.CallText(QStringLiteral("message MessageGroupAdded Build"));
  }
  const QString file = m->GetFileName();
  if (!IsGroup(file)) {
    CompileProject(r, file, mode, !fail);
    return !fail;
  }
  // A copy, so the loop keeps its own list while the callbacks run.
  const QStringList projects = m->FUnits;
  r.CallText(QStringLiteral("compile ProjectGroupCompileStarted %1").arg(QLatin1String(mode)));
  bool ok = true;
  for (const QString& p : projects) {
    // With fail, the first project gets ok = false and the loop ends, so a group of three sends
    // one failed project and then the failed group finish. Without it, all three are sent as
    // succeeded.
    ok = !fail;
    CompileProject(r, p, mode, ok);
    if (!ok) break;
  }
  // An empty group has no project to carry the failure, so the asked-for result goes straight to
  // the group's finish.
  if (projects.isEmpty()) ok = !fail;
  r.CallText(QStringLiteral("compile ProjectGroupCompileFinished %1")
                 .arg(ok ? QStringLiteral("crOTASucceeded") : QStringLiteral("crOTAFailed")));
  return ok;
}

// An empty FProcess means that nothing is running; run sets it and stop clears it. The reference
// is to the session's own string, so callers that need the name throughout a sequence take a copy.
QString& NeedProcess(TScriptRunner& r) {
  QString& p = r.Host().FSession.FProcess;
  if (p.isEmpty()) ScriptFail(QStringLiteral("no program is running: expected run PROJECT first"));
  return p;
}

// The debugged program stops (at a breakpoint or after a step): its state, then its memory with
// the instruction pointer moved.
void Stopped(TScriptRunner& r, const QString& exe) {
  // The order matters to a plug-in under test: the state change comes first, then the two forms of
  // ProcessMemoryChanged, with and without an argument. run and step both end a stop this way.
  r.CallText(QStringLiteral("debugger ProcessStateChanged %1").arg(Q(exe)));
  r.CallText(QStringLiteral("debugger ProcessMemoryChanged True"));
  r.CallText(QStringLiteral("debugger ProcessMemoryChanged"));
}

// Lines count from 1, so 0 and negative numbers are refused here, before a breakpoint is looked up
// or stored.
int LineNumber(const TWord& w) {
  const int64_t n = ParseInteger(w, QStringLiteral("the line"));
  if (n < 1) ScriptFail(QStringLiteral("expected the line as a number from 1, got %1").arg(n));
  return int(n);
}

}  // namespace

// Fills the command table with the actions; a script can use them only after this has run. The
// handlers mostly follow one pattern: check the words and the session, then update the host's
// state and send the callbacks through r. The captureless lambdas keep nothing themselves, so what
// one action leaves for the next is in the host: its modules and FSession.
void RegisterHostActions() {
  Add("capture", "capture on|off", "presses the window's Capture button when capture is not already as asked", 1, 1,
      [](TScriptRunner& r, const TWords& w) {
        if (!w[1].Is("on") && !w[1].Is("off"))
          ScriptFail(QStringLiteral("expected on or off, got %1").arg(Quoted(w[1].FText)));
        QToolButton* b = TWindowProbe(r.Host()).Button(QStringLiteral("tbtnCapture"));
        // Clicks only on a difference, so capture on given twice presses the button once. A click,
        // unlike setting the checked state, also emits the button's clicked signal as a user's
        // press does.
        if (b->isChecked() != w[1].Is("on")) b->click();
      });

  Add("menuitem", "menuitem TEXT", "picks the Tools menu's item TEXT that the IDE made from the wizard (its Execute)",
      1, 1, [](TScriptRunner& r, const TWords& w) {
        // TriggerMenuItem reports whether it found the item; on failure the message lists the
        // items there are, which helps when a caption is misspelt.
        if (!r.Host().TriggerMenuItem(w[1].FText))
          ScriptFail(QStringLiteral("the Tools menu has no item %1: expected one of [%2]")
                         .arg(Quoted(w[1].FText), r.Host().FMenuItems.join(QStringLiteral(", "))));
      });

  // Projects.
  Add("newproject", "newproject PROJECT",
      "File > New project: storage CreatingProject, the open sequence, ofnActiveProjectChanged", 1, 1,
      [](TScriptRunner& r, const TWords& w) {
        // The project need not be open yet, so only its name can be checked here; OpenProject
        // would refuse it.
        if (!THost::IsProjectFileName(w[1].FText))
          ScriptFail(QStringLiteral("expected a .dproj, .dpk or .groupproj file, got %1").arg(Quoted(w[1].FText)));
        // The module is in the host before CreatingProject is sent, and an existing one is reused,
        // so no second module is added under the same name. The open sequence follows only after
        // that callback.
        if (!r.Host().FindModule(w[1].FText)) r.Host().AddModule(w[1].FText, true);
        r.CallText(QStringLiteral("storage CreatingProject %1").arg(Q(w[1].FText)));
        OpenFile(r, w[1].FText);
        Ide(r, "ofnActiveProjectChanged", w[1].FText);
      });
  Add("openproject", "openproject PROJECT",
      "File > Open project: the open sequence, storage GetName and ProjectLoaded, ofnProjectDesktopLoad, "
      "ofnActiveProjectChanged",
      1, 1, [](TScriptRunner& r, const TWords& w) {
        if (!THost::IsProjectFileName(w[1].FText))
          ScriptFail(QStringLiteral("expected a .dproj, .dpk or .groupproj file, got %1").arg(Quoted(w[1].FText)));
        // The project is opened before the storage calls, so its module can be found while they
        // run. The desktop file is the project's name with .dsk, so App.dproj gives App.dsk.
        OpenFile(r, w[1].FText);
        r.CallText(QStringLiteral("storage GetName"));
        r.CallText(QStringLiteral("storage ProjectLoaded %1").arg(Q(w[1].FText)));
        Ide(r, "ofnProjectDesktopLoad", WithSuffix(w[1].FText, ".dsk"));
        Ide(r, "ofnActiveProjectChanged", w[1].FText);
      });
  Add("closeproject", "closeproject PROJECT",
      "closes a project: ofnProjectDesktopSave, storage ProjectClosing, its open units closed, then the project", 1, 1,
      [](TScriptRunner& r, const TWords& w) {
        THostModule* m = OpenProject(r, w[1]);
        // The name and the unit list are copied while the module is surely there; the steps below
        // close modules and must not depend on m afterwards.
        const QString file = m->GetFileName();
        const QStringList units = m->FUnits;
        Ide(r, "ofnProjectDesktopSave", WithSuffix(file, ".dsk"));
        r.CallText(QStringLiteral("storage ProjectClosing %1").arg(Q(file)));
        // Units listed in the project but not open are skipped, since there is no module to close.
        // The project itself goes last, after its units.
        for (const QString& u : units)
          if (r.Host().FindModule(u)) CloseFile(r, u);
        CloseFile(r, file);
      });
  Add("activate", "activate PROJECT", "makes PROJECT the active project: ofnActiveProjectChanged", 1, 1,
      [](TScriptRunner& r, const TWords& w) {
        // Passes on the name the module holds, not the word typed, so plug-ins see one spelling of
        // a file even if the script uses another.
        Ide(r, "ofnActiveProjectChanged", OpenProject(r, w[1])->GetFileName());
      });
  Add("addunit", "addunit PROJECT FILE",
      "Project > Add to project: FILE opened if it is not, the project's ModuleAdded, the project Modified "
      "(a project added to a .groupproj the same way)",
      2, 2, [](TScriptRunner& r, const TWords& w) {
        THostModule* p = OpenProject(r, w[1]);
        const QString pf = p->GetFileName(), file = w[2].FText;
        if (!r.Host().FindModule(file)) OpenFile(r, file);
        // Names are compared without regard to case, so adding unit1.pas to a project that holds
        // Unit1.pas is refused.
        if (p->FUnits.contains(file, Qt::CaseInsensitive))
          ScriptFail(QStringLiteral("%1 is in %2 already").arg(Quoted(file), Quoted(pf)));
        // The list is updated before ModuleAdded goes out. This entry is also what compile walks
        // for a group, what closeproject closes and what removeunit looks for.
        p->FUnits << file;
        r.CallText(QStringLiteral("module %1 ModuleAdded %2").arg(Q(pf), Q(file)));
        r.CallText(QStringLiteral("module %1 Modified").arg(Q(pf)));
      });
  Add("removeunit", "removeunit PROJECT FILE",
      "Project > Remove from project: the project's ModuleRemoved, the project Modified, FILE closed if open", 2, 2,
      [](TScriptRunner& r, const TWords& w) {
        THostModule* p = OpenProject(r, w[1]);
        const QString pf = p->GetFileName();
        // The pattern is used only to ignore case. Escaping is needed because the backslashes and
        // dots of a path have a meaning in a pattern, and indexOf matches the whole entry, so
        // Unit1.pas does not find MyUnit1.pas.
        const qsizetype i = p->FUnits.indexOf(
            QRegularExpression(QRegularExpression::escape(w[2].FText), QRegularExpression::CaseInsensitiveOption));
        if (i < 0)
          ScriptFail(QStringLiteral("%1 is not in %2: expected a file added with addunit")
                         .arg(Quoted(w[2].FText), Quoted(pf)));
        // The stored spelling is taken out and used from here on. The unit leaves the list before
        // ModuleRemoved is sent, and its file is closed last, after the project's own callbacks.
        const QString file = p->FUnits.takeAt(i);
        r.CallText(QStringLiteral("module %1 ModuleRemoved %2").arg(Q(pf), Q(file)));
        r.CallText(QStringLiteral("module %1 Modified").arg(Q(pf)));
        if (r.Host().FindModule(file)) CloseFile(r, file);
      });

  // Files.
  Add("modify", "modify FILE", "a change to FILE: its module's Modified", 1, 1, [](TScriptRunner& r, const TWords& w) {
    // The lookup runs before the line is built, so a file that is not open fails without sending
    // anything.
    r.CallText(QStringLiteral("module %1 Modified").arg(Q(OpenModule(r, w[1])->GetFileName())));
  });
  Add("save", "save FILE",
      "File > Save: the module's AllowSave, BeforeSave, (a project's storage GetName and ProjectSaving), AfterSave", 1,
      1, [](TScriptRunner& r, const TWords& w) {
        THostModule* m = OpenModule(r, w[1]);
        // Already quoted as one word, so the lines below use it as it is and must not quote it
        // again.
        const QString f = Q(m->GetFileName());
        r.CallText(QStringLiteral("module %1 AllowSave").arg(f));
        r.CallText(QStringLiteral("module %1 BeforeSave").arg(f));
        // Only a project has storage data, so the two storage calls come between BeforeSave and
        // AfterSave for projects and are left out for plain units.
        if (m->IsProject()) {
          r.CallText(QStringLiteral("storage GetName"));
          r.CallText(QStringLiteral("storage ProjectSaving %1").arg(f));
        }
        r.CallText(QStringLiteral("module %1 AfterSave").arg(f));
      });
  Add("saveas", "saveas OLD NEW",
      "File > Save as: the module's AllowSave, CheckOverwrite, GetOverwriteFileNameCount, SetSaveFileName, "
      "BeforeSave, BeforeRename, the new name, AfterRename, ModuleRenamed, AfterSave; a project holding the unit "
      "gets ModuleRenamed OLD NEW",
      2, 2, [](TScriptRunner& r, const TWords& w) {
        THostModule* m = OpenModule(r, w[1]);
        const QString oldName = m->GetFileName(), newName = w[2].FText;
        // A new name that finds the same module is allowed, as when only the case changes from
        // unit1.pas to Unit1.pas. A name held by another module is refused before any callback.
        if (r.Host().FindModule(newName) && r.Host().FindModule(newName) != m)
          ScriptFail(QStringLiteral("the host has a module %1 already: expected a new file name").arg(Quoted(newName)));
        const QString O = Q(oldName), N = Q(newName);
        r.CallText(QStringLiteral("module %1 AllowSave").arg(O));
        r.CallText(QStringLiteral("module %1 CheckOverwrite").arg(O));
        r.CallText(QStringLiteral("module %1 GetOverwriteFileNameCount").arg(O));
        r.CallText(QStringLiteral("module %1 SetSaveFileName %2").arg(O, N));
        r.CallText(QStringLiteral("module %1 BeforeSave").arg(O));
        // The rename command changes the module's name in the host. The calls above must therefore
        // address the module as O and those below as N; the wrong name would not find it.
        r.RunLine(QStringLiteral("rename %1 %2").arg(O, N));
        // Both places hold the new name: it says which module is called and is also the argument.
        r.CallText(QStringLiteral("module %1 ModuleRenamed %1").arg(N));
        r.CallText(QStringLiteral("module %1 AfterSave").arg(N));
        // The projects that hold the unit follow the new name.
        for (const auto& p : r.Host().Modules())
          for (QString& u : p->FUnits)
            if (u.compare(oldName, Qt::CaseInsensitive) == 0) {
              u = newName;
              r.CallText(QStringLiteral("module %1 ModuleRenamed %2 %3").arg(Q(p->GetFileName()), O, N));
            }
        THost::TSession& s = r.Host().FSession;
        // Editor windows are remembered by file name, so they must follow too. After edit A.pas
        // and saveas A.pas B.pas, edit B.pas then finds its window and does not announce a new
        // one.
        for (QString& e : s.FEditWindows)
          if (e.compare(oldName, Qt::CaseInsensitive) == 0) e = newName;
        if (s.FEditFile.compare(oldName, Qt::CaseInsensitive) == 0) s.FEditFile = newName;
      });
  Add("desktop", "desktop load|save [PROJECT]",
      "loads or saves the default desktop (Default.dst), or a project's desktop: ofnDefaultDesktopLoad/Save, "
      "ofnProjectDesktopLoad/Save",
      1, 2, [](TScriptRunner& r, const TWords& w) {
        const bool load = w[1].Is("load");
        if (!load && !w[1].Is("save"))
          ScriptFail(QStringLiteral("expected load or save, got %1").arg(Quoted(w[1].FText)));
        // w holds the command and load or save, so a size of 2 means that no project was named and
        // the default desktop is meant. A third word must be an open project.
        if (w.size() == 2)
          Ide(r, load ? "ofnDefaultDesktopLoad" : "ofnDefaultDesktopSave", QStringLiteral("C:\\IDE\\bin\\Default.dst"));
        else
          Ide(r, load ? "ofnProjectDesktopLoad" : "ofnProjectDesktopSave",
              WithSuffix(OpenProject(r, w[2])->GetFileName(), ".dsk"));
      });
  // The package is passed on as typed; it need not be a module of the host, nor is it remembered,
  // so uninstall accepts a package that was not installed here.
  Add("install", "install PACKAGE", "Component > Install packages: ofnPackageInstalled", 1, 1,
      [](TScriptRunner& r, const TWords& w) { Ide(r, "ofnPackageInstalled", w[1].FText); });
  Add("uninstall", "uninstall PACKAGE", "removes an installed package: ofnPackageUninstalled", 1, 1,
      [](TScriptRunner& r, const TWords& w) { Ide(r, "ofnPackageUninstalled", w[1].FText); });

  // Compiling.
  Add("compile", "compile PROJECT [fail]",
      "Project > Compile (cmOTAMake): message group Build added (once), compile ProjectCompileStarted, ide "
      "BeforeCompile (2 forms), AfterCompile (3 forms), ProjectCompileFinished; a .groupproj compiles its projects "
      "between ProjectGroupCompileStarted and ProjectGroupCompileFinished; fail: the compile fails",
      1, 2, [](TScriptRunner& r, const TWords& w) { Compile(r, w, "cmOTAMake"); });
  Add("build", "build PROJECT [fail]", "Project > Build (cmOTABuild), as compile", 1, 2,
      [](TScriptRunner& r, const TWords& w) { Compile(r, w, "cmOTABuild"); });
  Add("check", "check PROJECT [fail]", "Project > Syntax check (cmOTACheck), as compile", 1, 2,
      [](TScriptRunner& r, const TWords& w) { Compile(r, w, "cmOTACheck"); });
  Add("messagemenu", "messagemenu GROUP", "right-click in the message view: message MessageViewMenuShown", 1, 1,
      [](TScriptRunner& r, const TWords& w) {
        // Group names are compared exactly, so build does not find Build.
        if (!r.Host().FSession.FMessageGroups.contains(w[1].FText))
          ScriptFail(QStringLiteral("the message view has no group %1: expected one a compile added (Build)")
                         .arg(Quoted(w[1].FText)));
        r.CallText(QStringLiteral("message MessageViewMenuShown MessageViewPopup %1 0x1F3A").arg(Q(w[1].FText)));
      });
  Add("closemessages", "closemessages GROUP", "closes a tab of the message view: message MessageGroupDeleted", 1, 1,
      [](TScriptRunner& r, const TWords& w) {
        // removeOne both tests and removes, so the group is already out of the session when the
        // callback is sent, and closing it a second time fails.
        if (!r.Host().FSession.FMessageGroups.removeOne(w[1].FText))
          ScriptFail(QStringLiteral("the message view has no group %1: expected one a compile added (Build)")
                         .arg(Quoted(w[1].FText)));
        r.CallText(QStringLiteral("message MessageGroupDeleted %1").arg(Q(w[1].FText)));
      });

  // Debugging.
  Add("breakpoint", "breakpoint add|change|delete FILE LINE",
      "sets, changes (e.g. its condition) or deletes a breakpoint: debugger BreakpointAdded/Changed/Deleted", 3, 3,
      [](TScriptRunner& r, const TWords& w) {
        auto& bps = r.Host().FSession.FBreakpoints;
        const QString file = w[2].FText;
        const int line = LineNumber(w[3]);
        // A breakpoint is known by its file, in any case of letters, and its line, so the list
        // holds at most one for such a pair. The file need not be open.
        auto it = std::find_if(bps.begin(), bps.end(), [&](const auto& b) {
          return b.second == line && b.first.compare(file, Qt::CaseInsensitive) == 0;
        });
        // The two words are made once from the script's spelling of the file and serve all three
        // callbacks.
        const QString bp = QStringLiteral("%1 %2").arg(Q(file)).arg(line);
        if (w[1].Is("add")) {
          if (it != bps.end())
            ScriptFail(QStringLiteral("there is a breakpoint at %1 line %2 already").arg(Quoted(file)).arg(line));
          bps.emplace_back(file, line);
          r.CallText(QStringLiteral("debugger BreakpointAdded %1").arg(bp));
        } else if (w[1].Is("change") || w[1].Is("delete")) {
          if (it == bps.end())
            ScriptFail(QStringLiteral("there is no breakpoint at %1 line %2: expected one set with breakpoint add")
                           .arg(Quoted(file))
                           .arg(line));
          // The iterator is not valid after the erase, so the callback uses the text made above.
          // For change the list stays as it is: a condition is not stored, and only the callback
          // tells of it.
          if (w[1].Is("delete")) bps.erase(it);
          r.CallText(
              QStringLiteral("debugger %1 %2")
                  .arg(w[1].Is("delete") ? QStringLiteral("BreakpointDeleted") : QStringLiteral("BreakpointChanged"),
                       bp));
        } else {
          ScriptFail(QStringLiteral("expected add, change or delete, got %1").arg(Quoted(w[1].FText)));
        }
      });
  Add("run", "run PROJECT",
      "Run > Run under the debugger: the compile (as compile), debugger BeforeProgramLaunch, ProcessCreated, "
      "CurrentProcessChanged, ProcessStateChanged; with a breakpoint set the program stops at it: "
      "ProcessStateChanged, ProcessMemoryChanged True, ProcessMemoryChanged",
      1, 1, [](TScriptRunner& r, const TWords& w) {
        THost::TSession& s = r.Host().FSession;
        // One program runs at a time. This is checked before the compile, so a second run sends
        // nothing at all.
        if (!s.FProcess.isEmpty())
          ScriptFail(QStringLiteral("%1 is running already: expected stop first").arg(Quoted(s.FProcess)));
        const QString p = OpenProject(r, w[1])->GetFileName();
        // A group passes OpenProject and could be compiled, but it has no program of its own, so
        // it is turned away before the compile.
        if (IsGroup(p)) ScriptFail(QStringLiteral("a project group cannot be run: expected one of its projects"));
        if (!Compile(r, w, "cmOTAMake")) return;
        r.CallText(QStringLiteral("debugger BeforeProgramLaunch %1").arg(Q(p)));
        const QString exe = WithSuffix(p, ".exe");
        // Set before ProcessCreated, so the session already names the program while plug-ins hear
        // of it, and step, evaluate and stop work from here on. App.dproj runs as App.exe.
        s.FProcess = exe;
        r.CallText(QStringLiteral("debugger ProcessCreated %1").arg(Q(exe)));
        r.CallText(QStringLiteral("debugger CurrentProcessChanged %1").arg(Q(exe)));
        r.CallText(QStringLiteral("debugger ProcessStateChanged %1").arg(Q(exe)));
        // A breakpoint in any file is enough; whether it belongs to this project is not looked at.
        // Without one the program counts as running on.
        if (!s.FBreakpoints.empty()) Stopped(r, exe);
      });
  Add("step", "step", "Run > Step over in the stopped program: ProcessStateChanged (running), then stopped again", 0, 0,
      [](TScriptRunner& r, const TWords&) {
        // The first state change stands for the program running on, and Stopped then sends its
        // own, so one step gives two ProcessStateChanged calls before the memory calls.
        const QString exe = NeedProcess(r);
        r.CallText(QStringLiteral("debugger ProcessStateChanged %1").arg(Q(exe)));
        Stopped(r, exe);
      });
  Add("evaluate", "evaluate",
      "Run > Evaluate/Modify changes a variable: ProcessMemoryChanged False, ProcessMemoryChanged", 0, 0,
      [](TScriptRunner& r, const TWords&) {
        // Called for its check alone: the callbacks do not name the program, but one must be
        // running.
        NeedProcess(r);
        r.CallText(QStringLiteral("debugger ProcessMemoryChanged False"));
        r.CallText(QStringLiteral("debugger ProcessMemoryChanged"));
      });
  Add("stop", "stop", "Run > Program reset: ProcessStateChanged, ProcessDestroyed, CurrentProcessChanged nil", 0, 0,
      [](TScriptRunner& r, const TWords&) {
        // The name is copied and the session is cleared last, so the program still counts as
        // running during the three callbacks. After that run is allowed again.
        const QString exe = NeedProcess(r);
        r.CallText(QStringLiteral("debugger ProcessStateChanged %1").arg(Q(exe)));
        r.CallText(QStringLiteral("debugger ProcessDestroyed %1").arg(Q(exe)));
        r.CallText(QStringLiteral("debugger CurrentProcessChanged nil"));
        r.Host().FSession.FProcess.clear();
      });
  Add("debugoptions", "debugoptions", "Tools > Options > Debugger, OK: debugger DebuggerOptionsChanged", 0, 0,
      [](TScriptRunner& r, const TWords&) { r.CallText(QStringLiteral("debugger DebuggerOptionsChanged")); });

  // The editor.
  Add("edit", "edit FILE",
      "the user types in FILE's editor (opened if it is not): editor WindowShow and WindowNotification opInsert "
      "(first time), WindowActivated, EditorViewActivated, ViewActivated, EditorViewModified, the module's Modified",
      1, 1, [](TScriptRunner& r, const TWords& w) {
        // Opened only if needed, then looked up again, because the module exists only after the
        // open. Its own name is used from here on, so the window's caption does not vary with the
        // script's spelling.
        if (!r.Host().FindModule(w[1].FText)) OpenFile(r, w[1].FText);
        const QString file = r.Host().FindModule(w[1].FText)->GetFileName();
        THost::TSession& s = r.Host().FSession;
        const QString win = EditWindow(file);
        // The window is announced once per file; typing again goes straight to the activation
        // calls. closeeditor takes the file out of the list, so the next edit shows a new window.
        if (!s.FEditWindows.contains(file, Qt::CaseInsensitive)) {
          s.FEditWindows << file;
          r.CallText(QStringLiteral("editor WindowShow %1 True False").arg(win));
          r.CallText(QStringLiteral("editor WindowNotification %1 opInsert").arg(win));
          r.CallText(QStringLiteral("editor ViewNotification 1 opInsert"));
        }
        // Makes this the active editor, which command and dockform use. The module's Modified
        // comes last, after the editor's own callbacks.
        s.FEditFile = file;
        r.CallText(QStringLiteral("editor WindowActivated %1").arg(win));
        r.CallText(QStringLiteral("editor EditorViewActivated %1 1").arg(win));
        r.CallText(QStringLiteral("editor ViewActivated 1"));
        r.CallText(QStringLiteral("editor EditorViewModified %1 1").arg(win));
        r.CallText(QStringLiteral("module %1 Modified").arg(Q(file)));
      });
  Add("closeeditor", "closeeditor FILE",
      "closes FILE's editor window: editor ViewNotification opRemove, WindowNotification opRemove, WindowShow False", 1,
      1, [](TScriptRunner& r, const TWords& w) {
        THost::TSession& s = r.Host().FSession;
        // A search for the whole name in any case of letters, escaped as in removeunit, since a
        // path is full of pattern characters.
        const qsizetype i = s.FEditWindows.indexOf(
            QRegularExpression(QRegularExpression::escape(w[1].FText), QRegularExpression::CaseInsensitiveOption));
        if (i < 0)
          ScriptFail(
              QStringLiteral("%1 has no editor window: expected a file opened with edit").arg(Quoted(w[1].FText)));
        const QString file = s.FEditWindows.takeAt(i), win = EditWindow(file);
        // If the active editor is the one closed, no other takes its place, so command fails until
        // the next edit. The view's removal is then sent before the window's, and the hiding last.
        if (s.FEditFile == file) s.FEditFile.clear();
        r.CallText(QStringLiteral("editor ViewNotification 1 opRemove"));
        r.CallText(QStringLiteral("editor WindowNotification %1 opRemove").arg(win));
        r.CallText(QStringLiteral("editor WindowShow %1 False False").arg(win));
      });
  Add("command", "command N", "an editor command N (e.g. a key binding) in the active editor: editor WindowCommand", 1,
      1, [](TScriptRunner& r, const TWords& w) {
        const int64_t n = ParseInteger(w[1], QStringLiteral("the command"));
        const QString& file = r.Host().FSession.FEditFile;
        // An editor command needs a window to go to, so an empty FEditFile is an error here.
        if (file.isEmpty()) ScriptFail(QStringLiteral("no editor window is active: expected edit FILE first"));
        r.CallText(QStringLiteral("editor WindowCommand %1 %2 0 False").arg(EditWindow(file)).arg(n));
      });
  Add("dockform", "dockform CLASS CAPTION",
      "a dockable form (e.g. TStructureView Structure) shown in the active editor window: editor "
      "DockFormVisibleChanged, DockFormUpdated, DockFormRefresh",
      2, 2, [](TScriptRunner& r, const TWords& w) {
        // Unlike command, this works without an active editor: the window is then noform. The form
        // is two words, its class and its caption, quoted separately so that a caption with spaces
        // stays one word.
        const QString win = EditWindow(r.Host().FSession.FEditFile),
                      form = QStringLiteral("%1 %2").arg(Q(w[1].FText), Q(w[2].FText));
        r.CallText(QStringLiteral("editor DockFormVisibleChanged %1 %2").arg(win, form));
        r.CallText(QStringLiteral("editor DockFormUpdated %1 %2").arg(win, form));
        r.CallText(QStringLiteral("editor DockFormRefresh %1 %2").arg(win, form));
      });

  // Version control and IDE Insight.
  Add("checkout", "checkout PROJECT [CONNECTION]",
      "File > Open from version control: versioncontrol GetName, GetDisplayName, CheckoutProject (or "
      "CheckoutProjectWithConnection), then the project opened as with openproject",
      1, 2, [](TScriptRunner& r, const TWords& w) {
        if (!THost::IsProjectFileName(w[1].FText))
          ScriptFail(QStringLiteral("expected a .dproj, .dpk or .groupproj file, got %1").arg(Quoted(w[1].FText)));
        r.CallText(QStringLiteral("versioncontrol GetName"));
        r.CallText(QStringLiteral("versioncontrol GetDisplayName"));
        // Three words mean that a connection was given, which picks the other checkout callback;
        // just one of the two is sent.
        if (w.size() == 3)
          r.CallText(
              QStringLiteral("versioncontrol CheckoutProjectWithConnection %1 %2").arg(Q(w[1].FText), Q(w[2].FText)));
        else r.CallText(QStringLiteral("versioncontrol CheckoutProject %1").arg(Q(w[1].FText)));
        // Runs the openproject command itself, so its whole sequence follows. A project that is
        // open already is left as it is and gets no second open sequence.
        if (!r.Host().FindModule(w[1].FText)) r.RunLine(QStringLiteral("openproject %1").arg(Q(w[1].FText)));
      });
  Add("vcmenu", "vcmenu PROJECT [FILE...]",
      "right-click on PROJECT (or its FILEs) in the project manager: versioncontrol IsFileManaged, ProjectManagerMenu",
      1, 1000, [](TScriptRunner& r, const TWords& w) {
        const QString p = OpenProject(r, w[1])->GetFileName();
        QStringList files;
        // Quoted one by one and then joined with spaces, so a file name with spaces stays one item
        // of the bracketed list. The files are not checked against the project.
        for (size_t i = 2; i < w.size(); ++i) files << Q(w[i].FText);
        // A click on the project itself is sent as a list holding just the project, so the list is
        // not empty.
        if (files.isEmpty()) files << Q(p);
        const QString list = QStringLiteral("[ %1 ]").arg(files.join(QLatin1Char(' ')));
        r.CallText(QStringLiteral("versioncontrol IsFileManaged %1 %2").arg(Q(p), list));
        // The last word says whether several files are selected: none or one gives False, two or
        // more give True.
        r.CallText(QStringLiteral("versioncontrol ProjectManagerMenu %1 %2 %3")
                       .arg(Q(p), list, files.size() > 1 ? QStringLiteral("True") : QStringLiteral("False")));
      });
  Add("vcadd", "vcadd PROJECT", "Add to version control: versioncontrol AddNewProject", 1, 1,
      [](TScriptRunner& r, const TWords& w) {
        // Needs an open project, and nothing is recorded, so the command can be repeated.
        r.CallText(QStringLiteral("versioncontrol AddNewProject %1").arg(Q(OpenProject(r, w[1])->GetFileName())));
      });
  Add("insight", "insight N",
      "IDE Insight (Ctrl+.) opened and closed with N categories: ideinsight RequestingItems, ReleaseItems, "
      "both with the session's one context",
      1, 1, [](TScriptRunner& r, const TWords& w) {
        // The number is passed on as given, without a range check here.
        const int64_t n = ParseInteger(w[1], QStringLiteral("the category count"));
        r.CallText(QStringLiteral("ideinsight RequestingItems %1 session").arg(n));
        r.CallText(QStringLiteral("ideinsight ReleaseItems session"));
        // Both calls name the context by the word session, so it may be ended only after
        // ReleaseItems has been sent.
        r.Host().EndInsightSession();
      });
}
