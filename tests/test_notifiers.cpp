// The notifiers: the module notifier list, every callback's line and answer, the attachment of
// per-file notifiers as files open and close, and the registration of the long-lived notifiers.
#include <gtest/gtest.h>

#include <QMenu>
#include <functional>

#include "TestHost.h"
#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelIDENotifiersCompileNotifications.h"
#include "TrelIDENotifiersDebuggerNotifications.h"
#include "TrelIDENotifiersEditorNotifications.h"
#include "TrelIDENotifiersFormat.h"
#include "TrelIDENotifiersIDEInsightNotifications.h"
#include "TrelIDENotifiersIDENotifications.h"
#include "TrelIDENotifiersMessageNotifications.h"
#include "TrelIDENotifiersModuleNotifications.h"
#include "TrelIDENotifiersProjectNotifications.h"
#include "TrelIDENotifiersProjectStorageNotifications.h"
#include "TrelIDENotifiersVersionControlNotififications.h"
#include "TrelIDENotifiersWizard.h"

namespace {

// Literals are read as UTF-8, so the cases below can spell a non-ASCII letter by its bytes: C3 84
// is a capital A with diaeresis.
QString L(const char* s) { return QString::fromUtf8(s); }

// ---------------------------------------------------------------------------------------------
// The `%` formatter (notifier lines and version texts)
// ---------------------------------------------------------------------------------------------

TEST(Format, PlaceholdersTakeTheValuesInOrderAndNeverReadPastThem) {
  // Values are used up from left to right. When they run out the placeholder becomes empty text:
  // "%d.%d%s for %s" with just "1" gives "1. for ". An inserted value is not scanned again, so a
  // value of "%s" stays "%s" and takes nothing from the list. Unknown letters and a lone percent
  // sign at the end are copied as they stand, and a doubled percent sign gives one.
  struct {
    const char* format;
    QStringList values;
    const char* expected;
  } cases[] = {
      {"%d.%d%s for %s", {L("1"), L("2"), L("b"), L("X")}, "1.2b for X"},
      {"%d.%d%s for %s", {L("1")}, "1. for "},
      {"%x at %p", {L("1F"), L("0000001F")}, "1F at 0000001F"},
      {"100%% %s", {L("sure")}, "100% sure"},
      {"%s and %s", {L("%s"), L("50%")}, "%s and 50%"},
      {"%q %n%", {L("unused")}, "%q %n%"},
      {"", {L("a")}, ""},
  };
  // This goes through the QString form of the formatter; the two checks after it go through the
  // form that takes a plain literal.
  for (const auto& c : cases) EXPECT_EQ(TrelFormat(L(c.format), c.values), L(c.expected)) << c.format;
  // A format in code is Latin-1, and follows the same rule.
  EXPECT_EQ(TrelFormat("%d.%d%s for %s", {L("1")}), L("1. for "));
  // The byte E9 in the format is a Latin-1 e with acute accent and would not be valid UTF-8 on its
  // own. The expected text spells the same letter for L, which decodes UTF-8. The inserted "%d"
  // must survive, and the doubled percent sign shrinks to one.
  EXPECT_EQ(TrelFormat("Caf\xE9 %s%%", {L("%d")}), L("Caf\u00E9 %d%"));
}

// ---------------------------------------------------------------------------------------------
// The module notifier list
// ---------------------------------------------------------------------------------------------

TEST(ModuleNotifierList, Operations) {
  // A = Add(a, index), R = Remove(a) must return expect, N = Rename(a, b).
  struct TStep {
    // Selects how the other fields are read: A stores a with index, R expects index back from
    // removing a, and N renames a to b and ignores index.
    char op;
    const char* a;
    const char* b;
    int32_t index;
  };
  // Remove answers the stored index, or -1 when the name is absent, and takes out one record at a
  // time, the earliest match first. A record may itself hold -1, so that answer alone does not
  // tell whether something was found. Names match without regard to ASCII letter case, but other
  // letters, slashes and leading blanks must agree exactly.
  struct {
    const char* name;
    std::vector<TStep> steps;
  } cases[] = {
      {"remove from an empty list", {{'R', "C:\\P\\Unit1.pas", nullptr, -1}}},
      {"ASCII case ignored",
       {{'A', "C:\\P\\Unit1.pas", nullptr, 3},
        {'R', "c:\\p\\unit1.PAS", nullptr, 3},
        {'R', "C:\\P\\Unit1.pas", nullptr, -1}}},
      {"same name twice: earlier first",
       {{'A', "C:\\P\\U.pas", nullptr, 3},
        {'A', "C:\\P\\U.pas", nullptr, 5},
        {'R', "C:\\P\\U.pas", nullptr, 3},
        {'R', "C:\\P\\U.pas", nullptr, 5},
        {'R', "C:\\P\\U.pas", nullptr, -1}}},
      {"a record with index -1 is deleted",
       {{'A', "A.pas", nullptr, -1},
        {'A', "B.pas", nullptr, 7},
        {'R', "A.pas", nullptr, -1},
        {'R', "B.pas", nullptr, 7},
        {'R', "A.pas", nullptr, -1}}},
      {"rename keeps index and position",
       {{'A', "C:\\Src\\Unit1.pas", nullptr, 4},
        {'A', "C:\\Src\\Main.pas", nullptr, 9},
        {'N', "c:\\src\\UNIT1.pas", "C:\\Src\\Other.pas", 0},
        {'R', "C:\\Src\\Unit1.pas", nullptr, -1},
        {'R', "C:\\Src\\Other.pas", nullptr, 4},
        {'R', "C:\\Src\\Main.pas", nullptr, 9}}},
      {"rename to a name present: the one nearer the start goes first",
       {{'A', "A.pas", nullptr, 1},
        {'A', "B.pas", nullptr, 2},
        {'N', "B.pas", "A.pas", 0},
        {'R', "A.pas", nullptr, 1},
        {'R', "A.pas", nullptr, 2}}},
      {"rename of an absent name does nothing",
       {{'A', "A.pas", nullptr, 1},
        {'N', "X.pas", "A2.pas", 0},
        {'R', "A2.pas", nullptr, -1},
        {'R', "A.pas", nullptr, 1}}},
      {"non-ASCII letters keep their case",
       {{'A', "C:\\\xC3\x84rger.pas", nullptr, 1},
        {'R', "C:\\\xC3\xA4rger.pas", nullptr, -1},
        {'R', "c:\\\xC3\x84RGER.PAS", nullptr, 1}}},
      {"no path normalisation",
       {{'A', "C:\\Src\\U.pas", nullptr, 1},
        {'R', "C:/Src/U.pas", nullptr, -1},
        {'R', " C:\\Src\\U.pas", nullptr, -1},
        {'R', "C:\\Src\\U.pas", nullptr, 1}}},
      {"a prefix is not the name",
       {{'A', "U.pas", nullptr, 1}, {'R', "U.pa", nullptr, -1}, {'R', "U.pass", nullptr, -1}}},
  };
  for (const auto& c : cases) {
    // A new list for every case, so no record carries over. The temporary lives until the end of
    // the statement, which lets the interface pointer take its own reference before the first one
    // is released.
    TComPtr<IKivModuleNotifierList> list(MakeInterfaced<TKivModuleNotifierList>().Get());
    // Counted from 1, so a failure message names the step as a reader would count it in the case.
    size_t n = 0;
    for (const TStep& s : c.steps) {
      ++n;
      if (s.op == 'A') list->Add(L(s.a), s.index);
      else if (s.op == 'N') list->Rename(L(s.a), L(s.b));
      else EXPECT_EQ(list->Remove(L(s.a)), s.index) << c.name << ", step " << n;
    }
  }
}

// The list answers for its own interface and must not pass for a notifier.
TEST(ModuleNotifierList, AnswersOnlyItsInterface) {
  TComPtr<TKivModuleNotifierList> list = MakeInterfaced<TKivModuleNotifierList>();
  // The cast goes through the named interface first, because an object built from several
  // interfaces can hold more than one IInterface base, and the direct conversion would then be
  // ambiguous.
  EXPECT_TRUE(
      Supports<IKivModuleNotifierList>(static_cast<IInterface*>(static_cast<IKivModuleNotifierList*>(list.Get()))));
  EXPECT_FALSE(Supports<IOTANotifier>(static_cast<IInterface*>(static_cast<IKivModuleNotifierList*>(list.Get()))));
  // The identifier is how the interface is asked for at run time, so it must keep this value.
  EXPECT_TRUE(IKivModuleNotifierList::IID == TGUID::Parse("{60E0D688-F529-4798-A06C-C283F800B7FE}"));
}

// ---------------------------------------------------------------------------------------------
// Callback lines: the window with capture on
// ---------------------------------------------------------------------------------------------

class Notifiers : public TLogWindowTest {
 protected:
  // With no messages the index is -1, for which value() returns an empty string instead of reading
  // out of range.
  static QString Last() { return Messages().value(Messages().size() - 1); }

