// The IDE's interfaces as the plug-in sees them: the notifiers the plug-in implements, the
// services and objects the host implements, and the entry point's signature.
//
// Rules of the road, for both sides:
// - Interface pointers passed as arguments are borrowed for the call; a callee that keeps one
//   calls AddRef (a TComPtr does).
// - An add-notifier operation keeps a reference to the notifier and returns an index; remove
//   takes that index and releases the reference at once.
// - Strings are QString (UTF-16). Anything the host keeps from the plug-in past the call (a title,
//   a menu text) it copies, so that nothing it holds points into an unloaded module.
#pragma once

#include <QString>
#include <QStringList>

#include "HostCom.h"

// Widget and image types are only named here, so that the interfaces need no more than Qt Core;
// whoever calls or implements a call that takes one includes its header.
class QImage;
class QMenu;
class TCustomForm;
class TDockableForm;

#define HOST_IID(text) static constexpr TGUID IID = TGUID::Parse(text)

// ---------------------------------------------------------------------------------------------
// Enumerations and small types of the callbacks
// ---------------------------------------------------------------------------------------------

// File notification codes; a host may pass an ordinal outside the named values.
enum TOTAFileNotification : int32_t {
  ofnFileOpening = 0,
  ofnFileOpened = 1,
  ofnFileClosing = 2,
  ofnDefaultDesktopLoad = 3,
  ofnDefaultDesktopSave = 4,
  ofnProjectDesktopLoad = 5,
  ofnProjectDesktopSave = 6,
  ofnPackageInstalled = 7,
  ofnPackageUninstalled = 8,
  ofnActiveProjectChanged = 9,
};

enum TOTACompileMode : int32_t { cmOTAMake = 0, cmOTABuild = 1, cmOTACheck = 2, cmOTAMakeUnit = 3 };
enum TOTACompileResult : int32_t { crOTAFailed = 0, crOTASucceeded = 1, crOTABackground = 2 };

// A component operation: a child component inserted or removed.
enum TOperation : int32_t { opInsert = 0, opRemove = 1 };

// The wizard's state, a set of flags.
enum TWizardStateFlag : uint32_t { wsEnabled = 1u << 0, wsChecked = 1u << 1 };
using TWizardState = uint32_t;

// ---------------------------------------------------------------------------------------------
// Objects the host passes to callbacks (host implements; the plug-in borrows them for the call)
// ---------------------------------------------------------------------------------------------

// A module: a file the IDE has open. Host implements; the host holds it.
struct IOTAModule : virtual IInterface {
  HOST_IID("{58A6006C-1216-404A-BE71-1EB8AC376B14}");
  using TBase = IInterface;
  virtual QString GetFileName() = 0;
  // Attaches a module notifier (an IOTAModuleNotifier object); the module keeps a reference and
  // returns its index. A negative index is a refusal: no reference is kept.
  virtual int32_t AddNotifier(struct IOTAModuleNotifier* Notifier) = 0;
  virtual void RemoveNotifier(int32_t Index) = 0;
};

// A project: a module that supports this interface. Host implements.
struct IOTAProject : virtual IOTAModule {
  HOST_IID("{0E4BFB1D-2F3B-4CD6-A9A2-4903713B59E0}");
  using TBase = IOTAModule;
};

// A group of lines in the IDE's message view. Host implements.
struct IOTAMessageGroup : virtual IInterface {
  HOST_IID("{2B7C833D-C372-41BD-BD42-23807A2CC72A}");
  using TBase = IInterface;
  virtual QString GetName() = 0;
};

// The IDE Insight service as handed to its notifiers. Host implements.
struct IOTAIDEInsightService : virtual IInterface {
  HOST_IID("{E2CF65E5-DE69-41B1-87CD-6F34034E0E0D}");
  using TBase = IInterface;
  virtual int32_t GetCategoryCount() = 0;
};

// An editor window; its form may be absent. Host implements.
struct INTAEditWindow : virtual IInterface {
  HOST_IID("{61B20BDC-C659-4AEA-9667-0EE929526A03}");
  using TBase = IInterface;
  virtual TCustomForm* GetForm() = 0;
};

// A view on an edited file. Host implements.
struct IOTAEditView : virtual IInterface {
  HOST_IID("{D9BF5332-C4CC-4C5D-B7C4-D1A4DA9F1065}");
  using TBase = IInterface;
  virtual int32_t GetTopRow() = 0;
};

