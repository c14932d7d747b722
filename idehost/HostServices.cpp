// The services the host offers the plug-in, and what they keep: the notifier lists of the
// notifier services, the modules with their notifiers, the splash screen's, about box's, module
// and docking services, and the services interface that answers for all of them.
#include <QDockWidget>

#include "Host.h"

namespace {
// Indexed by the value of TServiceId in both directions, so the names must stand in the enum's
// order, one for each value below Count.
const char* const strServiceNames[] = {"ide",    "versioncontrol", "compile", "ideinsight", "message", "storage",
                                       "editor", "debugger",       "modules", "aboutbox",   "splash",  "services"};
}  // namespace

// The match is exact, including case. Id is written only on success; on false it keeps what the
// caller had in it.
bool ServiceFromName(const QString& strName, TServiceId& Id) {
  for (int i = 0; i < int(TServiceId::Count); ++i)
    if (strName == QLatin1String(strServiceNames[i])) {
      Id = TServiceId(i);
      return true;
    }
  return false;
}

QString ServiceName(TServiceId Id) { return QString::fromLatin1(strServiceNames[int(Id)]); }

// ---------------------------------------------------------------------------------------------
// Notifier lists, modules and services
// ---------------------------------------------------------------------------------------------

int32_t THostIndexes::Take() {
  // A forced index serves one call: the flag is cleared here, and the next call counts on from
  // FNext.
  if (FHasOverride) {
    FHasOverride = false;
    Used(FOverride);
    return FOverride;
  }
  return FNext++;
}

int32_t THostNotifierList::AddAt(int32_t index, IInterface* Notifier) {
  // A negative index or a null notifier stores nothing, yet the index is returned unchanged, so
  // the result alone does not prove a registration.
  if (index < 0 || !Notifier) return index;
  // An index given twice replaces the earlier holder, as a host whose slot was reused would.
  if (FItems.count(index)) Remove(index);
  // FItems holds the reference and FOrder the order of registration; the two must list the same
  // indexes. A replaced index moves to the end: with 0, 1, 2 registered, adding 1 again gives 0,
  // 2, 1.
  FItems[index] = TComPtr<IInterface>(Notifier);
  FOrder.push_back(index);
  FIndexes.Used(index);
  return index;
}

bool THostNotifierList::Remove(int32_t Index) {
  auto it = FItems.find(Index);
  if (it == FItems.end()) return false;
  // The reference is moved out before the entry is erased, so that a last release happens once
  // both containers have forgotten the index. A destructor that calls back into the list then
  // finds it consistent.
  TComPtr<IInterface> held = std::move(it->second);
  FItems.erase(it);
  std::erase(FOrder, Index);
  held.Reset();  // the notifier may log its destruction here
  return true;
}

// Returns copies that hold their own references, in registration order, so a caller can walk the
// result while notifiers are added to or removed from the list.
std::vector<TComPtr<IInterface>> THostNotifierList::Notifiers() const {
  std::vector<TComPtr<IInterface>> out;
  for (int32_t i : FOrder) out.push_back(FItems.at(i));
  return out;
}

// Takes the front anew each time, because Remove shortens FOrder and a notifier's destruction may
// change the list too; an iterator would not survive that.
void THostNotifierList::ReleaseAll() {
  while (!FOrder.empty()) Remove(FOrder.front());
}

THostModule::THostModule(THost* Host, const QString& strFileName, bool boolProject)
    : FHost(Host), FFileName(strFileName), FProject(boolProject) {}

THostModule::~THostModule() = default;

