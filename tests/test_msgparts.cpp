// The parts of a message (TMsgParts) over the lines the notifiers really write, each driven
// through its callback: every format read into the interface and version, the instance, the method
// and the arguments it names; list values read item by item; and every pair rule's begin and end
// found on the lines they are meant for.
#include <gtest/gtest.h>

#include <QMenu>
#include <functional>

#include "TestHost.h"
#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelIDENotifiersCompileNotifications.h"
#include "TrelIDENotifiersDebuggerNotifications.h"
#include "TrelIDENotifiersEditorNotifications.h"
#include "TrelIDENotifiersIDEInsightNotifications.h"
#include "TrelIDENotifiersIDENotifications.h"
#include "TrelIDENotifiersMessageNotifications.h"
#include "TrelIDENotifiersModuleNotifications.h"
#include "TrelIDENotifiersProjectNotifications.h"
#include "TrelIDENotifiersProjectStorageNotifications.h"
#include "TrelIDENotifiersVersionControlNotififications.h"
#include "TrelIDENotifiersWizard.h"
#include "TrelLogPairs.h"
#include "TrelMsgParts.h"

namespace {

QString L(const char* s) { return QString::fromUtf8(s); }

// A line's parts as one text: "Interface Version (Instance) Method", "-" for a part it has not,
// then " | Name=Value" for each argument (a bare value has no name).
QString PartsText(const QString& strLine) {
  // Every test in this fixture compares through this text, so a part put in the wrong place shows
  // up as a readable difference. For example, "IOTAModuleNotifier80(Unit1.pas).AllowSave = Result:
  // True" becomes "IOTAModuleNotifier 80 (Unit1.pas) AllowSave | Result=True".
  const TMsgParts p(strLine);
  // An unparsed line yields a text that no expected row contains, so the comparison fails and
  // prints the offending line itself.
  if (!p.Valid()) return QStringLiteral("not a notifier's line: ") + strLine;
  // The dash keeps the columns in place: without it a line with no version but with an instance
  // would read like one with a version. Instance is tested for null rather than for empty, so
  // empty parentheses would still show as "()" and not as an absent part.
  auto part = [](QStringView s) { return s.isEmpty() ? QStringLiteral("-") : s.toString(); };
  QString out = part(p.Interface()) + u' ' + part(p.Version()) + u' ' +
                (p.Instance().isNull() ? QStringLiteral("-") : u'(' + p.Instance().toString() + u')') + u' ' +
                p.Method().toString();
  // Arguments are appended in the order Items() gives them, so their order is checked too. A bare
  // value has an empty name and comes out as " | =Trel IDE Notifier", with nothing before the
  // equals sign.
  for (const TMsgArgument& a : p.Items())
    out += QStringLiteral(" | ") + a.FName.toString() + u'=' + a.FValue.toString();
  return out;
}

// Builds a notifier from its interface name and category. The middle argument is where the module
// and project notifiers take their file name; it is left empty here, and the lines expected from
// these notifiers have no instance in parentheses.
template <class T>
TComPtr<T> Make(const char* strNotifier, TTrelIDENotification iNotification) {
  return MakeInterfaced<T>(L(strNotifier), QString(), iNotification);
}

// A stand-alone host module to pass to callbacks as their project or module. The lines show its
// file name without the folder, so "C:\Src\Project1.dproj" is expected as "Project1.dproj".
TComPtr<THostModule> Module(const char* strFileName, bool boolProject = false) {
  return MakeInterfaced<THostModule>(nullptr, L(strFileName), boolProject);
}

// Fixture for reading real lines: LineOf runs one callback in an empty log window and returns what
// it wrote, and Expect compares the parsed form of that line with the row's text.
class MsgParts : public TLogWindowTest {
 protected:
  // The one line a callback writes.
  static QString LineOf(const std::function<void()>& Call) {
    // Clearing first makes the count below belong to this call alone. It also drops lines written
    // by earlier rows or while the notifiers were being constructed.
    Form()->actClearExecute(nullptr);
    Call();
    const QStringList lines = Messages();
    // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that returns a
    // value. The run therefore goes on, and value(0) yields an empty string when nothing was
    // logged, where an index into the empty list would be out of range.
    EXPECT_EQ(lines.size(), 1);
    return lines.value(0);
  }
  // One callback and its expected parts. FParts is a QString rather than a literal because some
  // expectations are put together at run time, such as the pointer text whose width depends on the
  // platform.
  struct TRow {
    const char* FName;
    std::function<void()> FCall;
    QString FParts;
  };
  // Rows run in the order given and share their notifiers, so a callback that changes a notifier's
  // state affects the rows after it. The texts are compared as std::string so that gtest prints
  // them legibly on failure.
  static void Expect(const std::vector<TRow>& Rows) {
    for (const TRow& r : Rows) EXPECT_EQ(PartsText(LineOf(r.FCall)).toStdString(), r.FParts.toStdString()) << r.FName;
  }
  // No host: the notifiers' questions to the services get no answer.
  TRestore<TComPtr<IInterface>> FServices{IDEServices, TComPtr<IInterface>()};
};

// Digits directly after the interface name are its version:
// "IOTAVersionControlNotifier150.ProjectManagerMenu" is expected as interface, 150, method. Where
// the line has no digits the version is a dash, even if another method of the same notifier has
// one.
TEST_F(MsgParts, EachNotifierLineInItsParts) {
  auto vc = Make<TTrelIDENotificationsVersionControlNotifier>("IOTAVersionControlNotifier", kivVersionControlNotifier);
  auto compile = Make<TTrelIDENotificationsCompileNotifier>("IOTACompileNotifier", kivCompileNotifier);
  auto insight = Make<TTrelIDENotificationsIDEInsightNotifier>("IOTAIDEInsightNotifier", kivIDEInsightNotifier);
  auto message = Make<TTrelIDENotificationsMessageNotifier>("IOTAMessageNotifier", kivMessageNotifier);
  auto storage = Make<TTrelNotificationsProjectFileStorageNotifier>("IOTAProjectFileStorageNotifier",
                                                                    kivProjectFileStorageNotifier);
  auto editor = Make<TTrelNotificationsEditorNotifier>("INTAEditorServicesNotifier", kivEditorNotifier);
  auto debugger = Make<TTrelNotificationsDebuggerNotifier>("IOTADebufferNotifier", kivDebuggerNotifier);
  auto ide = Make<TTrelNotificationsIDENotifier>("IOTAIDENotifier", kivIDENotifier);
  // The notifier gets an empty list pointer, so a rename has no record to update and changes just
  // the file name the notifier keeps for itself. The rename rows below depend on that name
  // changing.
  auto module = MakeInterfaced<TKoModuleNotifier>(L("IOTAModuleNotifier"), L("C:\\Src\\Unit1.pas"), kivModuleNotifier,
                                                  TComPtr<IKivModuleNotifierList>());
  // A project's whole file name, parentheses and a dot in it.
  auto project = MakeInterfaced<TKoProjectNotifier>(L("IOTAProjectNotifier"), L("C:\\Src (v2).old\\Project1.dproj"),
                                                    kivProjectNotifier, TComPtr<IKivModuleNotifierList>());
  auto p = Module("C:\\Src\\Project1.dproj", true);
  // Logged as one argument, each string followed by a backslash and the letter n. The line itself
  // stays a single line, and the parts must keep the whole text as one value.
  const QStringList two{L("a.pas"), L("b.pas")};
  auto list = MakeInterfaced<THostInterfaceList>();
  QString name = L("C:\\Src\\P.dproj");
  auto service = MakeInterfaced<THostInsightService>(12);
  // An address that points at nothing. The callbacks only print it, in upper-case hexadecimal
  // without leading zeros, so 0x0ABC is expected as "ABC". Anything that called through this
  // pointer, even to count a reference, would crash.
  auto* context = reinterpret_cast<IInterface*>(uintptr_t(0x0ABC));
  auto group = MakeInterfaced<THostMessageGroup>(L("C:\\Build Output"));
  QMenu menu;
  menu.setObjectName(L("MessageViewPopup"));
  // LineRef is padded to the full width of a pointer, unlike Context. With 8-byte pointers that is
  // 16 digits, so 12 zeros come before "1F3A"; with 4-byte pointers it is 8 digits and 4 zeros.
  const QString lineRef = QString(int(sizeof(void*) * 2) - 4, QLatin1Char('0')) + L("1F3A");
  auto node = MakeInterfaced<THostXMLNode>();
  auto* form = new TCustomForm(L("TEditWindow"));
  // An edit window is logged as class name, dot, caption, with the folder cut from the caption:
  // this one gives "TEditWindow.Unit1.pas". A dock form's caption is kept whole, which is why its
  // rows expect "TStructureView.C:\Structure".
  form->SetCaption(L("C:\\Src\\Unit1.pas"));
  auto window = MakeInterfaced<THostEditWindow>(form);
  auto view = MakeInterfaced<THostEditView>(12);
  TDockableForm dock(L("TStructureView"));
  dock.SetCaption(L("C:\\Structure"));
  auto process = MakeInterfaced<THostProcess>(L("C:\\Out\\Project1.exe"));
  auto bp = MakeInterfaced<THostBreakpoint>(L("C:\\Src\\Unit1.pas"), 42);
  // Passed by reference as Handled and as Cancel in several rows, each of which expects True. A
  // callback that altered it would therefore also show up in a later row.
  bool flag = true;
  const QString w = L("EditWindow=TEditWindow.Unit1.pas");
  Expect({
      {"GetDisplayName", [&] { vc->GetDisplayName(); },
       L("IOTAVersionControlNotifier - - GetDisplayName | =Trel IDE Notifier")},
      {"IsFileManaged", [&] { vc->IsFileManaged(p.Get(), &two); },
       L("IOTAVersionControlNotifier - - IsFileManaged | Project=Project1.dproj | IdentList=a.pas\\nb.pas\\n")},
      {"ProjectManagerMenu", [&] { vc->ProjectManagerMenu(p.Get(), &two, list.Get(), true); },
       L("IOTAVersionControlNotifier 150 - ProjectManagerMenu | Project=Project1.dproj | IdentList=a.pas\\nb.pas\\n"
         " | ProjectManagerMenuList=ProjectManagerMenuList | IsMultiSelect=True")},
      {"AddNewProject", [&] { vc->AddNewProject(nullptr); },
       L("IOTAVersionControlNotifier - - AddNewProject | Project=(no project)")},
      {"CheckoutProject", [&] { vc->CheckoutProject(name); },
       L("IOTAVersionControlNotifier 150 - CheckOutProject | ProjectName=C:\\Src\\P.dproj")},
      {"CheckoutProjectWithConnection", [&] { vc->CheckoutProjectWithConnection(name, L("svn://x/a, b %1")); },
       L("IOTAVersionControlNotifier 150 - CheckOutProjectWithConnection | ProjectName=C:\\Src\\P.dproj"
         " | Connection=svn://x/a, b %1")},
      {"GetName", [&] { vc->GetName(); }, L("IOTAVersionControlNotifier - - GetName | =TrelIDENotifier")},
      {"a notifier's own AfterSave", [&] { vc->AfterSave(); }, L("IOTAVersionControlNotifier - - AfterSave")},
      {"ProjectCompileStarted", [&] { compile->ProjectCompileStarted(p.Get(), cmOTABuild); },
       L("IOTACompileNotifier - - ProjectCompileStarted | Project=Project1.dproj | Mode=cmOTABuild")},
      {"ProjectCompileFinished", [&] { compile->ProjectCompileFinished(nullptr, TOTACompileResult(5)); },
       L("IOTACompileNotifier - - ProjectCompileFinished | Project=(no project) | Result=TOTACompileResult(5)")},
      {"ProjectGroupCompileStarted", [&] { compile->ProjectGroupCompileStarted(cmOTAMake); },
       L("IOTACompileNotifier - - ProjectGroupCompileStarted | Mode=cmOTAMake")},
      {"ProjectGroupCompileFinished", [&] { compile->ProjectGroupCompileFinished(crOTAFailed); },
       L("IOTACompileNotifier - - ProjectGroupCompileFinished | Result=crOTAFailed")},
      {"RequestingItems", [&] { insight->RequestingItems(service.Get(), context); },
       L("IOTAIDEInsightNotifier - - RequestingItems | IDEInsightService.CategoryCount=12 | Context=ABC")},
      {"ReleaseItems", [&] { insight->ReleaseItems(context); },
       L("IOTAIDEInsightNotifier - - ReleaseItems | Context=ABC")},
      {"MessageGroupAdded", [&] { message->MessageGroupAdded(group.Get()); },
       L("IOTAMessageNotifier - - MessageGroupAdded | Group=C:\\Build Output")},
      {"MessageGroupDeleted", [&] { message->MessageGroupDeleted(nullptr); },
       L("IOTAMessageNotifier - - MessageGroupDeleted | Group=(no group)")},
      {"MessageViewMenuShown",
       [&] { message->MessageViewMenuShown(&menu, group.Get(), reinterpret_cast<const void*>(uintptr_t(0x1f3a))); },
       L("IOTAMessageNotifier - - MessageViewMenuShown | Menu=MessageViewPopup | MessageGroup=C:\\Build Output"
         " | LineRef=") +
           lineRef},
      {"storage GetName", [&] { storage->GetName(); },
       L("IOTAProjectFileStorageNotifier - - GetName | Result=TTrelNotifications.ProjectFileStorageNotifier")},
      {"ProjectLoaded", [&] { storage->ProjectLoaded(p.Get(), node.Get()); },
       L("IOTAProjectFileStorageNotifier - - ProjectLoaded | ProjectOrGroup=Project1.dproj | Node=IXMLNode")},
      {"CreatingProject", [&] { storage->CreatingProject(nullptr); },
       L("IOTAProjectFileStorageNotifier - - CreatingProject | ProjectOrGroup=(no module)")},
      {"ProjectSaving", [&] { storage->ProjectSaving(p.Get(), node.Get()); },
       L("IOTAProjectFileStorageNotifier - - ProjectSaving | ProjectOrGroup=Project1.dproj | Node=IXMLNode")},
      {"ProjectClosing", [&] { storage->ProjectClosing(p.Get()); },
       L("IOTAProjectFileStorageNotifier - - ProjectClosing | ProjectOrGroup=Project1.dproj")},
      {"WindowShow", [&] { editor->WindowShow(window.Get(), true, false); },
       L("INTAEditorServicesNotifier - - WindowShow | ") + w + L(" | Show=True | LoadedFromDesktop=False")},
      {"WindowNotification", [&] { editor->WindowNotification(window.Get(), opInsert); },
       L("INTAEditorServicesNotifier - - WindowNotification | ") + w + L(" | Operation=opInsert")},
      {"WindowActivated", [&] { editor->WindowActivated(nullptr); },
       L("INTAEditorServicesNotifier - - WindowActiviated | EditWindow=(no edit window).(no edit window)")},
      {"WindowCommand", [&] { editor->WindowCommand(window.Get(), 101, -2, flag); },
       L("INTAEditorServicesNotifier - - WindowCommand | ") + w + L(" | Command=101 | Param=-2 | Handled=True")},
      {"EditorViewActivated", [&] { editor->EditorViewActivated(window.Get(), view.Get()); },
       L("INTAEditorServicesNotifier - - EditorViewActivated | ") + w + L(" | EditView.TopRow=12")},
      {"EditorViewModified", [&] { editor->EditorViewModified(window.Get(), nullptr); },
       L("INTAEditorServicesNotifier - - EditorViewModified | ") + w + L(" | EditView.TopRow=0")},
      {"DockFormVisibleChanged", [&] { editor->DockFormVisibleChanged(window.Get(), &dock); },
       L("INTAEditorServicesNotifier - - DockFormVisibleChanged | ") + w +
           L(" | DockForm=TStructureView.C:\\Structure")},
      {"DockFormUpdated", [&] { editor->DockFormUpdated(window.Get(), &dock); },
       L("INTAEditorServicesNotifier - - DockFormUpdated | ") + w + L(" | DockForm=TStructureView.C:\\Structure")},
      {"DockFormRefresh", [&] { editor->DockFormRefresh(window.Get(), nullptr); },
       L("INTAEditorServicesNotifier - - DockFormRefresh | ") + w + L(" | DockForm=(no dockform).(no dockform)")},
      {"ViewNotification", [&] { editor->ViewNotification(view.Get(), opRemove); },
       L("INTAEditorServicesNotifier - - ViewNotification | View.TopRow=12 | Operation=opRemove")},
      {"ViewActivated", [&] { editor->ViewActivated(view.Get()); },
       L("INTAEditorServicesNotifier - - ViewActiviated | View.TopRow=12")},
      {"ProcessCreated", [&] { debugger->ProcessCreated(process.Get()); },
       L("IOTADebufferNotifier 90 - ProcessCreated | Process=Project1.exe")},
      {"ProcessDestroyed", [&] { debugger->ProcessDestroyed(nullptr); },
       L("IOTADebufferNotifier 90 - ProcessDestroyed | Process=(no process)")},
      {"BreakpointAdded", [&] { debugger->BreakpointAdded(bp.Get()); },
       L("IOTADebufferNotifier - - BreakpointAdded | Breakpoint=Unit1.pas @ 42")},
      {"BreakpointDeleted", [&] { debugger->BreakpointDeleted(nullptr); },
       L("IOTADebufferNotifier - - BreakpointDeleted | Breakpoint=(no breakpoint) @ 0")},
      {"BreakpointChanged", [&] { debugger->BreakpointChanged(bp.Get()); },
       L("IOTADebufferNotifier - - BreakpointChanged | Breakpoint=Unit1.pas @ 42")},
      {"CurrentProcessChanged", [&] { debugger->CurrentProcessChanged(process.Get()); },
       L("IOTADebufferNotifier 90 - CurrentProcessChanged | Process=Project1.exe")},
      {"ProcessStateChanged", [&] { debugger->ProcessStateChanged(process.Get()); },
       L("IOTADebufferNotifier 90 - ProcessStateChanged | Process=Project1.exe")},
      {"BeforeProgramLaunch", [&] { debugger->BeforeProgramLaunch(p.Get()); },
       L("IOTADebufferNotifier 90 - BeforeProgramLaunch | Project=Project1.dproj | Result=True")},
      {"ProcessMemoryChanged", [&] { debugger->ProcessMemoryChanged(); },
       L("IOTADebufferNotifier 90 - ProcessMemoryChanged")},
      {"DebuggerOptionsChanged", [&] { debugger->DebuggerOptionsChanged(); },
       L("IOTADebufferNotifier 100 - DebuggerOptionsChanged")},
      {"ProcessMemoryChanged 110", [&] { debugger->ProcessMemoryChanged(true); },
       L("IOTADebufferNotifier 110 - ProcessMemoryChanged | EIPChanged=True")},
      {"CheckOverwrite", [&] { module->CheckOverwrite(); },
       L("IOTAModuleNotifier - (Unit1.pas) CheckOverwrite | Result=True")},
      {"AllowSave", [&] { module->AllowSave(); }, L("IOTAModuleNotifier 80 (Unit1.pas) AllowSave | Result=True")},
      {"GetOverwriteFileNameCount", [&] { module->GetOverwriteFileNameCount(); },
       L("IOTAModuleNotifier - (Unit1.pas) GetOverwriteFileNameCount | Result=0")},
      {"GetOverwriteFileName", [&] { module->GetOverwriteFileName(2); },
       L("IOTAModuleNotifier - (Unit1.pas) GetOverwriteFileName | Index=2 | Result=''")},
      {"SetSaveFileName", [&] { module->SetSaveFileName(L("C:\\Bak\\Copy.pas")); },
       L("IOTAModuleNotifier 80 (Unit1.pas) SetSaveFileName | FileName=Copy.pas")},
      {"BeforeRename", [&] { module->BeforeRename(L("C:\\Src\\Unit1.pas"), L("C:\\Src\\Main.pas")); },
       L("IOTAModuleNotifier 90 (Unit1.pas) BeforeRename | OldFileName=Unit1.pas | NewFileName=Main.pas")},
      {"AfterRename", [&] { module->AfterRename(L("C:\\Src\\Unit1.pas"), L("C:\\Src\\Main.pas")); },
       L("IOTAModuleNotifier 90 (Unit1.pas) AfterRename | OldFileName=Unit1.pas | NewFileName=Main.pas")},
      {"ModuleRenamed", [&] { module->ModuleRenamed(L("D:\\Four.pas")); },
       L("IOTAModuleNotifier 80 (Main.pas) ModuleRenamed | NewName=Four.pas")},
      {"a module's own Modified", [&] { module->Modified(); }, L("IOTAModuleNotifier - (Four.pas) Modified")},
      {"project ModuleAdded", [&] { project->ModuleAdded(L("C:\\Src\\Unit2.pas")); },
       L("IOTAProjectNotifier - (C:\\Src (v2).old\\Project1.dproj) ModuleAdded | AFileName=Unit2.pas")},
      {"project ModuleRemoved", [&] { project->ModuleRemoved(L("C:\\Src\\Unit3.pas")); },
       L("IOTAProjectNotifier - (C:\\Src (v2).old\\Project1.dproj) ModuleRemoved | AFileName=Unit3.pas")},
      {"project CheckOverwrite", [&] { project->CheckOverwrite(); },
       L("IOTAProjectNotifier - (Project1.dproj) CheckOverwrite | Result=True")},
      {"project ModuleRenamed", [&] { project->ModuleRenamed(L("C:\\Src\\Unit2.pas"), L("C:\\Src\\Unit9.pas")); },
       L("IOTAProjectNotifier - (C:\\Src (v2).old\\Project1.dproj) ModuleRenamed | AOldFileName=Unit2.pas"
         " | ANewFileName=Unit9.pas")},
      {"FileNotification",
       [&] {
         // The callback takes Cancel by reference and so needs a variable; false is what the row
         // expects to read back as "Cancel=False".
         bool c = false;
         ide->FileNotification(ofnFileOpening, L("C:\\Src\\Unit1.pas"), c);
       },
       L("IOTAIDENotifier - - FileNotification | NotifyCode=ofnFileOpening | FileName=Unit1.pas | Cancel=False")},
      {"BeforeCompile", [&] { ide->BeforeCompile(p.Get(), flag); },
       L("IOTAIDENotifier - - BeforeCompile | Project=Project1.dproj | Cancel=True")},
      {"AfterCompile", [&] { ide->AfterCompile(true); }, L("IOTAIDENotifier - - AfterCompile | Succeeded=True")},
      {"BeforeCompile 50", [&] { ide->BeforeCompile(nullptr, true, flag); },
       L("IOTAIDENotifier 50 - BeforeCompile | Project=(no project) | IsCodeInsight=True | Cancel=True")},
      {"AfterCompile 50", [&] { ide->AfterCompile(false, true); },
       L("IOTAIDENotifier 50 - AfterCompile | Succeeded=False | IsCodeInsight=True")},
      {"AfterCompile 80", [&] { ide->AfterCompile(p.Get(), true, false); },
       L("IOTAIDENotifier 80 - AfterCompile | Project=Project1.dproj | Succeeded=True | IsCodeInsight=False")},
  });
}

// A string list's lines and a set's members, item by item; a quoted value without its quotes.
TEST(MsgPartsValues, ListsAndQuotedValues) {
  // The list separator may be a written backslash and n, as the notifiers log it, or a real line
  // break; either way a trailing separator adds no empty last item. Square brackets mark a set
  // split at its commas. An empty set has no items, whereas an empty value is one empty item, and
  // a value of neither form comes back whole.
  struct {
    const char* FValue;
    QStringList FItems;
  } cases[] = {
      {"a.pas\\nb.pas\\n", {L("a.pas"), L("b.pas")}},
      {"a.pas\r\nb.pas\r\n", {L("a.pas"), L("b.pas")}},
      {"[wsEnabled]", {L("wsEnabled")}},
      {"[wsEnabled, wsChecked]", {L("wsEnabled"), L("wsChecked")}},
      {"[]", {}},
      {"", {L("")}},
      {"Unit1.pas @ 42", {L("Unit1.pas @ 42")}},
  };
  for (const auto& c : cases) {
    // The items are read as views, so the text they are cut from is kept in a named variable for
    // the length of the loop.
    const QString value = L(c.FValue);
    QStringList got;
    for (QStringView item : TMsgParts::ListItems(value)) got << item.toString();
    EXPECT_EQ(got, c.FItems) << c.FValue;
  }
  // Qt treats a null and an empty QString as equal, so this asks only that nothing is left between
  // the quotes.
  EXPECT_EQ(TMsgParts::Unquoted(u"''"), QString());
  // The outer quotes go and a doubled quote inside becomes a single one, so the eight characters
  // of 'it''s' that were written yield the four of it's... as one value.
  EXPECT_EQ(TMsgParts::Unquoted(u"'it''s'"), L("it's"));
  EXPECT_EQ(TMsgParts::Unquoted(u"plain"), L("plain"));
  // A set and a quoted value are one value each, whatever they hold.
  const QString line = L("IOTAWizard.X = State: [a, B: c], Name: 'x, Y: z', Last: 1");
  // Splitting at every comma followed by a name and a colon would find five arguments here: State,
  // B, Name, Y and Last. Brackets and quotes must shield their contents, which leaves three.
  const TMsgParts p(line);
  // Fatal, since looking up arguments by name says little once the line has been split wrongly.
  ASSERT_EQ(p.Items().size(), 3u);
  EXPECT_EQ(p.Argument(u"State").toString(), L("[a, B: c]"));
  EXPECT_EQ(p.Argument(u"Name").toString(), L("'x, Y: z'"));
  EXPECT_EQ(p.Argument(u"Last").toString(), L("1"));
  // Lines of other forms: a kind, no interface or method.
  for (const char* other : {"", "plain text", "9Lives.Run", "A(B.Run", "A.B.C = x"}) {
    // The rejected forms are an empty line, text without a dot, an interface that begins with a
    // digit, an opening parenthesis never closed, and a second dot in front of the equals sign.
    const QString s = L(other);
    const TMsgParts q(s);
    EXPECT_FALSE(q.Valid()) << other;
    // An invalid line must give null parts, not merely empty ones, so callers can tell an absent
    // part from one that is present without text.
    EXPECT_TRUE(q.Interface().isNull() && q.Method().isNull() && q.Instance().isNull()) << other;
  }
}

// The wizard's lines, through the host that loaded the plug-in.
class MsgPartsHosted : public THostedTest {
 protected:
  // The host calls the entry point linked into this program instead of loading a library, so the
  // test can reach the plug-in's own window through Instance().
  void SetUp() override { FHost.SetLinkedEntryPoint(&INITWIZARD0001); }
};

TEST_F(MsgPartsHosted, TheWizardsLines) {
  ASSERT_TRUE(FHost.Load());
  auto* form = TfrmDockableIDENotifications::Instance();
  ASSERT_NE(form, nullptr);
  // The lines are read from the window's store, so capture has to be on before the first call. The
  // action is run only when capture is off.
  if (!form->Log().Capture()) form->actCaptureExecute(nullptr);
  IOTAWizard* wizard = FHost.Wizard();
  // The menu text belongs to a second interface of the same wizard object, and its line carries
  // that interface's name, IOTAMenuWizard, instead of IOTAWizard.
  TComPtr<IOTAMenuWizard> menu = Supports<IOTAMenuWizard>(static_cast<IInterface*>(wizard));
  ASSERT_TRUE(menu);
  struct {
    std::function<void()> FCall;
    const char* FParts;
  } rows[] = {
      {[&] { wizard->GetIDString(); }, "IOTAWizard - - GetIDString | Result=TrelIDENotifiers.Vaskell"},
      {[&] { wizard->GetName(); }, "IOTAWizard - - GetName | Result=TrelIDENotifiers"},
      {[&] { wizard->GetState(); }, "IOTAWizard - - GetState | Result=[wsEnabled]"},
      {[&] { menu->GetMenuText(); }, "IOTAMenuWizard - - GetMenuText | Result=IDE Notifiers"},
  };
  for (const auto& r : rows) {
    form->actClearExecute(nullptr);
    r.FCall();
    const QStringList lines = StoredMessages();
    // Fatal, because the next statement indexes the first line.
    ASSERT_EQ(lines.size(), 1) << r.FParts;
    EXPECT_EQ(PartsText(lines[0]).toStdString(), r.FParts);
  }
}

// Each pair rule's begins and end are lines the notifiers write: written one after the other,
// each begin pairs with the end.
TEST_F(MsgParts, EachPairRuleMatchesTheLinesItIsFor) {
  auto compile = Make<TTrelIDENotificationsCompileNotifier>("IOTACompileNotifier", kivCompileNotifier);
  auto insight = Make<TTrelIDENotificationsIDEInsightNotifier>("IOTAIDEInsightNotifier", kivIDEInsightNotifier);
  auto storage = Make<TTrelNotificationsProjectFileStorageNotifier>("IOTAProjectFileStorageNotifier",
                                                                    kivProjectFileStorageNotifier);
  auto debugger = Make<TTrelNotificationsDebuggerNotifier>("IOTADebufferNotifier", kivDebuggerNotifier);
  auto ide = Make<TTrelNotificationsIDENotifier>("IOTAIDENotifier", kivIDENotifier);
  auto p = Module("C:\\Src\\Project1.dproj", true);
  auto process = MakeInterfaced<THostProcess>(L("C:\\Out\\Project1.exe"));
  auto service = MakeInterfaced<THostInsightService>(3);
  // The same address goes to RequestingItems and ReleaseItems, so both lines show the same
  // Context. It is printed, never followed.
  auto* context = reinterpret_cast<IInterface*>(uintptr_t(0x1F));
  auto node = MakeInterfaced<THostXMLNode>();
  auto module = MakeInterfaced<TKoModuleNotifier>(L("IOTAModuleNotifier"), L("C:\\Src\\Unit1.pas"), kivModuleNotifier,
                                                  TComPtr<IKivModuleNotifierList>());
  auto project = MakeInterfaced<TKoProjectNotifier>(L("IOTAProjectNotifier"), L("C:\\Src (v2).old\\Project1.dproj"),
                                                    kivProjectNotifier, TComPtr<IKivModuleNotifierList>());
  bool cancel = false;
  // Makes a callback for one notification code. Code is captured by value because the returned
  // lambda runs after this parameter is gone, while ide lives until the end of the test.
  auto file = [&](TOTAFileNotification Code) {
    return [&ide, Code] {
      bool c = false;
      ide->FileNotification(Code, L("C:\\Src\\Unit1.pas"), c);
    };
  };
  // By rule, in the table's order: its begins, then its end.
  const std::vector<std::vector<std::function<void()>>> begins = {
      {[&] { ide->BeforeCompile(p.Get(), cancel); }, [&] { ide->BeforeCompile(p.Get(), false, cancel); }},
      {[&] { compile->ProjectCompileStarted(p.Get(), cmOTAMake); }},
      {[&] { compile->ProjectGroupCompileStarted(cmOTABuild); }},
      {[&] { debugger->ProcessCreated(process.Get()); }},
      {file(ofnFileOpening)},
      {[&] { insight->RequestingItems(service.Get(), context); }},
      {[&] { storage->ProjectLoaded(p.Get(), node.Get()); }},
      {[&] { module->BeforeSave(); }},
      {[&] { project->BeforeSave(); }},
  };
  // One end for each rule, in the same order as the begins, so a single index picks the rule, its
  // begins and its end. The first rule has two begins, the plain and the version 50 BeforeCompile,
  // and both must pair with the version 80 AfterCompile.
  const std::vector<std::function<void()>> ends = {
      [&] { ide->AfterCompile(p.Get(), true, false); },
      [&] { compile->ProjectCompileFinished(p.Get(), crOTASucceeded); },
      [&] { compile->ProjectGroupCompileFinished(crOTASucceeded); },
      [&] { debugger->ProcessDestroyed(process.Get()); },
      file(ofnFileOpened),
      [&] { insight->ReleaseItems(context); },
      [&] { storage->ProjectClosing(p.Get()); },
      [&] { module->AfterSave(); },
      [&] { project->AfterSave(); },
  };
  const std::vector<TLogPairRule>& rules = LogPairRules();
  // A rule added to the table fails here until this test has lines for it. The check also keeps
  // the index into the ends within range.
  ASSERT_EQ(rules.size(), ends.size());
  for (size_t r = 0; r < rules.size(); ++r) {
    // Fatal, because the loop below uses one index for both the rule's begins and the callbacks
    // given for them.
    ASSERT_EQ(rules[r].FBegins.size(), begins[r].size()) << r;
    const QString end = LineOf(ends[r]);
    EXPECT_TRUE(rules[r].FEnd.Matches(TMsgParts(end))) << end.toStdString();
    for (size_t b = 0; b < begins[r].size(); ++b) {
      const QString begin = LineOf(begins[r][b]);
      EXPECT_TRUE(rules[r].FBegins[b].Matches(TMsgParts(begin))) << begin.toStdString();
      // The two lines in a store of their own: the end pairs with the begin.
      TMsgNotificationList store;
      // Both records get the same category whichever notifier wrote them, so the pairing must come
      // from the text of the lines. The begin is stored first and with the earlier time.
      const TRecordIndex first = store.Add(1.0, begin, kivIDENotifier);
      const TRecordIndex second = store.Add(1.5, end, kivIDENotifier);
      // Each begin has a fresh store and fresh pairs. In a shared store an earlier begin could
      // already have taken the end, and a rule with two begins would not be tested begin by begin.
      TLogPairs pairs;
      pairs.Update(store);
      EXPECT_EQ(pairs.Partner(second), first) << begin.toStdString() << " / " << end.toStdString();
    }
  }
}

}  // namespace