// A source breakpoint. Host implements.
struct IOTABreakpoint : virtual IInterface {
  HOST_IID("{477472CE-4F9F-41B7-9D8A-98619EB0B790}");
  using TBase = IInterface;
  virtual QString GetFileName() = 0;
  virtual int32_t GetLineNumber() = 0;
};

// A process under the debugger. Host implements.
struct IOTAProcess : virtual IInterface {
  HOST_IID("{A5A0158C-A9C8-436F-95CE-99B5222B2ED4}");
  using TBase = IInterface;
  virtual QString GetName() = 0;
};

// A node of a project file's XML; the plug-in never reads it. Host implements.
struct IXMLNode : virtual IInterface {
  HOST_IID("{96C2BCC3-ACC6-4EA9-B189-993F8EB8214D}");
  using TBase = IInterface;
};

// A list of interfaces (the project manager's menu items); the plug-in never reads it.
struct IInterfaceList : virtual IInterface {
  HOST_IID("{B201682D-D460-4A03-B9D6-F156797140A5}");
  using TBase = IInterface;
};

// ---------------------------------------------------------------------------------------------
// Notifiers (plug-in implements; the host holds the reference once it is added or attached)
// ---------------------------------------------------------------------------------------------

struct IOTANotifier : virtual IInterface {
  HOST_IID("{0E63D68F-BEA0-4AA6-A3E9-2CAB5918D5D8}");
  using TBase = IInterface;
  virtual void AfterSave() = 0;
  virtual void BeforeSave() = 0;
  virtual void Destroyed() = 0;
  virtual void Modified() = 0;
};

struct IOTAWizard : virtual IOTANotifier {
  HOST_IID("{F411555A-E8CE-44BC-AECE-00400603C42A}");
  using TBase = IOTANotifier;
  virtual QString GetIDString() = 0;
  virtual QString GetName() = 0;
  virtual TWizardState GetState() = 0;
  virtual void Execute() = 0;
};

struct IOTAMenuWizard : virtual IOTAWizard {
  HOST_IID("{5F2157AF-1CE1-47D4-A7F2-F227A0EC7B77}");
  using TBase = IOTAWizard;
  virtual QString GetMenuText() = 0;
};

struct IOTAIDENotifier : virtual IOTANotifier {
  HOST_IID("{A8F09682-CEBC-4BEA-9007-A9DBE9FD87AA}");
  using TBase = IOTANotifier;
  virtual void FileNotification(TOTAFileNotification NotifyCode, const QString& FileName, bool& Cancel) = 0;
  virtual void BeforeCompile(IOTAProject* Project, bool& Cancel) = 0;
  virtual void AfterCompile(bool Succeeded) = 0;
};

struct IOTAIDENotifier50 : virtual IOTAIDENotifier {
  HOST_IID("{BD59F92B-DA22-46F3-9EDE-8D8AE20DD298}");
  using TBase = IOTAIDENotifier;
  using IOTAIDENotifier::AfterCompile;
  using IOTAIDENotifier::BeforeCompile;
  virtual void BeforeCompile(IOTAProject* Project, bool IsCodeInsight, bool& Cancel) = 0;
  virtual void AfterCompile(bool Succeeded, bool IsCodeInsight) = 0;
};

struct IOTAIDENotifier80 : virtual IOTAIDENotifier50 {
  HOST_IID("{43B58885-CD6F-43D2-8175-2DB95D25CF81}");
  using TBase = IOTAIDENotifier50;
  using IOTAIDENotifier50::AfterCompile;
  virtual void AfterCompile(IOTAProject* Project, bool Succeeded, bool IsCodeInsight) = 0;
};

struct IOTAModuleNotifier : virtual IOTANotifier {
  HOST_IID("{FF1948BC-713E-4CE4-A08A-78844AB50260}");
  using TBase = IOTANotifier;
  virtual bool CheckOverwrite() = 0;
  virtual void ModuleRenamed(const QString& NewName) = 0;
};

struct IOTAModuleNotifier80 : virtual IOTAModuleNotifier {
  HOST_IID("{872C1A12-C7BE-433B-9A46-B2148C7F0AE6}");
  using TBase = IOTAModuleNotifier;
  virtual bool AllowSave() = 0;
  virtual int32_t GetOverwriteFileNameCount() = 0;
  virtual QString GetOverwriteFileName(int32_t Index) = 0;
  virtual void SetSaveFileName(const QString& FileName) = 0;
};