  // One callback: what it does (returning its answer or var parameter as text, empty when it has
  // none), the one line it must log, with its category, and the answer.
  struct TRow {
    // The name appears only in failure messages, to tell which row went wrong.
    const char* name;
    std::function<QString()> call;
    QString line;
    QString answer;
  };
  // Runs the rows in order against notifiers the test created beforehand. State therefore carries
  // over from row to row, and some tests use that to follow a rename through several callbacks.
  void Check(const std::vector<TRow>& rows, TTrelIDENotification iCategory) {
    for (const TRow& r : rows) {
      Form()->actClearExecute(nullptr);
      // The call comes before the log is read, and its answer is kept so that line and answer are
      // checked separately.
      const QString answer = r.call();
      // The whole list is compared, so a second line from one callback fails just as a missing or
      // different one does.
      EXPECT_EQ(Messages(), QStringList{r.line}) << r.name;
      EXPECT_EQ(answer, r.answer) << r.name;
      // Record 0 exists only if something was logged. With any other count the comparison above
      // has already failed, and the category is left unread.
      if (Form()->Rows().MessageList().Count() == 1) {
        EXPECT_EQ(Form()->Rows().MessageList().NotificationType(TRecordIndex(0)), iCategory) << r.name;
      }
    }
  }
  // No host: the notifiers' questions to the services get no answer.
  TRestore<TComPtr<IInterface>> FServices{IDEServices, TComPtr<IInterface>()};
};

// Answers are compared as text, so a bool is spelled as the log spells it, True or False.
QString B(bool b) { return BoolText(b); }

// The empty middle argument leaves these notifiers without a file name, so their lines have no
// parenthesised instance.
template <class T>
TComPtr<T> Make(const char* strNotifier, TTrelIDENotification iNotification) {
  return MakeInterfaced<T>(L(strNotifier), QString(), iNotification);
}

TComPtr<THostModule> Module(const char* strFileName, bool boolProject = false) {
  return MakeInterfaced<THostModule>(nullptr, L(strFileName), boolProject);
}

// Covers the version control callbacks with real and with null arguments. Methods logged with 150
// after the interface name belong to the later interface, and the others carry no number.
TEST_F(Notifiers, VersionControl) {
  auto n = Make<TTrelIDENotificationsVersionControlNotifier>("IOTAVersionControlNotifier", kivVersionControlNotifier);
  auto p = Module("C:\\Src\\Project1.dproj", true);
  // An empty list and no list at all must read differently: the first gives "IdentList: " with
  // nothing after it, the second "IdentList: (no list)".
  const QStringList two{L("a.pas"), L("b.pas")}, none;
  auto list = MakeInterfaced<THostInterfaceList>();
  // The checkout callbacks receive this variable, and their rows append it to the answer after the
  // call, so a callback that changed the project name would fail the row.
  QString name = L("C:\\Src\\P.dproj");
  const QString vc = L("IOTAVersionControlNotifier");
  Check(
      {
          {"GetDisplayName", [&] { return n->GetDisplayName(); }, vc + L(".GetDisplayName = Trel IDE Notifier"),
           L("Trel IDE Notifier")},
          {"IsFileManaged two strings", [&] { return B(n->IsFileManaged(p.Get(), &two)); },
           vc + L(".IsFileManaged = Project: Project1.dproj, IdentList: a.pas\\nb.pas\\n"), L("False")},
          {"IsFileManaged no project, empty list", [&] { return B(n->IsFileManaged(nullptr, &none)); },
           vc + L(".IsFileManaged = Project: (no project), IdentList: "), L("False")},
          {"IsFileManaged no list", [&] { return B(n->IsFileManaged(p.Get(), nullptr)); },
           vc + L(".IsFileManaged = Project: Project1.dproj, IdentList: (no list)"), L("False")},
          {"ProjectManagerMenu",
           [&] {
             n->ProjectManagerMenu(p.Get(), &two, list.Get(), true);
             // The callback has no result, so the row answers with an empty string; the
             // std::function in TRow needs a QString from every call.
             return QString();
           },
           vc + L("150.ProjectManagerMenu = Project: Project1.dproj, IdentList: a.pas\\nb.pas\\n, "
                  "ProjectManagerMenuList: ProjectManagerMenuList, IsMultiSelect: True"),
           QString()},
          {"ProjectManagerMenu nothing",
           [&] {
             // The menu list is logged as a fixed word, so a null list gives the same text as a
             // real one, while the null project and strings get their own wording.
             n->ProjectManagerMenu(nullptr, nullptr, nullptr, false);
             return QString();
           },
           vc + L("150.ProjectManagerMenu = Project: (no project), IdentList: (no list), "
                  "ProjectManagerMenuList: ProjectManagerMenuList, IsMultiSelect: False"),
           QString()},
          {"AddNewProject", [&] { return B(n->AddNewProject(p.Get())); },
           vc + L(".AddNewProject = Project: Project1.dproj"), L("True")},
          {"AddNewProject no project", [&] { return B(n->AddNewProject(nullptr)); },
           vc + L(".AddNewProject = Project: (no project)"), L("True")},
          {"CheckoutProject", [&] { return B(n->CheckoutProject(name)) + L(" ") + name; },
           vc + L("150.CheckOutProject = ProjectName: C:\\Src\\P.dproj"), L("True C:\\Src\\P.dproj")},
          {"CheckoutProjectWithConnection",
           [&] { return B(n->CheckoutProjectWithConnection(name, L("svn://x %1"))) + L(" ") + name; },
           vc + L("150.CheckOutProjectWithConnection = ProjectName: C:\\Src\\P.dproj, Connection: svn://x %1"),
           L("True C:\\Src\\P.dproj")},
          {"GetName", [&] { return n->GetName(); }, vc + L(".GetName = TrelIDENotifier"), L("TrelIDENotifier")},
          {"GetName again", [&] { return n->GetName(); }, vc + L(".GetName = TrelIDENotifier"), L("TrelIDENotifier")},
          {"base AfterSave",
           [&] {
             // AfterSave comes from the common notifier base. Having no arguments, its line ends
             // after the method name, without an equals sign.
             n->AfterSave();
             return QString();
           },
           vc + L(".AfterSave"), QString()},
      },
      kivVersionControlNotifier);
  // The object must answer for the first interface, the later one and the plain notifier, since a
  // host may ask for any of them.
  for (const TGUID& iid : {IOTAVersionControlNotifier::IID, IOTAVersionControlNotifier150::IID, IOTANotifier::IID}) {
    void* q = nullptr;
    EXPECT_EQ(n->QueryInterface(iid, &q), S_OK);
    // A successful QueryInterface hands out a counted reference. It is given back here, or the
    // notifier would outlive the test.
    if (q) n->Release();
  }
}

TEST_F(Notifiers, Compile) {
  auto n = Make<TTrelIDENotificationsCompileNotifier>("IOTACompileNotifier", kivCompileNotifier);
  auto p = Module("C:\\Src\\Project1.dproj", true);
  const QString c = L("IOTACompileNotifier");
  Check(
      {
          {"started",
           [&] {
             n->ProjectCompileStarted(p.Get(), cmOTABuild);
             return QString();
           },
           c + L(".ProjectCompileStarted = Project: Project1.dproj, Mode: cmOTABuild"), QString()},
          {"started no project, mode 7",
           [&] {
             // A value outside the named modes must not be lost: it is logged as the type name
             // with the number in parentheses, here "TOTACompileMode(7)". The null project in the
             // same row gives "(no project)".
             n->ProjectCompileStarted(nullptr, TOTACompileMode(7));
             return QString();
           },
           c + L(".ProjectCompileStarted = Project: (no project), Mode: TOTACompileMode(7)"), QString()},
          {"finished background",
           [&] {
             n->ProjectCompileFinished(p.Get(), crOTABackground);
             return QString();
           },
           c + L(".ProjectCompileFinished = Project: Project1.dproj, Result: crOTABackground"), QString()},
          {"finished result 5",
           [&] {
             n->ProjectCompileFinished(nullptr, TOTACompileResult(5));
             return QString();
           },
           c + L(".ProjectCompileFinished = Project: (no project), Result: TOTACompileResult(5)"), QString()},
          {"finished result -1",
           [&] {
             // A negative number keeps its sign in the text, so the value must not pass through an
             // unsigned type on the way.
             n->ProjectCompileFinished(nullptr, TOTACompileResult(-1));
             return QString();
           },
           c + L(".ProjectCompileFinished = Project: (no project), Result: TOTACompileResult(-1)"), QString()},
          {"group started make unit",
           [&] {
             n->ProjectGroupCompileStarted(cmOTAMakeUnit);
             return QString();
           },
           c + L(".ProjectGroupCompileStarted = Mode: cmOTAMakeUnit"), QString()},
          {"group started make",
           [&] {
             n->ProjectGroupCompileStarted(cmOTAMake);
             return QString();
           },
           c + L(".ProjectGroupCompileStarted = Mode: cmOTAMake"), QString()},
          {"group started 4",
           [&] {
             n->ProjectGroupCompileStarted(TOTACompileMode(4));
             return QString();
           },
           c + L(".ProjectGroupCompileStarted = Mode: TOTACompileMode(4)"), QString()},
          {"group finished failed",
           [&] {
             n->ProjectGroupCompileFinished(crOTAFailed);
             return QString();
           },
           c + L(".ProjectGroupCompileFinished = Result: crOTAFailed"), QString()},
          {"group finished succeeded",
           [&] {
             n->ProjectGroupCompileFinished(crOTASucceeded);
             return QString();
           },
           c + L(".ProjectGroupCompileFinished = Result: crOTASucceeded"), QString()},
      },
      kivCompileNotifier);
}

TEST_F(Notifiers, CompileLinesAreCompleteWhateverTheName) {
  // The compile lines carry their interface name themselves, not the notifier's.
  auto n = Make<TTrelIDENotificationsCompileNotifier>("Other", kivCompileNotifier);
  Form()->actClearExecute(nullptr);
  n->ProjectGroupCompileStarted(cmOTACheck);
  // "Other" must not appear anywhere in the line. This also covers the mode cmOTACheck, which the
  // table above leaves out.
  EXPECT_EQ(Last(), L("IOTACompileNotifier.ProjectGroupCompileStarted = Mode: cmOTACheck"));
}

TEST_F(Notifiers, IDEInsight) {
  auto n = Make<TTrelIDENotificationsIDEInsightNotifier>("IOTAIDEInsightNotifier", kivIDEInsightNotifier);
  auto service = MakeInterfaced<THostInsightService>(12);
  auto context = MakeInterfaced<THostContext>();
  // The conversion to IInterface may shift the address. The expected text is therefore made from
  // this same pointer, the one handed to the callbacks, and not from the context object.
  IInterface* ctx = static_cast<IInterface*>(context.Get());
  // Upper case and no leading zeros, as the callbacks write Context. A null context consequently
  // reads "0".
  const QString hex = QString::number(quintptr(ctx), 16).toUpper();
  const QString i = L("IOTAIDEInsightNotifier");
  Check(
      {
          {"RequestingItems",
           [&] {
             n->RequestingItems(service.Get(), ctx);
             return QString();
           },
           i + L(".RequestingItems = IDEInsightService.CategoryCount: 12, Context: ") + hex, QString()},
          {"RequestingItems nothing",
           [&] {
             // A null service is not asked for its count; the line reports 0 categories.
             n->RequestingItems(nullptr, nullptr);
             return QString();
           },
           i + L(".RequestingItems = IDEInsightService.CategoryCount: 0, Context: 0"), QString()},
          {"ReleaseItems",
           [&] {
             n->ReleaseItems(ctx);
             return QString();
           },
           i + L(".ReleaseItems = Context: ") + hex, QString()},
          {"ReleaseItems nil",
           [&] {
             n->ReleaseItems(nullptr);
             return QString();
           },
           i + L(".ReleaseItems = Context: 0"), QString()},
          {"ReleaseItems small address",
           [&] {
             // A known small address pins the exact digits, "ABC", which the real object's address
             // cannot do since it differs from run to run. It is only printed, so nothing has to
             // exist there.
             n->ReleaseItems(reinterpret_cast<IInterface*>(uintptr_t(0x0ABC)));
             return QString();
           },
           i + L(".ReleaseItems = Context: ABC"), QString()},
      },
      kivIDEInsightNotifier);
}

TEST_F(Notifiers, Message) {
  auto n = Make<TTrelIDENotificationsMessageNotifier>("IOTAMessageNotifier", kivMessageNotifier);
  auto group = MakeInterfaced<THostMessageGroup>(L("C:\\Build Output"));
  // The menu is identified in the log by its object name, so the test has to set one.
  QMenu menu;
  menu.setObjectName(L("MessageViewPopup"));
  const QString m = L("IOTAMessageNotifier");
  // LineRef fills a pointer's whole width. Four digits are given separately, so this supplies the
  // remaining 12 with 8-byte pointers or 4 with 4-byte pointers.
  const QString zeros(int(sizeof(void*) * 2) - 4, QLatin1Char('0'));
  Check(
      {
          {"added",
           [&] {
             n->MessageGroupAdded(group.Get());
             return QString();
           },
           m + L(".MessageGroupAdded = Group: C:\\Build Output"), QString()},
          {"added no group",
           [&] {
             n->MessageGroupAdded(nullptr);
             return QString();
           },
           m + L(".MessageGroupAdded = Group: (no group)"), QString()},
          {"deleted",
           [&] {
             n->MessageGroupDeleted(group.Get());
             return QString();
           },
           m + L(".MessageGroupDeleted = Group: C:\\Build Output"), QString()},
          {"deleted no group",
           [&] {
             n->MessageGroupDeleted(nullptr);
             return QString();
           },
           m + L(".MessageGroupDeleted = Group: (no group)"), QString()},
          {"menu shown",
           [&] {
             n->MessageViewMenuShown(&menu, group.Get(), reinterpret_cast<const void*>(uintptr_t(0x1f3a)));
             return QString();
           },
           m + L(".MessageViewMenuShown = Menu: MessageViewPopup, MessageGroup: C:\\Build Output, LineRef: ") + zeros +
               L("1F3A"),
           QString()},
          {"menu shown nothing",
           [&] {
             // A null LineRef is still written at full width, all zeros, whereas the menu and the
             // group get words in place of a name.
             n->MessageViewMenuShown(nullptr, nullptr, nullptr);
             return QString();
           },
           m + L(".MessageViewMenuShown = Menu: (no menu), MessageGroup: (no group), LineRef: ") + zeros + L("0000"),
           QString()},
      },
      kivMessageNotifier);
  // The callback receives a live menu but must only report it; an action added there would appear
  // in the user's menu.
  EXPECT_EQ(menu.actions().size(), 0);
}

// This notifier takes a project or a project group, so a null argument is logged as "(no module)",
// not as "(no project)" like in the other notifiers.
TEST_F(Notifiers, ProjectFileStorage) {
  auto n = Make<TTrelNotificationsProjectFileStorageNotifier>("IOTAProjectFileStorageNotifier",
                                                              kivProjectFileStorageNotifier);
  auto p = Module("C:\\Src\\Project1.dproj", true);
  auto node = MakeInterfaced<THostXMLNode>();
  const QString s = L("IOTAProjectFileStorageNotifier");
  const QString name = L("TTrelNotifications.ProjectFileStorageNotifier");
  Check(
      {
          {"GetName", [&] { return n->GetName(); }, s + L(".GetName = Result: ") + name, name},
          {"GetName again", [&] { return n->GetName(); }, s + L(".GetName = Result: ") + name, name},
          {"loaded",
           [&] {
             n->ProjectLoaded(p.Get(), node.Get());
             return QString();
           },
           s + L(".ProjectLoaded = ProjectOrGroup: Project1.dproj, Node: IXMLNode"), QString()},
          {"loaded nothing",
           [&] {
             // The node's text is the fixed word IXMLNode, so it stays the same when there is no
             // node.
             n->ProjectLoaded(nullptr, nullptr);
             return QString();
           },
           s + L(".ProjectLoaded = ProjectOrGroup: (no module), Node: IXMLNode"), QString()},
          {"creating",
           [&] {
             n->CreatingProject(p.Get());
             return QString();
           },
           s + L(".CreatingProject = ProjectOrGroup: Project1.dproj"), QString()},
          {"creating nothing",
           [&] {
             n->CreatingProject(nullptr);
             return QString();
           },
           s + L(".CreatingProject = ProjectOrGroup: (no module)"), QString()},
          {"saving",
           [&] {
             n->ProjectSaving(p.Get(), node.Get());
             return QString();
           },
           s + L(".ProjectSaving = ProjectOrGroup: Project1.dproj, Node: IXMLNode"), QString()},
          {"saving nothing",
           [&] {
             n->ProjectSaving(nullptr, node.Get());
             return QString();
           },
           s + L(".ProjectSaving = ProjectOrGroup: (no module), Node: IXMLNode"), QString()},
          {"closing",
           [&] {
             n->ProjectClosing(p.Get());
             return QString();
           },
           s + L(".ProjectClosing = ProjectOrGroup: Project1.dproj"), QString()},
          {"closing nothing",
           [&] {
             n->ProjectClosing(nullptr);
             return QString();
           },
           s + L(".ProjectClosing = ProjectOrGroup: (no module)"), QString()},
          {"base Modified",
           [&] {
             // Inherited from the common base; the line still carries this notifier's interface
             // name and category.
             n->Modified();
             return QString();
           },
           s + L(".Modified"), QString()},
      },
      kivProjectFileStorageNotifier);
}

TEST_F(Notifiers, Editor) {
  auto n = Make<TTrelNotificationsEditorNotifier>("INTAEditorServicesNotifier", kivEditorNotifier);
  auto* form = new TCustomForm(L("TEditWindow"));
  form->SetCaption(L("C:\\Src\\Unit1.pas"));
  auto window = MakeInterfaced<THostEditWindow>(form);
  // A window that exists but has no form. It must be told apart from a null window: the first logs
  // "(no form).(no form)", the second "(no edit window).(no edit window)".
  auto noform = MakeInterfaced<THostEditWindow>(nullptr);
  auto view = MakeInterfaced<THostEditView>(12);
  TDockableForm dock(L("TStructureView"));
  // A dock form's caption is logged as it stands, folder included, while an edit window's caption
  // is cut to the file name.
  dock.SetCaption(L("C:\\Structure"));
  const QString e = L("INTAEditorServicesNotifier");
  const QString w = L("EditWindow: TEditWindow.Unit1.pas");
  const QString none = L("EditWindow: (no edit window).(no edit window)");
  // Shared by reference with the WindowCommand row and checked again after all rows have run.
  bool handled = true;
  Check(
      {
          {"WindowShow",
           [&] {
             n->WindowShow(window.Get(), true, false);
             return QString();
           },
           e + L(".WindowShow = ") + w + L(", Show: True, LoadedFromDesktop: False"), QString()},
          {"WindowShow no window",
           [&] {
             n->WindowShow(nullptr, false, true);
             return QString();
           },
           e + L(".WindowShow = ") + none + L(", Show: False, LoadedFromDesktop: True"), QString()},
          {"WindowNotification insert",
           [&] {
             n->WindowNotification(window.Get(), opInsert);
             return QString();
           },
           e + L(".WindowNotification = ") + w + L(", Operation: opInsert"), QString()},
          {"WindowNotification remove, no form",
           [&] {
             n->WindowNotification(noform.Get(), opRemove);
             return QString();
           },
           e + L(".WindowNotification = EditWindow: (no form).(no form), Operation: opRemove"), QString()},
          {"WindowNotification 3",
           [&] {
             // Combines a null window with an operation that has no name; the number must still
             // appear, as "TOperation(3)".
             n->WindowNotification(nullptr, TOperation(3));
             return QString();
           },
           e + L(".WindowNotification = ") + none + L(", Operation: TOperation(3)"), QString()},
          {"WindowActivated",
           [&] {
             n->WindowActivated(window.Get());
             return QString();
           },
           e + L(".WindowActiviated = ") + w, QString()},
          {"WindowActivated no window",
           [&] {
             n->WindowActivated(nullptr);
             return QString();
           },
           e + L(".WindowActiviated = ") + none, QString()},
          {"WindowCommand handled",
           [&] {
             // The parameters are logged as signed decimals, hence the -2, and Handled is logged
             // with the value it came in with.
             n->WindowCommand(window.Get(), 101, -2, handled);
             return B(handled);
           },
           e + L(".WindowCommand = ") + w + L(", Command: 101, Param: -2, Handled: True"), L("True")},
          {"WindowCommand not handled",
           [&] {
             bool h = false;
             n->WindowCommand(nullptr, 0, 0, h);
             return B(h);
           },
           e + L(".WindowCommand = ") + none + L(", Command: 0, Param: 0, Handled: False"), L("False")},
          {"EditorViewActivated",
           [&] {
             n->EditorViewActivated(window.Get(), view.Get());
             return QString();
           },
           e + L(".EditorViewActivated = ") + w + L(", EditView.TopRow: 12"), QString()},
          {"EditorViewActivated nothing",
           [&] {
             // Without a view the top row is logged as 0, and the missing window does not keep the
             // rest of the line from being written.
             n->EditorViewActivated(nullptr, nullptr);
             return QString();
           },
           e + L(".EditorViewActivated = ") + none + L(", EditView.TopRow: 0"), QString()},
          {"EditorViewModified no view",
           [&] {
             n->EditorViewModified(window.Get(), nullptr);
             return QString();
           },
           e + L(".EditorViewModified = ") + w + L(", EditView.TopRow: 0"), QString()},
          {"EditorViewModified",
           [&] {
             n->EditorViewModified(noform.Get(), view.Get());
             return QString();
           },
           e + L(".EditorViewModified = EditWindow: (no form).(no form), EditView.TopRow: 12"), QString()},
          {"DockFormVisibleChanged",
           [&] {
             n->DockFormVisibleChanged(window.Get(), &dock);
             return QString();
           },
           e + L(".DockFormVisibleChanged = ") + w + L(", DockForm: TStructureView.C:\\Structure"), QString()},
          {"DockFormVisibleChanged nothing",
           [&] {
             n->DockFormVisibleChanged(nullptr, nullptr);
             return QString();
           },
           e + L(".DockFormVisibleChanged = ") + none + L(", DockForm: (no dockform).(no dockform)"), QString()},
          {"DockFormUpdated no form",
           [&] {
             n->DockFormUpdated(noform.Get(), &dock);
             return QString();
           },
           e + L(".DockFormUpdated = EditWindow: (no form).(no form), DockForm: TStructureView.C:\\Structure"),
           QString()},
          {"DockFormRefresh",
           [&] {
             n->DockFormRefresh(window.Get(), nullptr);
             return QString();
           },
           e + L(".DockFormRefresh = ") + w + L(", DockForm: (no dockform).(no dockform)"), QString()},
          {"ViewNotification",
           [&] {
             n->ViewNotification(view.Get(), opRemove);
             return QString();
           },
           e + L(".ViewNotification = View.TopRow: 12, Operation: opRemove"), QString()},
          {"ViewNotification no view",
           [&] {
             n->ViewNotification(nullptr, opInsert);
             return QString();
           },
           e + L(".ViewNotification = View.TopRow: 0, Operation: opInsert"), QString()},
          {"ViewActivated",
           [&] {
             n->ViewActivated(view.Get());
             return QString();
           },
           e + L(".ViewActiviated = View.TopRow: 12"), QString()},
          {"ViewActivated no view",
           [&] {
             n->ViewActivated(nullptr);
             return QString();
           },
           e + L(".ViewActiviated = View.TopRow: 0"), QString()},
      },
      kivEditorNotifier);
  // No editor callback may claim a command or alter the flag, since a changed value would
  // influence how the host goes on with it.
  EXPECT_TRUE(handled);
}

TEST_F(Notifiers, Debugger) {
  auto n = Make<TTrelNotificationsDebuggerNotifier>("IOTADebufferNotifier", kivDebuggerNotifier);
  auto process = MakeInterfaced<THostProcess>(L("C:\\Out\\Project1.exe"));
  auto bp = MakeInterfaced<THostBreakpoint>(L("C:\\Src\\Unit1.pas"), 42);
  auto p = Module("C:\\Src\\Project1.dproj", true);
  const QString d = L("IOTADebufferNotifier");
  // Turns a callback without a result into the QString function a row needs. The function is
  // copied into the returned lambda because the parameter is gone by the time the row runs; the
  // objects it refers to live until the end of the test.
  auto call = [](std::function<void()> f) {
    return [f] {
      f();
      return QString();
    };
  };
  // The number in the line depends on the method, not on the object: process callbacks log 90,
  // DebuggerOptionsChanged logs 100, breakpoint callbacks log none. ProcessMemoryChanged exists
  // twice, logged as 90 without an argument and as 110 with one. A null breakpoint gives "(no
  // breakpoint) @ 0", and BeforeProgramLaunch answers True even without a project.
  Check(
      {
          {"ProcessCreated", call([&] { n->ProcessCreated(process.Get()); }),
           d + L("90.ProcessCreated = Process: Project1.exe"), QString()},
          {"ProcessCreated nil", call([&] { n->ProcessCreated(nullptr); }),
           d + L("90.ProcessCreated = Process: (no process)"), QString()},
          {"ProcessDestroyed", call([&] { n->ProcessDestroyed(process.Get()); }),
           d + L("90.ProcessDestroyed = Process: Project1.exe"), QString()},
          {"ProcessDestroyed nil", call([&] { n->ProcessDestroyed(nullptr); }),
           d + L("90.ProcessDestroyed = Process: (no process)"), QString()},
          {"BreakpointAdded", call([&] { n->BreakpointAdded(bp.Get()); }),
           d + L(".BreakpointAdded = Breakpoint: Unit1.pas @ 42"), QString()},
          {"BreakpointAdded nil", call([&] { n->BreakpointAdded(nullptr); }),
           d + L(".BreakpointAdded = Breakpoint: (no breakpoint) @ 0"), QString()},
          {"BreakpointDeleted", call([&] { n->BreakpointDeleted(bp.Get()); }),
           d + L(".BreakpointDeleted = Breakpoint: Unit1.pas @ 42"), QString()},
          {"BreakpointDeleted nil", call([&] { n->BreakpointDeleted(nullptr); }),
           d + L(".BreakpointDeleted = Breakpoint: (no breakpoint) @ 0"), QString()},
          {"BreakpointChanged", call([&] { n->BreakpointChanged(bp.Get()); }),
           d + L(".BreakpointChanged = Breakpoint: Unit1.pas @ 42"), QString()},
          {"BreakpointChanged nil", call([&] { n->BreakpointChanged(nullptr); }),
           d + L(".BreakpointChanged = Breakpoint: (no breakpoint) @ 0"), QString()},
          {"CurrentProcessChanged", call([&] { n->CurrentProcessChanged(process.Get()); }),
           d + L("90.CurrentProcessChanged = Process: Project1.exe"), QString()},
          {"CurrentProcessChanged nil", call([&] { n->CurrentProcessChanged(nullptr); }),
           d + L("90.CurrentProcessChanged = Process: (no process)"), QString()},
          {"ProcessStateChanged", call([&] { n->ProcessStateChanged(process.Get()); }),
           d + L("90.ProcessStateChanged = Process: Project1.exe"), QString()},
          {"ProcessStateChanged nil", call([&] { n->ProcessStateChanged(nullptr); }),
           d + L("90.ProcessStateChanged = Process: (no process)"), QString()},
          {"BeforeProgramLaunch", [&] { return B(n->BeforeProgramLaunch(p.Get())); },
           d + L("90.BeforeProgramLaunch = Project: Project1.dproj, Result: True"), L("True")},
          {"BeforeProgramLaunch nil", [&] { return B(n->BeforeProgramLaunch(nullptr)); },
           d + L("90.BeforeProgramLaunch = Project: (no project), Result: True"), L("True")},
          {"ProcessMemoryChanged", call([&] { n->ProcessMemoryChanged(); }), d + L("90.ProcessMemoryChanged"),
           QString()},
          {"DebuggerOptionsChanged", call([&] { n->DebuggerOptionsChanged(); }), d + L("100.DebuggerOptionsChanged"),
           QString()},
          {"ProcessMemoryChanged True", call([&] { n->ProcessMemoryChanged(true); }),
           d + L("110.ProcessMemoryChanged = EIPChanged: True"), QString()},
          {"ProcessMemoryChanged False", call([&] { n->ProcessMemoryChanged(false); }),
           d + L("110.ProcessMemoryChanged = EIPChanged: False"), QString()},
      },
      kivDebuggerNotifier);
}

// ---------------------------------------------------------------------------------------------
// Module and project notifiers
// ---------------------------------------------------------------------------------------------

TEST_F(Notifiers, ModuleNotifier) {
  // The test and the notifier share this one list, so the test can see afterwards what the
  // notifier's renames did to the records.
  TComPtr<IKivModuleNotifierList> list(MakeInterfaced<TKivModuleNotifierList>().Get());
  list->Add(L("C:\\Src\\Unit1.pas"), 6);
  auto n = MakeInterfaced<TKoModuleNotifier>(L("IOTAModuleNotifier"), L("C:\\Src\\Unit1.pas"), kivModuleNotifier, list);
  const QString m = L("IOTAModuleNotifier");
  // The rows form one sequence in which the notifier's own name goes from Unit1.pas to Main.pas,
  // Third.pas and Four.pas. Each line is written with the name held before the call, so the change
  // shows from the next row on. Moving a row would change the instance the others expect.
  Check(
      {
          {"CheckOverwrite", [&] { return B(n->CheckOverwrite()); }, m + L("(Unit1.pas).CheckOverwrite = Result: True"),
           L("True")},
          {"AllowSave", [&] { return B(n->AllowSave()); }, m + L("80(Unit1.pas).AllowSave = Result: True"), L("True")},
          {"GetOverwriteFileNameCount", [&] { return QString::number(n->GetOverwriteFileNameCount()); },
           m + L("(Unit1.pas).GetOverwriteFileNameCount = Result: 0"), L("0")},
          {"GetOverwriteFileName", [&] { return L("[") + n->GetOverwriteFileName(2) + L("]"); },
           m + L("(Unit1.pas).GetOverwriteFileName = Index: 2, Result: ''"), L("[]")},
          {"SetSaveFileName keeps the name",
           [&] {
             // The save name is only logged. The notifier keeps its file name, because the copy
             // being written is not a rename of the module.
             n->SetSaveFileName(L("C:\\Bak\\Copy.pas"));
             return n->FileName();
           },
           m + L("80(Unit1.pas).SetSaveFileName = FileName: Copy.pas"), L("C:\\Src\\Unit1.pas")},
          {"BeforeRename changes nothing",
           [&] {
             n->BeforeRename(L("C:\\Src\\Unit1.pas"), L("C:\\Src\\Main.pas"));
             return n->FileName();
           },
           m + L("90(Unit1.pas).BeforeRename = OldFileName: Unit1.pas, NewFileName: Main.pas"),
           L("C:\\Src\\Unit1.pas")},
          {"AfterRename logs the old name, then takes the new",
           [&] {
             // The old name is given in another letter case and must still find the record in the
             // list, which then holds Main.pas with its index 6 unchanged.
             n->AfterRename(L("c:\\src\\UNIT1.pas"), L("C:\\Src\\Main.pas"));
             return n->FileName();
           },
           m + L("90(Unit1.pas).AfterRename = OldFileName: UNIT1.pas, NewFileName: Main.pas"), L("C:\\Src\\Main.pas")},
          {"later lines show the new name",
           [&] {
             n->Modified();
             return QString();
           },
           m + L("(Main.pas).Modified"), QString()},
          {"AfterRename of a name not in the list",
           [&] {
             // No record is called X.pas, so the list stays as it was, yet the notifier still
             // takes the new name for itself.
             n->AfterRename(L("C:\\X.pas"), L("C:\\Src\\Third.pas"));
             return n->FileName();
           },
           m + L("90(Main.pas).AfterRename = OldFileName: X.pas, NewFileName: Third.pas"), L("C:\\Src\\Third.pas")},
          {"ModuleRenamed changes the name only",
           [&] {
             n->ModuleRenamed(L("D:\\Four.pas"));
             return n->FileName();
           },
           m + L("80(Third.pas).ModuleRenamed = NewName: Four.pas"), L("D:\\Four.pas")},
          {"base AfterSave",
           [&] {
             n->AfterSave();
             return QString();
           },
           m + L("(Four.pas).AfterSave"), QString()},
      },
      kivModuleNotifier);
  // These two checks show what happened to the record: it left its old name at the first
  // AfterRename and stayed under Main.pas. The later renames to Third.pas and Four.pas did not
  // touch it, since neither named Main.pas as the old file in a call that updates the list.
  EXPECT_EQ(list->Remove(L("C:\\Src\\Unit1.pas")), -1);
  EXPECT_EQ(list->Remove(L("C:\\Src\\Main.pas")), 6);
  // The notifier keeps the list alive; without a list a rename only changes the name.
  auto alone = MakeInterfaced<TKoModuleNotifier>(L("IOTAModuleNotifier"), L("A.pas"), kivModuleNotifier,
                                                 TComPtr<IKivModuleNotifierList>());
  alone->AfterRename(L("A.pas"), L("B.pas"));
  EXPECT_EQ(alone->FileName(), L("B.pas"));
  // A plain module notifier must not answer for the project interface, or a host could send it
  // project callbacks.
  EXPECT_FALSE(Supports<IOTAProjectNotifier>(static_cast<IInterface*>(static_cast<IOTANotifier*>(n.Get()))));
}

TEST_F(Notifiers, ProjectNotifier) {
  TComPtr<IKivModuleNotifierList> list(MakeInterfaced<TKivModuleNotifierList>().Get());
  // Two records with different indexes, so the checks at the end can tell whose name a rename
  // changed.
  list->Add(L("C:\\Src\\Project1.dproj"), 2);
  list->Add(L("C:\\Src\\Unit2.pas"), 3);
  auto n = MakeInterfaced<TKoProjectNotifier>(L("IOTAProjectNotifier"), L("C:\\Src\\Project1.dproj"),
                                              kivProjectNotifier, list);
  const QString p = L("IOTAProjectNotifier");
  // The project's own callbacks show the full path in parentheses, while those shared with module
  // notifiers show the file name alone. The rows run as one sequence, because the renames change
  // the name that later lines carry.
  Check(
      {
          {"CheckOverwrite", [&] { return B(n->CheckOverwrite()); },
           p + L("(Project1.dproj).CheckOverwrite = Result: True"), L("True")},
          {"AllowSave", [&] { return B(n->AllowSave()); }, p + L("80(Project1.dproj).AllowSave = Result: True"),
           L("True")},
          {"ModuleAdded",
           [&] {
             n->ModuleAdded(L("C:\\Src\\Unit2.pas"));
             return QString();
           },
           p + L("(C:\\Src\\Project1.dproj).ModuleAdded = AFileName: Unit2.pas"), QString()},
          {"ModuleRemoved",
           [&] {
             n->ModuleRemoved(L("C:\\Src\\Unit3.pas"));
             return QString();
           },
           p + L("(C:\\Src\\Project1.dproj).ModuleRemoved = AFileName: Unit3.pas"), QString()},
          {"ModuleRenamed of a unit",
           [&] {
             // The two-name rename updates the matching record, that of Unit2.pas with index 3,
             // and the notifier also takes the new name as its own, which the next row reads back
             // from the line.
             n->ModuleRenamed(L("C:\\Src\\Unit2.pas"), L("C:\\Src\\Unit9.pas"));
             return n->FileName();
           },
           p + L("(C:\\Src\\Project1.dproj).ModuleRenamed = AOldFileName: Unit2.pas, ANewFileName: Unit9.pas"),
           L("C:\\Src\\Unit9.pas")},
          {"later lines show that name",
           [&] {
             n->ModuleAdded(L("X.pas"));
             return QString();
           },
           p + L("(C:\\Src\\Unit9.pas).ModuleAdded = AFileName: X.pas"), QString()},
          {"the one-name rename",
           [&] {
             // The one-name form is logged as version 80 and changes the notifier's name without
             // touching the list, so the record of Unit9.pas is still found below.
             n->ModuleRenamed(L("C:\\Src\\P2.dproj"));
             return n->FileName();
           },
           p + L("80(Unit9.pas).ModuleRenamed = NewName: P2.dproj"), L("C:\\Src\\P2.dproj")},
      },
      kivProjectNotifier);
  EXPECT_EQ(list->Remove(L("C:\\Src\\Project1.dproj")), 2);  // never renamed
  EXPECT_EQ(list->Remove(L("C:\\Src\\Unit9.pas")), 3);
  // QueryInterface is called on one definite IInterface base, reached by way of IOTANotifier,
  // since the object implements several interfaces.
  IInterface* i = static_cast<IInterface*>(static_cast<IOTANotifier*>(n.Get()));
  for (const TGUID& iid : {IOTAProjectNotifier::IID, IOTAModuleNotifier::IID, IOTAModuleNotifier80::IID,
                           IOTAModuleNotifier90::IID, IOTANotifier::IID}) {
    void* q = nullptr;
    EXPECT_EQ(i->QueryInterface(iid, &q), S_OK);
    // Gives back the reference taken by the successful query.
    if (q) i->Release();
  }
}

// ---------------------------------------------------------------------------------------------
// The IDE notifier
// ---------------------------------------------------------------------------------------------

TEST_F(Notifiers, IDENotifierLines) {
  auto n = Make<TTrelNotificationsIDENotifier>("IOTAIDENotifier", kivIDENotifier);
  auto p = Module("C:\\Src\\Project1.dproj", true);
  const QString d = L("IOTAIDENotifier");
  std::vector<TRow> rows;
  // The position in this array is the numeric code, 0 to 9, so the order of the names is part of
  // the check.
  const char* codes[] = {"ofnFileOpening",         "ofnFileOpened",         "ofnFileClosing",
                         "ofnDefaultDesktopLoad",  "ofnDefaultDesktopSave", "ofnProjectDesktopLoad",
                         "ofnProjectDesktopSave",  "ofnPackageInstalled",   "ofnPackageUninstalled",
                         "ofnActiveProjectChanged"};
  // Without module services nothing is attached, whatever the code.
  for (int code = 0; code < 10; ++code)
    rows.push_back(
        {codes[code],
         [&n, code] {
           // Each row has its own Cancel variable, and code is captured by value: the loop has
           // moved on by the time the row runs.
           bool c = false;
           n->FileNotification(TOTAFileNotification(code), L("C:\\Src\\Unit1.pas"), c);
           return B(c);
         },
         d + L(".FileNotification = NotifyCode: ") + L(codes[code]) + L(", FileName: Unit1.pas, Cancel: False"),
         L("False")});
  // A code beyond the named ones is logged by number. The file name here has a drive letter but no
  // backslash, and it must still be cut after the colon, to "Unit1.pas". Cancel goes in as true
  // and must come back so.
  rows.push_back({"code 12",
                  [&] {
                    bool c = true;
                    n->FileNotification(TOTAFileNotification(12), L("D:Unit1.pas"), c);
                    return B(c);
                  },
                  d + L(".FileNotification = NotifyCode: TOTAFileNotification(12), FileName: Unit1.pas, Cancel: True"),
                  L("True")});
  rows.push_back({"BeforeCompile",
                  [&] {
                    bool c = true;
                    n->BeforeCompile(p.Get(), c);
                    return B(c);
                  },
                  d + L(".BeforeCompile = Project: Project1.dproj, Cancel: True"), L("True")});
  rows.push_back({"BeforeCompile no project",
                  [&] {
                    bool c = false;
                    n->BeforeCompile(nullptr, c);
                    return B(c);
                  },
                  d + L(".BeforeCompile = Project: (no project), Cancel: False"), L("False")});
  rows.push_back({"AfterCompile",
                  [&] {
                    n->AfterCompile(true);
                    return QString();
                  },
                  d + L(".AfterCompile = Succeeded: True"), QString()});
  // The overloads are told apart by their arguments. Adding the IsCodeInsight flag makes the line
  // a version 50 one, and for AfterCompile a project in front of both flags makes it version 80.
  rows.push_back({"BeforeCompile 50",
                  [&] {
                    bool c = true;
                    n->BeforeCompile(nullptr, true, c);
                    return B(c);
                  },
                  d + L("50.BeforeCompile = Project: (no project), IsCodeInsight: True, Cancel: True"), L("True")});
  rows.push_back({"AfterCompile 50",
                  [&] {
                    n->AfterCompile(false, true);
                    return QString();
                  },
                  d + L("50.AfterCompile = Succeeded: False, IsCodeInsight: True"), QString()});
  rows.push_back({"AfterCompile 80",
                  [&] {
                    n->AfterCompile(p.Get(), true, false);
                    return QString();
                  },
                  d + L("80.AfterCompile = Project: Project1.dproj, Succeeded: True, IsCodeInsight: False"),
                  QString()});
  rows.push_back({"AfterCompile 80 no project",
                  [&] {
                    n->AfterCompile(nullptr, false, false);
                    return QString();
                  },
                  d + L("80.AfterCompile = Project: (no project), Succeeded: False, IsCodeInsight: False"), QString()});
  // Run after all the rows have been collected; their lambdas refer to the notifier and project
  // above, which are still alive here.
  Check(rows, kivIDENotifier);
}

// The plug-in code linked into this program, hosted by the host, its window capturing.
class Hosted : public THostedTest {
 protected:
  void SetUp() override { FHost.SetLinkedEntryPoint(&INITWIZARD0001); }
  // Loads the plug-in and makes sure its window is capturing, since the tests read their lines
  // from that window. Lines written before capture is switched on may be absent, so the tests
  // count from a point after Load.
  bool Load() {
    if (!FHost.Load()) return false;
    auto* form = TfrmDockableIDENotifications::Instance();
    if (form && !form->Log().Capture()) form->actCaptureExecute(nullptr);
    return true;
  }
  static QStringList Messages() { return StoredMessages(); }
  // The plug-in's IDE notifier, taken from the host's own list as the first one registered there.
  // The pointer is empty when nothing is registered, for instance before a load.
  TComPtr<IOTAIDENotifier> Ide() {
    auto all = FHost.NotifierList(TServiceId::ide).Notifiers();
    return all.empty() ? TComPtr<IOTAIDENotifier>() : Supports<IOTAIDENotifier>(all.front());
  }
  // The implementing object behind the interface, needed to look at its record lists. The result
  // is a bare pointer: the temporary reference ends with the call, and the object lives on because
  // the host's list still holds it. Do not keep it across an unload.
  TTrelNotificationsIDENotifier* IdeObject() { return dynamic_cast<TTrelNotificationsIDENotifier*>(Ide().Get()); }
  // Sends one file notification the way the host would. It also checks each time that the notifier
  // leaves Cancel as it was, so logging never stops the host from opening or closing a file. A
  // load must have succeeded, since Ide() is used without a test.
  void Notify(TOTAFileNotification code, const char* file, bool boolCancel = false) {
    bool cancel = boolCancel;
    Ide()->FileNotification(code, L(file), cancel);
    EXPECT_EQ(cancel, boolCancel);
  }
  // Answers 0 both for a module without notifiers and for a file the host has no module for. Tests
  // that expect 0 therefore add the module first, so the number means that nothing was attached.
  size_t Attached(const char* file) {
    THostModule* m = FHost.FindModule(L(file));
    return m ? m->Notifiers().Count() : 0;
  }
  size_t Records(const TComPtr<TKivModuleNotifierList>& l) { return l->Records().size(); }
  // Sums the notifiers over all the services; 0 after an unload or a failed load shows that
  // nothing was left behind.
  size_t HeldByServices() {
    size_t n = 0;
    for (int i = 0; i < iNotifierServiceCount; ++i) n += FHost.NotifierList(TServiceId(i)).Count();
    return n;
  }
};

TEST_F(Hosted, OpenAndCloseAttachAndDetach) {
  ASSERT_TRUE(Load());
  FHost.AddModule(L("C:\\Src\\Unit1.pas"), false);
  FHost.AddModule(L("C:\\Src\\Project1.dproj"), true);
  // Loading has already written lines, so the comparison starts from the count at this point.
  const int before = int(Messages().size());
  Notify(ofnFileOpened, "C:\\Src\\Unit1.pas");
  Notify(ofnFileOpened, "C:\\Src\\Project1.dproj");
  // The file notification is logged before the notifier it causes is built. The unit gets a module
  // notifier and the project a project notifier, seen in the interface names of the
  // AfterConstruction lines.
  EXPECT_EQ(
      Messages().mid(before),
      (QStringList{
          L("IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: Unit1.pas, Cancel: False"),
          L("IOTAModuleNotifier(Unit1.pas).AfterConstruction"),
          L("IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: Project1.dproj, Cancel: False"),
          L("IOTAProjectNotifier(Project1.dproj).AfterConstruction")}));
  EXPECT_EQ(Attached("C:\\Src\\Unit1.pas"), 1u);
  EXPECT_EQ(Attached("C:\\Src\\Project1.dproj"), 1u);
  ASSERT_NE(IdeObject(), nullptr);
  // Units and projects are recorded in two separate lists, so each must hold exactly one record
  // here.
  EXPECT_EQ(Records(IdeObject()->ModuleNotifiers()), 1u);
  EXPECT_EQ(Records(IdeObject()->ProjectNotifiers()), 1u);
  EXPECT_EQ(IdeObject()->ModuleNotifiers()->Records()[0].FFileName, L("C:\\Src\\Unit1.pas"));
  // The project answers the project notifier interface; the unit does not.
  EXPECT_TRUE(
      Supports<IOTAProjectNotifier>(FHost.FindModule(L("C:\\Src\\Project1.dproj"))->Notifiers().Notifiers()[0]));
  EXPECT_FALSE(Supports<IOTAProjectNotifier>(FHost.FindModule(L("C:\\Src\\Unit1.pas"))->Notifiers().Notifiers()[0]));

  // Closed under other letter case: found, detached, destroyed.
  Notify(ofnFileClosing, "c:\\src\\UNIT1.PAS");
  // Detaching gives up the host's reference. As it was the last one, the notifier is destroyed at
  // once, and its BeforeDestruction is the last line logged.
  EXPECT_EQ(Attached("C:\\Src\\Unit1.pas"), 0u);
  EXPECT_EQ(Messages().last(), L("IOTAModuleNotifier(Unit1.pas).BeforeDestruction"));
  Notify(ofnFileClosing, "C:\\Src\\Project1.dproj");
  EXPECT_EQ(Attached("C:\\Src\\Project1.dproj"), 0u);
  EXPECT_EQ(Records(IdeObject()->ModuleNotifiers()) + Records(IdeObject()->ProjectNotifiers()), 0u);
  // A close without record, a close of a file the host has no module for.
  Notify(ofnFileClosing, "C:\\Src\\Unit1.pas");
  // Neither close has a record to match, and both must pass without trouble; the check inside
  // Notify still applies to them.
  Notify(ofnFileClosing, "C:\\Nowhere.pas");
}

TEST_F(Hosted, CasesThatAttachNothing) {
  ASSERT_TRUE(Load());
  FHost.AddModule(L("C:\\Src\\Unit1.pas"), false);
  Notify(ofnFileOpened, "C:\\Src\\Unit1.pas", true);  // cancelled
  Notify(ofnFileOpened, "C:\\Src\\Other.pas");        // no module
  // These are the codes other than 1, opened, and 2, closing, together with 12, which has no name.
  // Those two are the ones that attach and detach.
  for (int code : {0, 3, 4, 5, 6, 7, 8, 9, 12}) Notify(TOTAFileNotification(code), "C:\\Src\\Unit1.pas");
  // The module for Unit1.pas does exist in the host, so 0 means that nothing was attached to it,
  // not that it was not found.
  EXPECT_EQ(Attached("C:\\Src\\Unit1.pas"), 0u);
  EXPECT_EQ(Records(IdeObject()->ModuleNotifiers()), 0u);
  // A close with Cancel True detaches nothing.
  Notify(ofnFileOpened, "C:\\Src\\Unit1.pas");
  // A cancelled close leaves the file open, so its notifier and its record must both stay.
  Notify(ofnFileClosing, "C:\\Src\\Unit1.pas", true);
  EXPECT_EQ(Attached("C:\\Src\\Unit1.pas"), 1u);
  EXPECT_EQ(Records(IdeObject()->ModuleNotifiers()), 1u);
}

TEST_F(Hosted, WithoutModuleServicesNothingIsAttached) {
  // Set before the load, because what the host offers is fixed for a plug-in when it loads.
  FHost.SetOffered(TServiceId::modules, false);
  ASSERT_TRUE(Load());
  FHost.AddModule(L("C:\\Src\\Unit1.pas"), false);
  Notify(ofnFileOpened, "C:\\Src\\Unit1.pas");
  EXPECT_EQ(Attached("C:\\Src\\Unit1.pas"), 0u);
  // The notification is still logged, and as the last line, so no per-file notifier was even
  // constructed after it.
  EXPECT_EQ(Messages().last(),
            L("IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: Unit1.pas, Cancel: False"));
}

TEST_F(Hosted, OpenedTwiceOneCloseDetachesTheEarlier) {
  ASSERT_TRUE(Load());
  FHost.AddModule(L("C:\\Src\\Unit1.pas"), false);
  Notify(ofnFileOpened, "C:\\Src\\Unit1.pas");
  Notify(ofnFileOpened, "C:\\Src\\Unit1.pas");
  THostModule* m = FHost.FindModule(L("C:\\Src\\Unit1.pas"));
  // Fatal, because the second entry is read next.
  ASSERT_EQ(m->Notifiers().Count(), 2u);
  // A counted reference keeps the second notifier alive, so comparing pointers after the close is
  // meaningful whichever of the two was removed.
  const TComPtr<IInterface> second = m->Notifiers().Notifiers()[1];
  Notify(ofnFileClosing, "C:\\Src\\Unit1.pas");
  ASSERT_EQ(m->Notifiers().Count(), 1u);
  // The list finds the earlier record first, so the first attachment goes and the second remains,
  // with its own record still in the list.
  EXPECT_EQ(m->Notifiers().Notifiers()[0], second);
  EXPECT_EQ(IdeObject()->ModuleNotifiers()->Records().size(), 1u);
}

TEST_F(Hosted, RefusedAttachmentIsRecordedAndNotDetached) {
  ASSERT_TRUE(Load());
  FHost.AddModule(L("C:\\Src\\Unit1.pas"), false);
  // Makes the host refuse the next attachment by answering index -1.
  FHost.SetNextModuleIndex(-1);
  Notify(ofnFileOpened, "C:\\Src\\Unit1.pas");
  // The host kept nothing: the notifier came and went at once.
  EXPECT_EQ(Attached("C:\\Src\\Unit1.pas"), 0u);
  EXPECT_EQ(Messages().last(), L("IOTAModuleNotifier(Unit1.pas).BeforeDestruction"));
  // The record is kept with -1 although nothing is attached, so the coming close finds an entry
  // and can clear it away.
  ASSERT_EQ(IdeObject()->ModuleNotifiers()->Records().size(), 1u);
  EXPECT_EQ(IdeObject()->ModuleNotifiers()->Records()[0].FNotifierIndex, -1);
  // With an index of -1 there is nothing to detach. The close must simply drop the record, which
  // shows in the number of records, as Remove answers -1 in either case.
  Notify(ofnFileClosing, "C:\\Src\\Unit1.pas");
  EXPECT_EQ(IdeObject()->ModuleNotifiers()->Records().size(), 0u);
}

TEST_F(Hosted, RenamedFileClosesUnderItsNewName) {
  ASSERT_TRUE(Load());
  TComPtr<THostModule> m = FHost.AddModule(L("C:\\Src\\Unit1.pas"), false);
  Notify(ofnFileOpened, "C:\\Src\\Unit1.pas");
  auto n = Supports<IOTAModuleNotifier90>(m->Notifiers().Notifiers()[0]);
  // The three steps follow what a host does in a rename: announce it, change the module's name,
  // then report it. The last one moves the record to Main.pas, which is how the close can find it.
  n->BeforeRename(L("C:\\Src\\Unit1.pas"), L("C:\\Src\\Main.pas"));
  m->SetFileName(L("C:\\Src\\Main.pas"));
  n->AfterRename(L("C:\\Src\\Unit1.pas"), L("C:\\Src\\Main.pas"));
  // The test's own reference has to go first. While it is held, detaching would not destroy the
  // notifier, and the BeforeDestruction line expected below would not be written.
  n.Reset();
  Notify(ofnFileClosing, "C:\\Src\\Main.pas");
  EXPECT_EQ(m->Notifiers().Count(), 0u);
  EXPECT_EQ(Messages().last(), L("IOTAModuleNotifier(Main.pas).BeforeDestruction"));
}

// ---------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------

// The services the plug-in is given, wrapped so that every add and remove of a notifier is
// written to a journal, each remove followed by the lines the log window recorded meanwhile.
std::vector<std::string>* GJournal = nullptr;
// The host's real services, behind the wrapper. It is a bare pointer that owns nothing, set anew
// at each call of the entry point.
IInterface* GInner = nullptr;

// The window that GSeen counts for. Every load makes a new window with an empty log, so the count
// must start again when the window changes.
TfrmDockableIDENotifications* GSeenForm = nullptr;
// How many of that window's messages are already in the journal.
qsizetype GSeen = 0;

// Copies the messages not seen yet into the journal, which puts the log lines in order with the
// add and remove entries. Without a window, as before a load or after a failed one, it does
// nothing.
void JournalNewLines() {
  auto* form = TfrmDockableIDENotifications::Instance();
  if (!form) return;
  if (form != GSeenForm) GSeenForm = form, GSeen = 0;
  for (; GSeen < form->Rows().MessageList().Count(); ++GSeen)
    GJournal->push_back(form->Rows().MessageList().Message(TRecordIndex(GSeen)).toString().toStdString());
}

// Stands between the plug-in and one notifier service, passing every call on to the real one and
// noting it in the journal.
template <class TService, class TNotifier>
class TJournalService : public TImplements<TInterfacedObject, TService> {
 public:
  TJournalService(std::string strName, TComPtr<TService> Inner) : FName(std::move(strName)), FInner(std::move(Inner)) {}
  int32_t AddNotifier(TNotifier* Notifier) override {
    // The real service is called first, because the index it gives is part of the entry. That same
    // index goes back to the plug-in, -1 included.
    const int32_t index = FInner->AddNotifier(Notifier);
    GJournal->push_back(FName + " add " + std::to_string(index));
    return index;
  }
  void RemoveNotifier(int32_t Index) override {
    // Collects what was logged before the removal, so those lines stand ahead of the remove entry.
    // The second call, after the real removal, gathers the lines written while the notifier was
    // being destroyed.
    JournalNewLines();
    GJournal->push_back(FName + " remove " + std::to_string(Index));
    FInner->RemoveNotifier(Index);
    JournalNewLines();
  }
  std::string FName;
  // A counted reference, so the real service stays usable for as long as the plug-in holds the
  // wrapper.
  TComPtr<TService> FInner;
};

// The services object handed to the plug-in. It gives out wrapped notifier services and passes
// other requests straight on to the host.
class TJournalServices : public TInterfacedObject {
 public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    bool wrapped = false;
    ForEachNotifierService([&](const auto& row, size_t i) {
      using TRow = std::decay_t<decltype(row)>;
      // Once a row has matched, the short circuit keeps the remaining rows from being tried, so
      // one query makes at most one wrapper.
      wrapped = wrapped || Wrap<typename TRow::TService, typename TRow::TNotifier>(TServiceId(i), iid, obj);
    });
    // A notifier service the host does not offer counts as handled but leaves a null pointer, and
    // the plug-in gets the same refusal as from the bare host.
    if (wrapped) return *obj ? S_OK : E_NOINTERFACE;
    // The wrapper answers for IInterface itself. Passing this on would give the plug-in the host's
    // own object, and services obtained through that would bypass the journal.
    if (iid == IInterface::IID) return TInterfacedObject::QueryInterface(iid, obj);
    return GInner->QueryInterface(iid, obj);
  }

