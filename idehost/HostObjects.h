// The host's side of the interfaces: its services with the notifiers they hold, its modules and
// projects, and the objects it passes to callbacks.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "HostForms.h"
#include "HostInterfaces.h"

// A copy that owns its characters: what the host keeps from the plug-in must not point into the
// plug-in's module, which may be unloaded before the host lets go.
inline QString OwnCopy(const QString& s) { return QString(s.constData(), s.size()); }

// The indexes a host hands out: counting up, unless a script has set the next one (a negative
// one is a refusal).
class THostIndexes {
 public:
  int32_t Take();
  void SetNext(int32_t Index) {
    FOverride = Index;
    FHasOverride = true;
  }
  // An index handed out by other means is never handed out again.
  void Used(int32_t Index) {
    if (Index >= FNext) FNext = Index + 1;
  }

 private:
  int32_t FNext = 0;
  int32_t FOverride = 0;
  bool FHasOverride = false;
};

// Where a notifier is held: a service's list or a module's list, keyed by the index handed out.
class THostNotifierList {
 public:
  int32_t Add(IInterface* Notifier) { return AddAt(FIndexes.Take(), Notifier); }
  // Keeps the notifier under Index; a negative index keeps nothing.
  int32_t AddAt(int32_t Index, IInterface* Notifier);
  // Releases the reference at once; false when no notifier has that index.
  bool Remove(int32_t Index);
  void SetNextIndex(int32_t Index) { FIndexes.SetNext(Index); }
  std::vector<TComPtr<IInterface>> Notifiers() const;
  size_t Count() const { return FItems.size(); }
  // Releases every notifier still held, oldest first.
  void ReleaseAll();

 private:
  std::map<int32_t, TComPtr<IInterface>> FItems;
  std::vector<int32_t> FOrder;
  THostIndexes FIndexes;
};

class THost;

// A module or project the IDE has open. The host holds it; notifiers attached to it are kept in
// its list.
class THostModule : public TImplements<TInterfacedObject, IOTAProject> {
 public:
  THostModule(THost* Host, const QString& strFileName, bool boolProject);
  ~THostModule() override;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  QString GetFileName() override { return FFileName; }
  int32_t AddNotifier(IOTAModuleNotifier* Notifier) override;
  void RemoveNotifier(int32_t Index) override;

  void SetFileName(const QString& strFileName) { FFileName = strFileName; }
  bool IsProject() const { return FProject; }
  THostNotifierList& Notifiers() { return FNotifiers; }
  // A project's units (a group's projects), as the project manager lists them.
  QStringList FUnits;

 private:
  THost* FHost;
  QString FFileName;
  bool FProject;
  THostNotifierList FNotifiers;
};

// Small objects passed to callbacks.
class THostMessageGroup : public TImplements<TInterfacedObject, IOTAMessageGroup> {
 public:
  explicit THostMessageGroup(const QString& s) : FName(s) {}
  QString GetName() override { return FName; }
  QString FName;
};
class THostInsightService : public TImplements<TInterfacedObject, IOTAIDEInsightService> {
 public:
  explicit THostInsightService(int32_t n) : FCount(n) {}
  int32_t GetCategoryCount() override { return FCount; }
  int32_t FCount;
};
class THostEditWindow : public TImplements<TInterfacedObject, INTAEditWindow> {
 public:
  explicit THostEditWindow(TCustomForm* Form) : FForm(Form) {}
  ~THostEditWindow() override { delete FForm; }
  TCustomForm* GetForm() override { return FForm; }
  TCustomForm* FForm;
};
class THostEditView : public TImplements<TInterfacedObject, IOTAEditView> {
 public:
  explicit THostEditView(int32_t n) : FTopRow(n) {}
  int32_t GetTopRow() override { return FTopRow; }
  int32_t FTopRow;
};
class THostBreakpoint : public TImplements<TInterfacedObject, IOTABreakpoint> {
 public:
  THostBreakpoint(const QString& f, int32_t l) : FFileName(f), FLine(l) {}
  QString GetFileName() override { return FFileName; }
  int32_t GetLineNumber() override { return FLine; }
  QString FFileName;
  int32_t FLine;
};
class THostProcess : public TImplements<TInterfacedObject, IOTAProcess> {
 public:
  explicit THostProcess(const QString& s) : FName(s) {}
  QString GetName() override { return FName; }
  QString FName;
};
class THostXMLNode : public TImplements<TInterfacedObject, IXMLNode> {};
class THostInterfaceList : public TImplements<TInterfacedObject, IInterfaceList> {};
class THostContext : public TInterfacedObject {};

// One service that keeps notifiers of one interface.
template <class TService, class TNotifier>
class THostNotifierService : public TImplements<TInterfacedObject, TService> {
 public:
  int32_t AddNotifier(TNotifier* Notifier) override { return FList.Add(Notifier); }
  void RemoveNotifier(int32_t Index) override { FList.Remove(Index); }
  THostNotifierList FList;
};

// An entry of the splash screen or the about box, as the host keeps it.
struct THostPluginEntry {
  QString FTitle;
  QString FDescription;
  QImage FImage;
  bool FUnregistered = false;
  QString FLicenseStatus;
  QString FSKUName;
  int32_t FIndex = -1;
};

class THostSplashServices : public TImplements<TInterfacedObject, IOTASplashScreenServices> {
 public:
  explicit THostSplashServices(THost* Host) : FHost(Host) {}
  void AddPluginBitmap(const QString& Caption, const QImage& Image, bool IsUnRegistered, const QString& LicenseStatus,
                       const QString& SKUName) override;
  void StatusMessage(const QString& Message) override;
  THost* FHost;
};

class THostAboutServices : public TImplements<TInterfacedObject, IOTAAboutBoxServices> {
 public:
  explicit THostAboutServices(THost* Host) : FHost(Host) {}
  int32_t AddPluginInfo(const QString& Title, const QString& Description, const QImage& Image, bool IsUnRegistered,
                        const QString& LicenseStatus, const QString& SKUName, int32_t Reserved) override;
  void RemovePluginInfo(int32_t Index) override;
  THost* FHost;
};

class THostModuleServices : public TImplements<TInterfacedObject, IOTAModuleServices> {
 public:
  explicit THostModuleServices(THost* Host) : FHost(Host) {}
  TComPtr<IOTAModule> FindModule(const QString& FileName) override;
  THost* FHost;
};

class THostDockingServices : public TImplements<TInterfacedObject, INTADockingServices> {
 public:
  explicit THostDockingServices(THost* Host) : FHost(Host) {}
  void FormCreated(TDockableForm* Form) override;
  void FormDestroying(TDockableForm* Form) override;
  void ShowForm(TDockableForm* Form) override;
  bool IsFloating(TDockableForm* Form) override;
  void FocusWindow(TDockableForm* Form) override;
  void RegisterDesktopFormClass(const QString& ClassName, const QString& SectionName, const QString& FormName) override;
  void RegisterFieldAddress(const QString& Name, void* Address) override;
  void UnregisterFieldAddress(void* Address) override;
  THost* FHost;
};

// The services object handed to the plug-in's entry point: asked for a service's identity it
// answers with that service, unless the script has withdrawn it.
class THostServices : public TInterfacedObject {
 public:
  explicit THostServices(THost* Host) : FHost(Host) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  THost* FHost;
};