struct IOTAModuleNotifier90 : virtual IOTAModuleNotifier80 {
  HOST_IID("{11E213CA-E2AE-4912-B84D-AD17DA558665}");
  using TBase = IOTAModuleNotifier80;
  virtual void BeforeRename(const QString& OldFileName, const QString& NewFileName) = 0;
  virtual void AfterRename(const QString& OldFileName, const QString& NewFileName) = 0;
};

struct IOTAProjectNotifier : virtual IOTAModuleNotifier {
  HOST_IID("{88A4A521-0182-4F2F-AF32-3D9F281BC9C2}");
  using TBase = IOTAModuleNotifier;
  using IOTAModuleNotifier::ModuleRenamed;
  virtual void ModuleAdded(const QString& AFileName) = 0;
  virtual void ModuleRemoved(const QString& AFileName) = 0;
  virtual void ModuleRenamed(const QString& AOldFileName, const QString& ANewFileName) = 0;
};

struct IOTAVersionControlNotifier : virtual IOTANotifier {
  HOST_IID("{D2F48A9A-6CE5-4C65-89BF-D7E5AC7E114A}");
  using TBase = IOTANotifier;
  virtual QString GetDisplayName() = 0;
  // IdentList may be absent (nullptr).
  virtual bool IsFileManaged(IOTAProject* Project, const QStringList* IdentList) = 0;
  virtual void ProjectManagerMenu(IOTAProject* Project, const QStringList* IdentList,
                                  IInterfaceList* ProjectManagerMenuList, bool IsMultiSelect) = 0;
  virtual bool AddNewProject(IOTAProject* Project) = 0;
};

struct IOTAVersionControlNotifier150 : virtual IOTAVersionControlNotifier {
  HOST_IID("{DEBEAEC3-CE94-47E9-B7C6-4D8467AD492C}");
  using TBase = IOTAVersionControlNotifier;
  virtual bool CheckoutProject(QString& ProjectName) = 0;
  virtual bool CheckoutProjectWithConnection(QString& ProjectName, const QString& Connection) = 0;
  virtual QString GetName() = 0;
};

// The compile notifier has no IOTANotifier callbacks.
struct IOTACompileNotifier : virtual IInterface {
  HOST_IID("{3BDCB10A-7D05-4D67-9046-61C8D17D6506}");
  using TBase = IInterface;
  virtual void ProjectCompileStarted(IOTAProject* Project, TOTACompileMode Mode) = 0;
  virtual void ProjectCompileFinished(IOTAProject* Project, TOTACompileResult Result) = 0;
  virtual void ProjectGroupCompileStarted(TOTACompileMode Mode) = 0;
  virtual void ProjectGroupCompileFinished(TOTACompileResult Result) = 0;
};

struct IOTAIDEInsightNotifier : virtual IOTANotifier {
  HOST_IID("{4A16DCD6-12F9-40AB-B2A2-F7A4260ADB9D}");
  using TBase = IOTANotifier;
  virtual void RequestingItems(IOTAIDEInsightService* IDEInsightService, IInterface* Context) = 0;
};

struct IOTAIDEInsightNotifier150 : virtual IOTAIDEInsightNotifier {
  HOST_IID("{144B29FE-CA7B-4549-A17B-EACDE8CE0A1C}");
  using TBase = IOTAIDEInsightNotifier;
  virtual void ReleaseItems(IInterface* Context) = 0;
};

struct IOTAMessageNotifier : virtual IOTANotifier {
  HOST_IID("{C600354D-F314-45D4-952E-619749413EB0}");
  using TBase = IOTANotifier;
  virtual void MessageGroupAdded(IOTAMessageGroup* Group) = 0;
  virtual void MessageGroupDeleted(IOTAMessageGroup* Group) = 0;
};

struct INTAMessageNotifier : virtual IOTAMessageNotifier {
  HOST_IID("{ADC0D294-54D3-4817-9B4E-829B33549103}");
  using TBase = IOTAMessageNotifier;
  // Menu may be absent (nullptr); LineRef is an opaque value, never dereferenced.
  virtual void MessageViewMenuShown(QMenu* Menu, IOTAMessageGroup* MessageGroup, const void* LineRef) = 0;
};

// The project file storage notifier has no IOTANotifier callbacks of its own table; its object
// answers IOTANotifier separately.
struct IOTAProjectFileStorageNotifier : virtual IInterface {
  HOST_IID("{66AACD26-71D6-4476-809C-B1A9BE198F75}");
  using TBase = IInterface;
  virtual QString GetName() = 0;
  virtual void ProjectLoaded(IOTAModule* ProjectOrGroup, IXMLNode* Node) = 0;
  virtual void CreatingProject(IOTAModule* ProjectOrGroup) = 0;
  virtual void ProjectSaving(IOTAModule* ProjectOrGroup, IXMLNode* Node) = 0;
  virtual void ProjectClosing(IOTAModule* ProjectOrGroup) = 0;
};