 private:
  // Returns whether the interface asked for is this service's, not whether it was found: true with
  // a null result means that the host lacks it. Each query makes a new wrapper, but all of them
  // share the real service, so an index given through one is valid through another.
  template <class TService, class TNotifier>
  bool Wrap(TServiceId Id, const TGUID& iid, void** obj) {
    if (!(iid == TService::IID)) return false;
    *obj = nullptr;
    if (TComPtr<TService> inner = Supports<TService>(GInner)) {
      auto wrapper = MakeInterfaced<TJournalService<TService, TNotifier>>(ServiceName(Id).toStdString(), inner);
      *obj = static_cast<TService*>(wrapper.Get());
      // This reference is for the caller. The local pointer releases its own when the block ends,
      // which would otherwise destroy the wrapper just handed out.
      wrapper->AddRef();
    }
    return true;
  }
};

// Has the form of the plug-in's entry point, so the host can call it in its place; it slips in the
// journal and then runs the real one.
bool JournalEntryPoint(IInterface* Services, TWizardRegisterProc RegisterProc, void* Reserved) {
  GInner = Services;
  TComPtr<TJournalServices> journal = MakeInterfaced<TJournalServices>();
  // A null Services is passed on as null instead of as a wrapper, so the plug-in sees the same as
  // it would from the host.
  return INITWIZARD0001(Services ? static_cast<IInterface*>(journal.Get()) : nullptr, RegisterProc, Reserved);
}