HRESULT THostModule::QueryInterface(const TGUID& iid, void** obj) {
  // Only a project answers the project interface.
  if (iid == IOTAProject::IID && !FProject) {
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  return TImplements::QueryInterface(iid, obj);
}

int32_t THostModule::AddNotifier(IOTAModuleNotifier* Notifier) {
  // One count for every module, so that an index is never handed out twice.
  return FNotifiers.AddAt(FHost->ModuleIndexes().Take(), Notifier);
}

void THostModule::RemoveNotifier(int32_t Index) { FNotifiers.Remove(Index); }

void THostSplashServices::AddPluginBitmap(const QString& Caption, const QImage& Image, bool IsUnRegistered,
                                          const QString& LicenseStatus, const QString& SKUName) {
  THostPluginEntry e;
  e.FTitle = OwnCopy(Caption);
  // copy() duplicates the pixels, so the entry does not depend on image memory that belongs to the
  // plug-in.
  e.FImage = Image.copy();
  e.FUnregistered = IsUnRegistered;
  e.FLicenseStatus = OwnCopy(LicenseStatus);
  e.FSKUName = OwnCopy(SKUName);
  // The entry joins the list before the host is told of it, so the list is already complete when
  // SplashEntryAdded runs.
  FHost->FSplashEntries.push_back(e);
  FHost->SplashEntryAdded();
}

void THostSplashServices::StatusMessage(const QString& Message) { FHost->SplashMessage(OwnCopy(Message)); }

// The index returned here is the one RemovePluginInfo takes. The last parameter is ignored.
int32_t THostAboutServices::AddPluginInfo(const QString& Title, const QString& Description, const QImage& Image,
                                          bool IsUnRegistered, const QString& LicenseStatus, const QString& SKUName,
                                          int32_t) {
  THostPluginEntry e;
  e.FTitle = OwnCopy(Title);
  e.FDescription = OwnCopy(Description);
  e.FImage = Image.copy();
  e.FUnregistered = IsUnRegistered;
  e.FLicenseStatus = OwnCopy(LicenseStatus);
  e.FSKUName = OwnCopy(SKUName);
  return FHost->AddAboutEntry(e);
}

void THostAboutServices::RemovePluginInfo(int32_t Index) { FHost->RemoveAboutEntry(Index); }

TComPtr<IOTAModule> THostModuleServices::FindModule(const QString& FileName) {
  return TComPtr<IOTAModule>(FHost->FindModule(FileName));
}

void THostDockingServices::FormCreated(TDockableForm* Form) { FHost->DockForm(Form); }
void THostDockingServices::FormDestroying(TDockableForm* Form) { FHost->UndockForm(Form); }
void THostDockingServices::ShowForm(TDockableForm* Form) { FHost->ShowForm(Form); }
bool THostDockingServices::IsFloating(TDockableForm* Form) { return FHost->IsFloating(Form); }
void THostDockingServices::FocusWindow(TDockableForm* Form) {
  // Shown first, since a hidden window cannot become the active one.
  FHost->ShowForm(Form);
  Form->activateWindow();
}
void THostDockingServices::RegisterDesktopFormClass(const QString& ClassName, const QString&, const QString&) {
  FHost->FDesktopClasses.push_back(OwnCopy(ClassName));
}
void THostDockingServices::RegisterFieldAddress(const QString&, void*) {}
void THostDockingServices::UnregisterFieldAddress(void*) {}

// Tries the notifier services first, then the module, about box, splash and docking services, and
// leaves other interfaces to the base class. *obj is cleared beforehand, so a refused query leaves
// null.
HRESULT THostServices::QueryInterface(const TGUID& iid, void** obj) {
  THost* h = FHost;
  auto offer = [&](TServiceId id, auto& service) -> bool {
    using T = std::remove_reference_t<decltype(*service.Get())>;
    (void)sizeof(T);
    // Asked at each query, so a service that is not offered looks to the plug-in just like an
    // interface the host does not know.
    if (!h->OfferedToLoad(id)) return false;
    return service->QueryInterface(iid, obj) == S_OK;
  };
  *obj = nullptr;
  int row = -1;
  // Finds the notifier service whose interface is asked for; row stays -1 when none matches. The
  // row number is then used as a TServiceId too, so these services must have the first enum
  // values, in the same order.
  ForEachNotifierService([&](const auto& r, size_t i) {
    if (iid == std::decay_t<decltype(r)>::TService::IID) row = int(i);
  });
  if (row >= 0) return offer(TServiceId(row), h->FNotifierServices[size_t(row)]) ? S_OK : E_NOINTERFACE;
  if (iid == IOTAModuleServices::IID) return offer(TServiceId::modules, h->FModuleServices) ? S_OK : E_NOINTERFACE;
  if (iid == IOTAAboutBoxServices::IID) return offer(TServiceId::aboutbox, h->FAbout) ? S_OK : E_NOINTERFACE;
  // Offered only while FStarting is set; later queries get E_NOINTERFACE.
  if (iid == IOTASplashScreenServices::IID)
    return h->FStarting && offer(TServiceId::splash, h->FSplash) ? S_OK : E_NOINTERFACE;
  // Docking does not pass through offer, so it is answered whatever the list of offered services
  // says.
  if (iid == INTADockingServices::IID) return h->FDocking->QueryInterface(iid, obj);
  return TInterfacedObject::QueryInterface(iid, obj);
}