struct INTAEditServicesNotifier : virtual IOTANotifier {
  HOST_IID("{7F8B268D-1C62-4F3D-8490-EA25DBD2D573}");
  using TBase = IOTANotifier;
  virtual void WindowShow(INTAEditWindow* EditWindow, bool Show, bool LoadedFromDesktop) = 0;
  virtual void WindowNotification(INTAEditWindow* EditWindow, TOperation Operation) = 0;
  virtual void WindowActivated(INTAEditWindow* EditWindow) = 0;
  virtual void WindowCommand(INTAEditWindow* EditWindow, int32_t Command, int32_t Param, bool& Handled) = 0;
  virtual void EditorViewActivated(INTAEditWindow* EditWindow, IOTAEditView* EditView) = 0;
  virtual void EditorViewModified(INTAEditWindow* EditWindow, IOTAEditView* EditView) = 0;
  virtual void DockFormVisibleChanged(INTAEditWindow* EditWindow, TDockableForm* DockForm) = 0;
  virtual void DockFormUpdated(INTAEditWindow* EditWindow, TDockableForm* DockForm) = 0;
  virtual void DockFormRefresh(INTAEditWindow* EditWindow, TDockableForm* DockForm) = 0;
};

struct IOTAEditorNotifier : virtual IOTANotifier {
  HOST_IID("{9F5F2EDA-FBA9-4782-9ABC-C3530F1D5DBA}");
  using TBase = IOTANotifier;
  virtual void ViewNotification(IOTAEditView* View, TOperation Operation) = 0;
  virtual void ViewActivated(IOTAEditView* View) = 0;
};

struct IOTADebuggerNotifier : virtual IOTANotifier {
  HOST_IID("{F7D9DEF6-D220-40FB-A71C-F0BB1659CCB9}");
  using TBase = IOTANotifier;
  virtual void ProcessCreated(IOTAProcess* Process) = 0;
  virtual void ProcessDestroyed(IOTAProcess* Process) = 0;
  virtual void BreakpointAdded(IOTABreakpoint* Breakpoint) = 0;
  virtual void BreakpointDeleted(IOTABreakpoint* Breakpoint) = 0;
};

struct IOTADebuggerNotifier90 : virtual IOTADebuggerNotifier {
  HOST_IID("{EFA66EB7-72B9-40A7-A479-BEC4EB3D3311}");
  using TBase = IOTADebuggerNotifier;
  virtual void BreakpointChanged(IOTABreakpoint* Breakpoint) = 0;
  virtual void CurrentProcessChanged(IOTAProcess* Process) = 0;
  virtual void ProcessStateChanged(IOTAProcess* Process) = 0;
  virtual bool BeforeProgramLaunch(IOTAProject* Project) = 0;
  virtual void ProcessMemoryChanged() = 0;
};

struct IOTADebuggerNotifier100 : virtual IOTADebuggerNotifier90 {
  HOST_IID("{2E737481-EE65-4248-A150-F5672F10EA4C}");
  using TBase = IOTADebuggerNotifier90;
  virtual void DebuggerOptionsChanged() = 0;
};

struct IOTADebuggerNotifier110 : virtual IOTADebuggerNotifier100 {
  HOST_IID("{3894648B-BD87-462E-AC3F-2E3C1FCE8E71}");
  using TBase = IOTADebuggerNotifier100;
  using IOTADebuggerNotifier90::ProcessMemoryChanged;
  virtual void ProcessMemoryChanged(bool EIPChanged) = 0;
};

// ---------------------------------------------------------------------------------------------
// Services (host implements; reached by QueryInterface on IDEServices)
// ---------------------------------------------------------------------------------------------

// A service that keeps notifiers of one interface by index.
template <class TNotifier>
struct IOTANotifierServices : virtual IInterface {
  // Keeps a reference and returns its index; a negative index is a refusal (nothing kept).
  virtual int32_t AddNotifier(TNotifier* Notifier) = 0;
  virtual void RemoveNotifier(int32_t Index) = 0;
};