class Registration : public Hosted {
 protected:
  void SetUp() override {
    // Set before the host can load anything, since the wrappers write through this pointer without
    // testing it.
    GJournal = &FJournal;
    // Forgets the window of the previous test, so its count cannot be applied to this test's
    // window.
    GSeenForm = nullptr;
    FHost.SetLinkedEntryPoint(&JournalEntryPoint);
  }
  // The base goes first: cleaning up may still unload the plug-in, and the removals are then
  // written to the journal. The pointer is cleared only after that, before the journal itself is
  // destroyed.
  void TearDown() override {
    Hosted::TearDown();
    GJournal = nullptr;
  }
  std::vector<std::string> FJournal;
};

TEST_F(Registration, TableOrderInAndOut) {
  // Three different answers make mix-ups visible: 0 is a valid index that must not be taken for
  // none, -1 means nothing was registered, and 41 must come back unchanged in the removal.
  FHost.NotifierList(TServiceId::compile).SetNextIndex(0);
  FHost.NotifierList(TServiceId::message).SetNextIndex(-1);
  FHost.NotifierList(TServiceId::editor).SetNextIndex(41);
  ASSERT_TRUE(Load());
  EXPECT_EQ(FJournal,
            (std::vector<std::string>{"ide add 0", "versioncontrol add 0", "compile add 0", "ideinsight add 0",
                                      "message add -1", "storage add 0", "editor add 41", "debugger add 0"}));
  // A unit left open at unload: the IDE notifier detaches it when it goes.
  FHost.AddModule(L("C:\\Src\\Unit1.pas"), false);
  Notify(ofnFileOpened, "C:\\Src\\Unit1.pas");
  FHost.AddModule(L("C:\\Src\\Project1.dproj"), true);
  Notify(ofnFileOpened, "C:\\Src\\Project1.dproj");
  FJournal.clear();
  // Reading the lines logged so far moves the mark past them, and the clear that follows throws
  // them away, so the journal then holds what the unload alone produces.
  JournalNewLines();
  FJournal.clear();
  FHost.Unload();
  // The services are released in the same order as they were registered. The message service gave
  // -1, so it gets no removal. The IDE notifier goes early, and its destruction detaches the
  // notifiers of the files still open, the unit's before the project's. Each BeforeDestruction
  // directly follows its removal, which shows that the host held the last reference.
  EXPECT_EQ(FJournal, (std::vector<std::string>{
                          "IOTAWizard.BeforeDestruction",
                          "ide remove 0",
                          "IOTAIDENotifier.BeforeDestruction",
                          "IOTAModuleNotifier(Unit1.pas).BeforeDestruction",
                          "IOTAProjectNotifier(Project1.dproj).BeforeDestruction",
                          "versioncontrol remove 0",
                          "IOTAVersionControlNotifier.BeforeDestruction",
                          "compile remove 0",
                          "IOTACompileNotifier.BeforeDestruction",
                          "ideinsight remove 0",
                          "IOTAIDEInsightNotifier.BeforeDestruction",
                          "storage remove 0",
                          "IOTAProjectFileStorageNotifier.BeforeDestruction",
                          "editor remove 41",
                          "INTAEditorServicesNotifier.BeforeDestruction",
                          "debugger remove 0",
                          "IOTADebufferNotifier.BeforeDestruction",
                      }));
  EXPECT_EQ(HeldByServices(), 0u);
  // The modules themselves remain in the host after the unload, so this checks that no notifier
  // stayed attached to them.
  EXPECT_EQ(Attached("C:\\Src\\Unit1.pas") + Attached("C:\\Src\\Project1.dproj"), 0u);
}

