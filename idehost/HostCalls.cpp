// `call TARGET METHOD ARG...`: every callback of every notifier interface, its argument kinds,
// and how its words become the objects the IDE would pass.
#include <QMenu>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

#include "HostEnumNames.h"
#include "HostScript.h"

namespace {

// Matches a script line against a static table of callback forms and invokes the ones that fit on
// the notifiers the host holds. TScriptRunner::Call first picks the target's notifiers, then
// trial-parses the argument words against each table row with the wanted name. For each notifier
// it asks for the interface of the fitting rows in table order, parses the words again into a new
// TArgVals and runs the row's FInvoke. These kinds tie the steps together: ParseArg stores a value
// by its kind, and the table's lambda must read it back with the accessor for that same kind.
enum class K {
  Str,
  Bool,
  Int,
  FileCode,
  Mode,
  Result,
  Op,
  Project,
  Module,
  Group,
  Process,
  Breakpoint,
  EditWindow,
  EditView,
  DockForm,
  Insight,
  Context,
  List,
  Menu,
  Pointer,
  XML,
  IList,
  VarBool,
  VarStr
};

// These texts go into both the "missing" and "expected" messages and the usage line, so they name
// the words to type. A kind that takes two words spells them out, as in FILE LINE. VarStr and
// VarBool share the text of their plain kinds because they are written alike; they differ only in
// being handed to the callback by reference.
const char* KindName(K k) {
  switch (k) {
    case K::Str:
    case K::VarStr: return "string";
    case K::Bool:
    case K::VarBool: return "Boolean";
    case K::Int: return "integer";
    case K::FileCode: return "file notification code";
    case K::Mode: return "compile mode";
    case K::Result: return "compile result";
    case K::Op: return "operation";
    case K::Project: return "project";
    case K::Module: return "module";
    case K::Group: return "message group";
    case K::Process: return "process";
    case K::Breakpoint: return "breakpoint (FILE LINE)";
    case K::EditWindow: return "edit window (CLASS CAPTION | noform)";
    case K::EditView: return "edit view (TOPROW)";
    case K::DockForm: return "dockable form (CLASS CAPTION)";
    case K::Insight: return "IDE Insight service (CATEGORYCOUNT)";
    case K::Context: return "context (object)";
    case K::List: return "string list ([ ... ])";
    case K::Menu: return "popup menu (NAME)";
    case K::Pointer: return "pointer";
    case K::XML: return "XML node (no word)";
    case K::IList: return "interface list (no word)";
  }
  return "?";
}

// The values of one call's arguments, kept alive for the call.
struct TArgVals {
  // Values are grouped by storage type, so an argument's position is not its index here. For
  // WindowCommand (edit window, integer, integer, var Boolean) Slot becomes 0, 0, 1, 0: the window
  // is O[0], the integers are I[0] and I[1], and the Boolean is B[0].
  std::vector<QString> S;
  std::vector<int64_t> I;
  // A std::vector<bool> would hand out proxy objects, which cannot bind to the bool& that VarBool
  // returns.
  std::deque<bool> B;  // Booleans, var ones included (a deque gives real references)
  // A nil argument is stored as a null entry, so Slot still has one index per argument.
  std::vector<TComPtr<IInterface>> O;
  std::vector<std::unique_ptr<QStringList>> L;
  std::vector<std::unique_ptr<QMenu>> M;
  // Lists, menus and forms are owned here and handed out as raw pointers, so those pointers are
  // valid only while this TArgVals exists.
  std::vector<std::unique_ptr<TDockableForm>> F;
  std::vector<const void*> P;
  // Per argument position: which slot of its vector it uses.
  std::vector<size_t> Slot;