struct IOTAServices : virtual IOTANotifierServices<IOTAIDENotifier> {
  HOST_IID("{D1358CFB-9B5C-4E6C-BC4B-C6D06C6689C1}");
  using TBase = IInterface;
};
struct IOTAVersionControlServices : virtual IOTANotifierServices<IOTAVersionControlNotifier> {
  HOST_IID("{1BFE2647-9BFC-4084-AE3E-3E09A9179E34}");
  using TBase = IInterface;
};
struct IOTACompileServices : virtual IOTANotifierServices<IOTACompileNotifier> {
  HOST_IID("{68C486EF-C079-4D40-B462-2C0DD21FE342}");
  using TBase = IInterface;
};
struct IOTAIDEInsightServices : virtual IOTANotifierServices<IOTAIDEInsightNotifier> {
  HOST_IID("{D1258D2C-DE95-4A0A-9A7E-8C6167F48B31}");
  using TBase = IInterface;
};
struct IOTAMessageServices : virtual IOTANotifierServices<IOTAMessageNotifier> {
  HOST_IID("{29E893DB-DD9A-4CEA-B2EE-57532E01A9B9}");
  using TBase = IInterface;
};
struct IOTAProjectFileStorage : virtual IOTANotifierServices<IOTAProjectFileStorageNotifier> {
  HOST_IID("{81515027-EEED-442F-977C-8F39F53D8D0A}");
  using TBase = IInterface;
};
struct IOTAEditorServices : virtual IOTANotifierServices<INTAEditServicesNotifier> {
  HOST_IID("{BE733055-5ED8-45B4-BAB1-19C46C237408}");
  using TBase = IInterface;
};
struct IOTADebuggerServices : virtual IOTANotifierServices<IOTADebuggerNotifier> {
  HOST_IID("{587EAFAE-B8B2-4007-A233-BE09052BB67A}");
  using TBase = IInterface;
};

// The about box: plug-in entries by index.
struct IOTAAboutBoxServices : virtual IInterface {
  HOST_IID("{62A2F7FD-16F1-45B9-9417-A2D293D07A22}");
  using TBase = IInterface;
  virtual int32_t AddPluginInfo(const QString& Title, const QString& Description, const QImage& Image,
                                bool IsUnRegistered, const QString& LicenseStatus, const QString& SKUName,
                                int32_t Reserved) = 0;
  virtual void RemovePluginInfo(int32_t Index) = 0;
};

// The splash screen; offered only while the host starts.
struct IOTASplashScreenServices : virtual IInterface {
  HOST_IID("{1A3CDFB0-EBF6-449D-88D4-3D2991F8974F}");
  using TBase = IInterface;
  virtual void AddPluginBitmap(const QString& Caption, const QImage& Image, bool IsUnRegistered,
                               const QString& LicenseStatus, const QString& SKUName) = 0;
  virtual void StatusMessage(const QString& Message) = 0;
};

// Modules by file name (ASCII letter case ignored, as on Windows).
struct IOTAModuleServices : virtual IInterface {
  HOST_IID("{55A5E848-27FB-4880-8E7C-7F05A9802482}");
  using TBase = IInterface;
  virtual TComPtr<IOTAModule> FindModule(const QString& FileName) = 0;
};

// The docking and desktop framework behind TDockableForm and the desktop registration calls
// (HostForms.h). Optional: without it forms stay plain top-level windows.
struct INTADockingServices : virtual IInterface {
  HOST_IID("{D0C86E0A-AB7F-4721-BB3E-9606A1EE3EB5}");
  using TBase = IInterface;
  virtual void FormCreated(TDockableForm* Form) = 0;
  virtual void FormDestroying(TDockableForm* Form) = 0;
  virtual void ShowForm(TDockableForm* Form) = 0;
  virtual bool IsFloating(TDockableForm* Form) = 0;
  virtual void FocusWindow(TDockableForm* Form) = 0;
  virtual void RegisterDesktopFormClass(const QString& ClassName, const QString& SectionName,
                                        const QString& FormName) = 0;
  virtual void RegisterFieldAddress(const QString& Name, void* Address) = 0;
  virtual void UnregisterFieldAddress(void* Address) = 0;
};

// ---------------------------------------------------------------------------------------------
// The entry point
// ---------------------------------------------------------------------------------------------

// The host's registration procedure: takes a reference to the wizard.
using TWizardRegisterProc = bool (*)(IOTAWizard* Wizard);

// The one symbol a plug-in module exports. It may throw a std::exception (a service the host
// does not offer, for example); the host catches it and reports the load as failed.
using TInitWizardProc = bool (*)(IInterface* Services, TWizardRegisterProc RegisterProc, void* Reserved);
constexpr const char* WizardEntryPoint = "INITWIZARD0001";

#undef HOST_IID