TEST_F(Registration, EachMissingServiceUndoesWhatTookPlace) {
  std::vector<std::string> names;
  for (int i = 0; i < iNotifierServiceCount; ++i) names.push_back(ServiceName(TServiceId(i)).toStdString());
  // Leaves out one service at a time. Registration goes in table order and stops at the missing
  // one, so exactly the services before it have been added. With index 3 missing that is ide,
  // versioncontrol and compile.
  for (int missing = 0; missing < iNotifierServiceCount; ++missing) {
    FJournal.clear();
    FHost.SetOffered(TServiceId(missing), false);
    EXPECT_FALSE(Load()) << names[missing];
    // What registered was removed with its own index, in table order; nothing else.
    std::vector<std::string> calls;
    // The journal also holds log lines; only the add and remove entries are kept for counting.
    for (const std::string& s : FJournal)
      if (s.find(" add ") != std::string::npos || s.find(" remove ") != std::string::npos) calls.push_back(s);
    // One add and one removal for each earlier service: with index 3 missing there are six calls,
    // adds at 0 to 2 and removals at 3 to 5. It is fatal because the loop below indexes by this
    // layout.
    ASSERT_EQ(calls.size(), size_t(2 * missing)) << names[missing];
    for (int i = 0; i < missing; ++i) {
      EXPECT_EQ(calls[size_t(i)].substr(0, calls[size_t(i)].find(' ')), names[i]);
      EXPECT_NE(calls[size_t(i)].find(" add "), std::string::npos);
      // Takes the index together with the blank before it, so " 0" can be appended straight after
      // "remove".
      const std::string index = calls[size_t(i)].substr(calls[size_t(i)].rfind(' '));
      EXPECT_EQ(calls[size_t(missing + i)], std::string(names[i]) + " remove" + index) << names[missing];
    }
    EXPECT_EQ(HeldByServices(), 0u) << names[missing];
    EXPECT_FALSE(FHost.Loaded());
    // A failed load must take the window down as well, not just the registrations.
    EXPECT_EQ(TfrmDockableIDENotifications::Instance(), nullptr);
    // Offered again, so the next round is short of one service only.
    FHost.SetOffered(TServiceId(missing), true);
  }
  // With every service back, a load works.
  ASSERT_TRUE(Load());
  // One notifier for each of the eight services. The number is written out, so a service added to
  // the table has to be counted here too.
  EXPECT_EQ(HeldByServices(), 8u);
}

TEST_F(Registration, ServiceWithdrawnForTheNextLoadIsStillRemovedFrom) {
  ASSERT_TRUE(Load());
  FHost.SetOffered(TServiceId::compile, false);  // takes effect at the next load
  // Drops the entries from loading, so the search below sees the unload alone.
  FJournal.clear();
  FHost.Unload();
  bool removed = false;
  // It is enough that the removal occurs somewhere in the journal; its place in the order is
  // checked in the table order test.
  for (const std::string& s : FJournal) removed |= s.find("compile remove") != std::string::npos;
  EXPECT_TRUE(removed);
  // The plug-in has to keep using the service it obtained at load time. Asking the host again
  // could find it withdrawn and would leave the notifier registered.
  EXPECT_EQ(HeldByServices(), 0u);
  FHost.SetOffered(TServiceId::compile, true);
}

}  // namespace