  // The accessors do not check the kind: n must be a position whose kind was stored in that
  // vector, or Slot[n] indexes the wrong one.
  const QString& Str(size_t n) const { return S[Slot[n]]; }
  bool Bool(size_t n) const { return B[Slot[n]]; }
  // Returns the stored element itself, so what the callback writes can be read back through
  // VarBool after the call and reported in FVar.
  bool& VarBool(size_t n) { return B[Slot[n]]; }
  QString& VarStr(size_t n) { return S[Slot[n]]; }
  // The narrowing loses nothing, because ParseEnum lets through only values that fit 32 bits.
  int32_t Int(size_t n) const { return int32_t(I[Slot[n]]); }
  template <class T>
  T* Obj(size_t n) const {
    // Gives the stored object as the interface T, or nullptr when the argument was nil or the
    // object does not support T. The caller gets a borrowed pointer and must not release it.
    IInterface* o = O[Slot[n]].Get();
    if (!o) return nullptr;
    // This branch reaches IOTAProject by a cast instead of QueryInterface, so it takes no
    // reference that would have to be given back.
    if constexpr (std::is_same_v<T, IOTAProject>) {
      // A project parameter may be given any module: the IDE passes what it has under the name.
      if (auto* m = dynamic_cast<THostModule*>(o)) return static_cast<IOTAProject*>(m);
    }
    void* p = nullptr;
    if (o->QueryInterface(T::IID, &p) != S_OK) return nullptr;
    // A successful QueryInterface has added a reference. Dropping it at once keeps the count
    // balanced, and p stays valid because O still holds the object.
    o->Release();  // the argument holds the object for the call
    return static_cast<T*>(p);
  }
  const QStringList* List(size_t n) const { return L[Slot[n]].get(); }
  QMenu* Menu(size_t n) const { return M[Slot[n]].get(); }
  TDockableForm* Form(size_t n) const { return F[Slot[n]].get(); }
  const void* Ptr(size_t n) const { return P[Slot[n]]; }
};

// What a callback hands back, already as text: FResult for a function's return value, FVar for its
// var parameter after the call. A part the callback does not have stays empty.
struct TCallOut {
  QString FResult;
  QString FVar;
};

using TInvoke = void (*)(void* itf, TArgVals& a, TCallOut& o);

// One row per callback form. The same FName may occur in several rows with other interfaces or
// other parameters, so a name alone does not identify a row.
struct TMethod {
  const char* FName;
  std::vector<K> FKinds;
  // FInvoke casts its void* straight to the row's interface, so the pointer it gets must come from
  // a QueryInterface for this very id.
  TGUID FIID;
  const char* FInterface;
  TInvoke FInvoke;
};

QString B(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Builds a row from one interface name, so the id, the printed name and the cast cannot disagree.
// The lambda captures nothing, which lets it convert to the plain function pointer TInvoke. A
// kinds list with more than one entry needs its outer parentheses: the preprocessor splits macro
// arguments at commas inside braces, but not inside parentheses. The same holds for a bare comma
// in Body.
#define M(Itf, Name, Kinds, Body)                                                                                               \
  TMethod {                                                                                                                     \
#Name, Kinds, Itf::IID, #Itf, [](void* p, TArgVals& a, TCallOut& o) { auto* i = static_cast<Itf*>(p); (void)a; (void)o; Body; } \
  }

// The kinds in a row must follow the parameter order used by its body, since a.Bool(1) means the
// second kind listed. Row order matters too: when a notifier supports several fitting forms, the
// earliest row is the one called.
const std::vector<TMethod>& Methods() {
  using V = std::vector<K>;
  // Built once on first use and never changed afterwards, so Call can keep pointers to its rows.
  static const std::vector<TMethod> methods = {
      M(IOTANotifier, AfterSave, V{}, i->AfterSave()),
      M(IOTANotifier, BeforeSave, V{}, i->BeforeSave()),
      M(IOTANotifier, Destroyed, V{}, i->Destroyed()),
      M(IOTANotifier, Modified, V{}, i->Modified()),
      // Wizard
      M(IOTAWizard, GetIDString, V{}, o.FResult = i->GetIDString()),
      M(IOTAWizard, GetName, V{}, o.FResult = i->GetName()),
      M(IOTAWizard, GetState, V{},
        {
          const TWizardState s = i->GetState();
          QStringList names;
          if (s & wsEnabled) names << QStringLiteral("wsEnabled");
          if (s & wsChecked) names << QStringLiteral("wsChecked");
          o.FResult = QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
        }),
      M(IOTAWizard, Execute, V{}, i->Execute()),
      M(IOTAMenuWizard, GetMenuText, V{}, o.FResult = i->GetMenuText()),
      // IDE notifier
      M(IOTAIDENotifier, FileNotification, (V{K::FileCode, K::Str, K::VarBool}),
        {
          i->FileNotification(TOTAFileNotification(a.Int(0)), a.Str(1), a.VarBool(2));
          o.FVar = B(a.VarBool(2));
        }),
      M(IOTAIDENotifier, BeforeCompile, (V{K::Project, K::VarBool}),
        {
          i->BeforeCompile(a.Obj<IOTAProject>(0), a.VarBool(1));
          o.FVar = B(a.VarBool(1));
        }),
      M(IOTAIDENotifier, AfterCompile, (V{K::Bool}), i->AfterCompile(a.Bool(0))),
      M(IOTAIDENotifier50, BeforeCompile, (V{K::Project, K::Bool, K::VarBool}),
        {
          i->BeforeCompile(a.Obj<IOTAProject>(0), a.Bool(1), a.VarBool(2));
          o.FVar = B(a.VarBool(2));
        }),
      M(IOTAIDENotifier50, AfterCompile, (V{K::Bool, K::Bool}), i->AfterCompile(a.Bool(0), a.Bool(1))),
      M(IOTAIDENotifier80, AfterCompile, (V{K::Project, K::Bool, K::Bool}),
        i->AfterCompile(a.Obj<IOTAProject>(0), a.Bool(1), a.Bool(2))),
      // Module and project notifiers
      M(IOTAModuleNotifier, CheckOverwrite, V{}, o.FResult = B(i->CheckOverwrite())),
      M(IOTAModuleNotifier, ModuleRenamed, (V{K::Str}), i->ModuleRenamed(a.Str(0))),
      M(IOTAModuleNotifier80, AllowSave, V{}, o.FResult = B(i->AllowSave())),
      M(IOTAModuleNotifier80, GetOverwriteFileNameCount, V{},
        o.FResult = QString::number(i->GetOverwriteFileNameCount())),
      M(IOTAModuleNotifier80, GetOverwriteFileName, (V{K::Int}), o.FResult = i->GetOverwriteFileName(a.Int(0))),
      M(IOTAModuleNotifier80, SetSaveFileName, (V{K::Str}), i->SetSaveFileName(a.Str(0))),
      M(IOTAModuleNotifier90, BeforeRename, (V{K::Str, K::Str}), i->BeforeRename(a.Str(0), a.Str(1))),
      M(IOTAModuleNotifier90, AfterRename, (V{K::Str, K::Str}), i->AfterRename(a.Str(0), a.Str(1))),
      M(IOTAProjectNotifier, ModuleAdded, (V{K::Str}), i->ModuleAdded(a.Str(0))),
      M(IOTAProjectNotifier, ModuleRemoved, (V{K::Str}), i->ModuleRemoved(a.Str(0))),
      M(IOTAProjectNotifier, ModuleRenamed, (V{K::Str, K::Str}), i->ModuleRenamed(a.Str(0), a.Str(1))),
      // Version control
      M(IOTAVersionControlNotifier, GetDisplayName, V{}, o.FResult = i->GetDisplayName()),
      M(IOTAVersionControlNotifier, IsFileManaged, (V{K::Project, K::List}),
        o.FResult = B(i->IsFileManaged(a.Obj<IOTAProject>(0), a.List(1)))),
      M(IOTAVersionControlNotifier, ProjectManagerMenu, (V{K::Project, K::List, K::IList, K::Bool}),
        i->ProjectManagerMenu(a.Obj<IOTAProject>(0), a.List(1), a.Obj<IInterfaceList>(2), a.Bool(3))),
      M(IOTAVersionControlNotifier, AddNewProject, (V{K::Project}),
        o.FResult = B(i->AddNewProject(a.Obj<IOTAProject>(0)))),
      M(IOTAVersionControlNotifier150, CheckoutProject, (V{K::VarStr}),
        {
          o.FResult = B(i->CheckoutProject(a.VarStr(0)));
          o.FVar = a.VarStr(0);
        }),
      M(IOTAVersionControlNotifier150, CheckoutProjectWithConnection, (V{K::VarStr, K::Str}),
        {
          o.FResult = B(i->CheckoutProjectWithConnection(a.VarStr(0), a.Str(1)));
          o.FVar = a.VarStr(0);
        }),
      M(IOTAVersionControlNotifier150, GetName, V{}, o.FResult = i->GetName()),
      // Compile
      M(IOTACompileNotifier, ProjectCompileStarted, (V{K::Project, K::Mode}),
        i->ProjectCompileStarted(a.Obj<IOTAProject>(0), TOTACompileMode(a.Int(1)))),
      M(IOTACompileNotifier, ProjectCompileFinished, (V{K::Project, K::Result}),
        i->ProjectCompileFinished(a.Obj<IOTAProject>(0), TOTACompileResult(a.Int(1)))),
      M(IOTACompileNotifier, ProjectGroupCompileStarted, (V{K::Mode}),
        i->ProjectGroupCompileStarted(TOTACompileMode(a.Int(0)))),
      M(IOTACompileNotifier, ProjectGroupCompileFinished, (V{K::Result}),
        i->ProjectGroupCompileFinished(TOTACompileResult(a.Int(0)))),
      // IDE Insight
      M(IOTAIDEInsightNotifier, RequestingItems, (V{K::Insight, K::Context}),
        i->RequestingItems(a.Obj<IOTAIDEInsightService>(0), a.Obj<IInterface>(1))),
      M(IOTAIDEInsightNotifier150, ReleaseItems, (V{K::Context}), i->ReleaseItems(a.Obj<IInterface>(0))),
      // Message view
      M(IOTAMessageNotifier, MessageGroupAdded, (V{K::Group}), i->MessageGroupAdded(a.Obj<IOTAMessageGroup>(0))),
      M(IOTAMessageNotifier, MessageGroupDeleted, (V{K::Group}), i->MessageGroupDeleted(a.Obj<IOTAMessageGroup>(0))),
      M(INTAMessageNotifier, MessageViewMenuShown, (V{K::Menu, K::Group, K::Pointer}),
        i->MessageViewMenuShown(a.Menu(0), a.Obj<IOTAMessageGroup>(1), a.Ptr(2))),
      // Project file storage
      M(IOTAProjectFileStorageNotifier, GetName, V{}, o.FResult = i->GetName()),
      M(IOTAProjectFileStorageNotifier, ProjectLoaded, (V{K::Module, K::XML}),
        i->ProjectLoaded(a.Obj<IOTAModule>(0), a.Obj<IXMLNode>(1))),
      M(IOTAProjectFileStorageNotifier, CreatingProject, (V{K::Module}), i->CreatingProject(a.Obj<IOTAModule>(0))),
      M(IOTAProjectFileStorageNotifier, ProjectSaving, (V{K::Module, K::XML}),
        i->ProjectSaving(a.Obj<IOTAModule>(0), a.Obj<IXMLNode>(1))),
      M(IOTAProjectFileStorageNotifier, ProjectClosing, (V{K::Module}), i->ProjectClosing(a.Obj<IOTAModule>(0))),
      // Editor services
      M(INTAEditServicesNotifier, WindowShow, (V{K::EditWindow, K::Bool, K::Bool}),
        i->WindowShow(a.Obj<INTAEditWindow>(0), a.Bool(1), a.Bool(2))),
      M(INTAEditServicesNotifier, WindowNotification, (V{K::EditWindow, K::Op}),
        i->WindowNotification(a.Obj<INTAEditWindow>(0), TOperation(a.Int(1)))),
      M(INTAEditServicesNotifier, WindowActivated, (V{K::EditWindow}), i->WindowActivated(a.Obj<INTAEditWindow>(0))),
      M(INTAEditServicesNotifier, WindowCommand, (V{K::EditWindow, K::Int, K::Int, K::VarBool}),
        {
          i->WindowCommand(a.Obj<INTAEditWindow>(0), a.Int(1), a.Int(2), a.VarBool(3));
          o.FVar = B(a.VarBool(3));
        }),
      M(INTAEditServicesNotifier, EditorViewActivated, (V{K::EditWindow, K::EditView}),
        i->EditorViewActivated(a.Obj<INTAEditWindow>(0), a.Obj<IOTAEditView>(1))),
      M(INTAEditServicesNotifier, EditorViewModified, (V{K::EditWindow, K::EditView}),
        i->EditorViewModified(a.Obj<INTAEditWindow>(0), a.Obj<IOTAEditView>(1))),
      M(INTAEditServicesNotifier, DockFormVisibleChanged, (V{K::EditWindow, K::DockForm}),
        i->DockFormVisibleChanged(a.Obj<INTAEditWindow>(0), a.Form(1))),
      M(INTAEditServicesNotifier, DockFormUpdated, (V{K::EditWindow, K::DockForm}),
        i->DockFormUpdated(a.Obj<INTAEditWindow>(0), a.Form(1))),
      M(INTAEditServicesNotifier, DockFormRefresh, (V{K::EditWindow, K::DockForm}),
        i->DockFormRefresh(a.Obj<INTAEditWindow>(0), a.Form(1))),
      M(IOTAEditorNotifier, ViewNotification, (V{K::EditView, K::Op}),
        i->ViewNotification(a.Obj<IOTAEditView>(0), TOperation(a.Int(1)))),
      M(IOTAEditorNotifier, ViewActivated, (V{K::EditView}), i->ViewActivated(a.Obj<IOTAEditView>(0))),
      // Debugger
      M(IOTADebuggerNotifier, ProcessCreated, (V{K::Process}), i->ProcessCreated(a.Obj<IOTAProcess>(0))),
      M(IOTADebuggerNotifier, ProcessDestroyed, (V{K::Process}), i->ProcessDestroyed(a.Obj<IOTAProcess>(0))),
      M(IOTADebuggerNotifier, BreakpointAdded, (V{K::Breakpoint}), i->BreakpointAdded(a.Obj<IOTABreakpoint>(0))),
      M(IOTADebuggerNotifier, BreakpointDeleted, (V{K::Breakpoint}), i->BreakpointDeleted(a.Obj<IOTABreakpoint>(0))),
      M(IOTADebuggerNotifier90, BreakpointChanged, (V{K::Breakpoint}), i->BreakpointChanged(a.Obj<IOTABreakpoint>(0))),
      M(IOTADebuggerNotifier90, CurrentProcessChanged, (V{K::Process}),
        i->CurrentProcessChanged(a.Obj<IOTAProcess>(0))),
      M(IOTADebuggerNotifier90, ProcessStateChanged, (V{K::Process}), i->ProcessStateChanged(a.Obj<IOTAProcess>(0))),
      M(IOTADebuggerNotifier90, BeforeProgramLaunch, (V{K::Project}),
        o.FResult = B(i->BeforeProgramLaunch(a.Obj<IOTAProject>(0)))),
      M(IOTADebuggerNotifier90, ProcessMemoryChanged, V{}, i->ProcessMemoryChanged()),
      M(IOTADebuggerNotifier100, DebuggerOptionsChanged, V{}, i->DebuggerOptionsChanged()),
      M(IOTADebuggerNotifier110, ProcessMemoryChanged, (V{K::Bool}), i->ProcessMemoryChanged(a.Bool(0))),
  };
  return methods;
}
#undef M

// An enumerator by the notifiers' name for it (a plain integer without a table), or any ordinal.
bool ParseEnum(const TWord& w, const TEnumNames* names, int64_t& out) {
  // A quoted word is not looked up as a name but may still be read as a number below. Find gives a
  // negative value for an unknown name, which leads to the same path.
  const int32_t named = names && !w.FQuoted ? names->Find(w.FText) : -1;
  if (named >= 0) {
    out = named;
    return true;
  }
  bool ok = false;
  out = w.FText.toLongLong(&ok);
  // The number is read as 64 bits first so that the range can be tested: 2147483647 passes and
  // 2147483648 is refused. An ordinal without an enumerator of its own passes as well, so a script
  // can send such a code.
  return ok && out >= INT32_MIN && out <= INT32_MAX;
}

// Parses the words of one argument of kind k at w[pos]; returns false when they do not fit.
bool ParseArg(THost& host, K k, const std::vector<TWord>& w, size_t& pos, TArgVals& a, QString& why) {
  // On success pos stands behind the words used and one Slot entry has been added. On failure pos
  // and a may already be partly changed, so the caller has to drop both, as Call does with its
  // probe.
  auto need = [&](size_t n) {
    // The count includes the word at pos: with 5 words and pos 4, need(1) holds and need(2) fails.
    if (pos + n > w.size()) {
      why = QStringLiteral("missing %1").arg(QLatin1String(KindName(k)));
      return false;
    }
    return true;
  };
  // The size before the push is the index the new object will get, so the slot has to be recorded
  // first.
  auto obj = [&](TComPtr<IInterface> o) {
    a.Slot.push_back(a.O.size());
    a.O.push_back(std::move(o));
  };
  // The XML node and the interface list are made here without using a word. They must come before
  // need(1), or a callback that ends with one, such as ProjectLoaded, would fail for a missing
  // word.
  if (k == K::XML) {
    obj(TComPtr<IInterface>(MakeInterfaced<THostXMLNode>().Get()));
    return true;
  }
  if (k == K::IList) {
    obj(TComPtr<IInterface>(MakeInterfaced<THostInterfaceList>().Get()));
    return true;
  }
  if (!need(1)) return false;
  const TWord& x = w[pos];
  const bool nil = x.Is("nil");
  switch (k) {
    case K::Str:
    case K::VarStr:
      a.Slot.push_back(a.S.size());
      a.S.push_back(x.FText);
      ++pos;
      return true;
    case K::Bool:
    case K::VarBool:
      // Only these two words count as Booleans. This strictness also tells forms apart:
      // AfterCompile with a file name first cannot match the form that takes two Booleans.
      if (!x.Is("True") && !x.Is("False")) {
        why = QStringLiteral("expected True or False, got \"%1\"").arg(x.FText);
        return false;
      }
      a.Slot.push_back(a.B.size());
      a.B.push_back(x.Is("True"));
      ++pos;
      return true;
    case K::Int:
    case K::FileCode:
    case K::Mode:
    case K::Result:
    case K::Op: {
      // Int has no table, so it takes numbers alone; the other four kinds take either a name from
      // their table or a number.
      const TEnumNames* names = k == K::FileCode ? &FileNotificationNames
                                : k == K::Mode   ? &CompileModeNames
                                : k == K::Result ? &CompileResultNames
                                : k == K::Op     ? &OperationNames
                                                 : nullptr;
      int64_t v = 0;
      if (!ParseEnum(x, names, v)) {
        why = QStringLiteral("expected %1, got \"%2\"").arg(QLatin1String(KindName(k)), x.FText);
        return false;
      }
      a.Slot.push_back(a.I.size());
      a.I.push_back(v);
      ++pos;
      return true;
    }
    case K::Project:
    case K::Module: {
      ++pos;
      // obj returns nothing, so the comma expression supplies the true. The same shorthand is used
      // for the other nil cases.
      if (nil) return obj({}), true;
      // A module the host already has is passed as that same object, so a callback sees the one
      // that `call module` finds. Any other name gets a module made for this argument, which means
      // a mistyped file name is not reported.
      THostModule* m = host.FindModule(x.FText);
      if (m) return obj(TComPtr<IInterface>(static_cast<IOTAProject*>(m))), true;
      // A project argument is flagged as a project whatever its name; a module argument is flagged
      // only when its file name is that of a project.
      auto fresh = MakeInterfaced<THostModule>(&host, x.FText, k == K::Project || THost::IsProjectFileName(x.FText));
      // The cast chooses the base through which the IInterface pointer is taken. TArgVals::Obj
      // finds the wanted interface from there.
      obj(TComPtr<IInterface>(static_cast<IOTAProject*>(fresh.Get())));
      return true;
    }
    case K::Group:
      ++pos;
      if (nil) return obj({}), true;
      obj(TComPtr<IInterface>(static_cast<IOTAMessageGroup*>(MakeInterfaced<THostMessageGroup>(x.FText).Get())));
      return true;
    case K::Process:
      ++pos;
      if (nil) return obj({}), true;
      obj(TComPtr<IInterface>(static_cast<IOTAProcess*>(MakeInterfaced<THostProcess>(x.FText).Get())));
      return true;
    case K::Breakpoint: {
      // nil is tested before need(2) because it stands alone: as the last word of the line it
      // would otherwise be refused for lack of a line number.
      if (nil) return ++pos, obj({}), true;
      if (!need(2)) return false;
      bool ok = false;
      const int line = w[pos + 1].FText.toInt(&ok);
      if (!ok) {
        why = QStringLiteral("expected a line number, got \"%1\"").arg(w[pos + 1].FText);
        return false;
      }
      obj(TComPtr<IInterface>(static_cast<IOTABreakpoint*>(MakeInterfaced<THostBreakpoint>(x.FText, line).Get())));
      pos += 2;
      return true;
    }
    case K::EditWindow: {
      if (nil) return ++pos, obj({}), true;
      // Makes an edit window object whose form is null, unlike nil, where the callback gets no
      // window at all.
      if (x.Is("noform")) {
        ++pos;
        obj(TComPtr<IInterface>(static_cast<INTAEditWindow*>(MakeInterfaced<THostEditWindow>(nullptr).Get())));
        return true;
      }
      if (!need(2)) return false;
      auto* form = new TCustomForm(x.FText);
      form->SetCaption(w[pos + 1].FText);
      obj(TComPtr<IInterface>(static_cast<INTAEditWindow*>(MakeInterfaced<THostEditWindow>(form).Get())));
      pos += 2;
      return true;
    }
    case K::EditView:
    case K::Insight: {
      ++pos;
      if (nil) return obj({}), true;
      bool ok = false;
      // For an edit view the number is the top row, for the Insight service the category count. A
      // null object has to be written as nil, since 0 makes a real object with the value 0.
      const int n = x.FText.toInt(&ok);
      if (!ok) {
        why = QStringLiteral("expected a number or nil for %1, got \"%2\"").arg(QLatin1String(KindName(k)), x.FText);
        return false;
      }
      if (k == K::EditView)
        obj(TComPtr<IInterface>(static_cast<IOTAEditView*>(MakeInterfaced<THostEditView>(n).Get())));
      else obj(TComPtr<IInterface>(static_cast<IOTAIDEInsightService*>(MakeInterfaced<THostInsightService>(n).Get())));
      return true;
    }
    case K::DockForm: {
      // Forms are not interface objects, so they go into F and the slot is recorded by hand
      // instead of through obj.
      a.Slot.push_back(a.F.size());
      if (nil) {
        ++pos;
        a.F.push_back(nullptr);
        return true;
      }
      if (!need(2)) return false;
      auto form = std::make_unique<TDockableForm>(x.FText);
      form->SetCaption(w[pos + 1].FText);
      a.F.push_back(std::move(form));
      pos += 2;
      return true;
    }
    case K::Context:
      ++pos;
      // object makes a new context on each parse, so two notifiers of one call get different ones.
      // A script that needs the same object in RequestingItems and ReleaseItems has to write
      // session.
      if (nil) return obj({}), true;
      // `session`: the one context of an IDE Insight session, the same object for its calls.
      if (x.Is("session")) return obj(host.InsightContext()), true;
      if (!x.Is("object")) {
        why = QStringLiteral("expected object, session or nil, got \"%1\"").arg(x.FText);
        return false;
      }
      obj(TComPtr<IInterface>(MakeInterfaced<THostContext>().Get()));
      return true;
    case K::List: {
      a.Slot.push_back(a.L.size());
      if (nil) {
        ++pos;
        a.L.push_back(nullptr);
        return true;
      }
      if (!x.Is("[")) {
        why = QStringLiteral("expected [ or nil for a string list, got \"%1\"").arg(x.FText);
        return false;
      }
      auto list = std::make_unique<QStringList>();
      // Collects words up to the closing bracket. With `[ a b ]` starting at pos 3, p stops at 6
      // and pos becomes 7. `[ ]` gives an empty list, while nil gives a null pointer.
      size_t p = pos + 1;
      while (p < w.size() && !w[p].Is("]")) list->push_back(w[p++].FText);
      if (p >= w.size()) {
        why = QStringLiteral("a string list without its closing ]");
        return false;
      }
      a.L.push_back(std::move(list));
      pos = p + 1;
      return true;
    }
    case K::Menu: {
      a.Slot.push_back(a.M.size());
      ++pos;
      if (nil) {
        a.M.push_back(nullptr);
        return true;
      }
      // A QMenu is a widget, so Qt needs a QApplication before this runs, even when the words are
      // only being tried out.
      auto menu = std::make_unique<QMenu>();
      menu->setObjectName(x.FText);
      a.M.push_back(std::move(menu));
      return true;
    }
    case K::Pointer: {
      bool ok = false;
      // 0x1F and 31 give the same pointer. There is no nil form for this kind: a null pointer is
      // written as 0.
      qulonglong v = x.FText.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? x.FText.mid(2).toULongLong(&ok, 16)
                                                                                  : x.FText.toULongLong(&ok, 10);
      if (!ok) {
        why = QStringLiteral("expected a pointer value, got \"%1\"").arg(x.FText);
        return false;
      }
      a.Slot.push_back(a.P.size());
      a.P.push_back(reinterpret_cast<const void*>(uintptr_t(v)));
      ++pos;
      return true;
    }
    default: break;
  }
  return false;
}

// Describes a form by the words to type, so the two kinds that take none are left out:
// ProjectLoaded shows as IOTAProjectFileStorageNotifier.ProjectLoaded(module).
QString Usage(const TMethod& m) {
  QStringList kinds;
  for (K k : m.FKinds)
    if (k != K::XML && k != K::IList) kinds << QLatin1String(KindName(k));
  return QStringLiteral("%1.%2(%3)")
      .arg(QLatin1String(m.FInterface), QLatin1String(m.FName), kinds.join(QStringLiteral(", ")));
}

}  // namespace

// iFirst is the index of the target word. All checks of target, method and arguments come before
// the first callback, so a line that fails them has called nothing. The code relies on ScriptFail
// not returning, because the next statements use what was just checked.
void TScriptRunner::Call(const std::vector<TWord>& w, size_t iFirst) {
  size_t pos = iFirst;
  if (pos >= w.size()) ScriptFail(QStringLiteral("wrong number of words: usage: call TARGET METHOD ARG..."));
  // The notifiers the host holds for the target.
  std::vector<TComPtr<IInterface>> targets;
  const TWord& t = w[pos++];
  TServiceId id;
  if (t.Is("wizard")) {
    // Without a wizard the list stays empty. The method and its arguments are still checked, but
    // nothing is called and that is no error.
    if (FHost.Wizard()) targets.push_back(TComPtr<IInterface>(static_cast<IInterface*>(FHost.Wizard())));
  } else if (t.Is("module")) {
    if (pos >= w.size()) ScriptFail(QStringLiteral("wrong number of words: usage: call module FILE METHOD ARG..."));
    THostModule* m = FHost.FindModule(w[pos].FText);
    if (!m)
      ScriptFail(QStringLiteral("the host has no module \"%1\": expected the file of a module or project it has")
                     .arg(w[pos].FText));
    ++pos;
    // targets is a separate vector with its own references, so a callback that removes a notifier
    // from the host's list does not disturb the loop below.
    targets = m->Notifiers().Notifiers();
  } else if (!t.FQuoted && ServiceFromName(t.FText, id) && int(id) < iNotifierServiceCount) {
    targets = FHost.NotifierList(id).Notifiers();
  } else {
    ScriptFail(QStringLiteral("unknown call target \"%1\": expected wizard, ide, versioncontrol, compile, ideinsight, "
                              "message, storage, editor, debugger or module FILE")
                   .arg(t.FText));
  }
  if (pos >= w.size()) ScriptFail(QStringLiteral("wrong number of words: usage: call TARGET METHOD ARG..."));
  const QString method = w[pos++].FText;

  // The forms of the method whose words fit.
  std::vector<const TMethod*> named, fitting;
  QString why;
  for (const TMethod& m : Methods()) {
    if (method != QLatin1String(m.FName)) continue;
    named.push_back(&m);
    // This parse only tests the fit. Its objects are real ones, but they are dropped at the end of
    // the loop step and no callback sees them.
    TArgVals probe;
    size_t p = pos;
    QString reason;
    bool ok = true;
    for (K k : m.FKinds)
      if (!ParseArg(FHost, k, w, p, probe, reason)) {
        ok = false;
        break;
      }
    // Left-over words rule a form out, which separates forms by length: ModuleRenamed with one
    // name is the module notifier's, with two names the project notifier's.
    if (ok && p != w.size()) {
      ok = false;
      reason = QStringLiteral("too many arguments");
    }
    if (ok) fitting.push_back(&m);
    else if (why.isEmpty()) why = reason;
  }
  if (named.empty())
    ScriptFail(QStringLiteral("unknown callback \"%1\": expected a callback's name as the interfaces spell it, "
                              "e.g. FileNotification (see idehost --help)")
                   .arg(method));
  if (fitting.empty()) {
    QStringList forms;
    for (const TMethod* m : named) forms << Usage(*m);
    ScriptFail(
        QStringLiteral("wrong arguments for %1: %2; expected %3").arg(method, why, forms.join(QStringLiteral(" or "))));
  }

  // Cleared only after the checks, so a call that reaches no notifier leaves both empty rather
  // than holding the answer of an earlier call.
  FLastResult.clear();
  FLastVar.clear();
  for (const TComPtr<IInterface>& n : targets) {
    for (const TMethod* m : fitting) {
      void* itf = nullptr;
      // The words alone may leave several forms: GetName without arguments fits three interfaces,
      // and the notifier decides which applies. A notifier that supports none of them is skipped
      // silently.
      if (n->QueryInterface(m->FIID, &itf) != S_OK || !itf) continue;
      // targets holds the notifier for the call, whatever the callback does with it.
      n->Release();
      // New for each notifier, so a var Boolean changed by one does not reach the next; each
      // starts from the value in the script.
      TArgVals a;
      size_t p = pos;
      QString reason;
      // The result needs no check, since these same words already fitted this form in the trial
      // parse.
      for (K k : m->FKinds) ParseArg(FHost, k, w, p, a, reason);
      TCallOut o;
      // The IDE reports a notifier's exception and goes on with the next notifier.
      try {
        m->FInvoke(itf, a, o);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "idehost: %s.%s raised: %s\n", m->FInterface, m->FName, e.what());
      } catch (...) {
        std::fprintf(stderr, "idehost: %s.%s raised an unknown exception\n", m->FInterface, m->FName);
      }
      // Each notifier called overwrites the last answer, so after the loop the values are those of
      // the last one. After an exception whatever o holds is stored, which is empty when the
      // callback itself threw.
      FLastResult = OwnCopy(o.FResult);
      FLastVar = OwnCopy(o.FVar);
      // One form per notifier is enough; otherwise a notifier with several fitting interfaces
      // would be called more than once.
      break;
    }
  }
}

// Gives the names in table order without repeats, so GetName appears once although three
// interfaces have it.
QStringList CallbackNames() {
  QStringList out;
  for (const TMethod& m : Methods())
    if (!out.contains(QLatin1String(m.FName))) out << QLatin1String(m.FName);
  return out;
}
