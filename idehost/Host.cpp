#include "Host.h"

#include "HostAboutBox.h"
#include "HostFileNames.h"

#include <dlfcn.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QSplashScreen>
#include <QVBoxLayout>
#include <cstdio>

namespace {
THost* GHost = nullptr;

void Report(const QString& s) { std::fprintf(stderr, "idehost: %s\n", s.toLocal8Bit().constData()); }

const char* const strServiceNames[] = {"ide",     "versioncontrol", "compile", "ideinsight", "message", "storage",
                                       "editor",  "debugger",       "modules", "aboutbox",   "splash",  "services"};
}  // namespace

THost* TheHost() { return GHost; }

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
  if (FHasOverride) {
    FHasOverride = false;
    Used(FOverride);
    return FOverride;
  }
  return FNext++;
}

int32_t THostNotifierList::AddAt(int32_t index, IInterface* Notifier) {
  if (index < 0 || !Notifier) return index;
  // An index given twice replaces the earlier holder, as a host whose slot was reused would.
  if (FItems.count(index)) Remove(index);
  FItems[index] = TComPtr<IInterface>(Notifier);
  FOrder.push_back(index);
  FIndexes.Used(index);
  return index;
}

bool THostNotifierList::Remove(int32_t Index) {
  auto it = FItems.find(Index);
  if (it == FItems.end()) return false;
  TComPtr<IInterface> held = std::move(it->second);
  FItems.erase(it);
  std::erase(FOrder, Index);
  held.Reset();  // the notifier may log its destruction here
  return true;
}

std::vector<TComPtr<IInterface>> THostNotifierList::Notifiers() const {
  std::vector<TComPtr<IInterface>> out;
  for (int32_t i : FOrder) out.push_back(FItems.at(i));
  return out;
}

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
  e.FImage = Image.copy();
  e.FUnregistered = IsUnRegistered;
  e.FLicenseStatus = OwnCopy(LicenseStatus);
  e.FSKUName = OwnCopy(SKUName);
  FHost->FSplashEntries.push_back(e);
  FHost->SplashEntryAdded();
}

void THostSplashServices::StatusMessage(const QString& Message) { FHost->SplashMessage(OwnCopy(Message)); }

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
  FHost->ShowForm(Form);
  Form->activateWindow();
}
void THostDockingServices::RegisterDesktopFormClass(const QString& ClassName, const QString&, const QString&) {
  FHost->FDesktopClasses.push_back(OwnCopy(ClassName));
}
void THostDockingServices::RegisterFieldAddress(const QString&, void*) {}
void THostDockingServices::UnregisterFieldAddress(void*) {}

HRESULT THostServices::QueryInterface(const TGUID& iid, void** obj) {
  THost* h = FHost;
  auto offer = [&](TServiceId id, auto& service) -> bool {
    using T = std::remove_reference_t<decltype(*service.Get())>;
    (void)sizeof(T);
    if (!h->OfferedToLoad(id)) return false;
    return service->QueryInterface(iid, obj) == S_OK;
  };
  *obj = nullptr;
  int row = -1;
  ForEachNotifierService([&](const auto& r, size_t i) {
    if (iid == std::decay_t<decltype(r)>::TService::IID) row = int(i);
  });
  if (row >= 0) return offer(TServiceId(row), h->FNotifierServices[size_t(row)]) ? S_OK : E_NOINTERFACE;
  if (iid == IOTAModuleServices::IID) return offer(TServiceId::modules, h->FModuleServices) ? S_OK : E_NOINTERFACE;
  if (iid == IOTAAboutBoxServices::IID) return offer(TServiceId::aboutbox, h->FAbout) ? S_OK : E_NOINTERFACE;
  if (iid == IOTASplashScreenServices::IID)
    return h->FStarting && offer(TServiceId::splash, h->FSplash) ? S_OK : E_NOINTERFACE;
  if (iid == INTADockingServices::IID) return h->FDocking->QueryInterface(iid, obj);
  return TInterfacedObject::QueryInterface(iid, obj);
}

// ---------------------------------------------------------------------------------------------
// The host
// ---------------------------------------------------------------------------------------------

THost::THost(const QString& strPluginPath, bool boolHeadless) : FPluginPath(strPluginPath), FHeadless(boolHeadless) {
  GHost = this;
  FOffered.fill(true);
  FLoadOffered.fill(true);
  FServices = MakeInterfaced<THostServices>(this);
  ForEachNotifierService([this](const auto& row, size_t i) {
    using TRow = std::decay_t<decltype(row)>;
    auto service = MakeInterfaced<THostNotifierService<typename TRow::TService, typename TRow::TNotifier>>();
    FNotifierLists[i] = &service->FList;
    FNotifierServices[i] = TComPtr<IInterface>(static_cast<typename TRow::TService*>(service.Get()));
  });
  FSplash = MakeInterfaced<THostSplashServices>(this);
  FAbout = MakeInterfaced<THostAboutServices>(this);
  FModuleServices = MakeInterfaced<THostModuleServices>(this);
  FDocking = MakeInterfaced<THostDockingServices>(this);

  FMainWindow = new QMainWindow;
  FMainWindow->setObjectName(QStringLiteral("IDEHostMainWindow"));
  FMainWindow->setWindowTitle(QApplication::applicationDisplayName());
  FMainWindow->resize(1100, 700);
  auto* central = new QLabel(QStringLiteral("IDE Host: the plug-in's window docks at the bottom."), FMainWindow);
  central->setAlignment(Qt::AlignCenter);
  FMainWindow->setCentralWidget(central);
  FToolsMenu = FMainWindow->menuBar()->addMenu(QStringLiteral("&Tools"));
  QMenu* help = FMainWindow->menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("&About..."), [this] { ShowAbout(); });
}

THost::~THost() {
  if (FLibrary || FWizard) Unload();
  FModules.clear();
  delete FMainWindow;
  GHost = nullptr;
}

bool THost::Offered(TServiceId Id) const { return FOffered[size_t(Id)]; }

THostNotifierList& THost::NotifierList(TServiceId Id) {
  Q_ASSERT(int(Id) < iNotifierServiceCount);
  return *FNotifierLists[size_t(Id)];
}


bool THost::RegisterWizard(IOTAWizard* Wizard) {
  THost* h = GHost;
  if (!h || !Wizard) return false;
  h->FWizard = TComPtr<IOTAWizard>(Wizard);
  h->AddMenuItem();
  return true;
}

void THost::AddMenuItem() {
  // The IDE builds a menu item for a menu wizard from its menu text.
  TComPtr<IOTAMenuWizard> menu = Supports<IOTAMenuWizard>(static_cast<IInterface*>(FWizard.Get()));
  if (!menu) return;
  const QString text = OwnCopy(menu->GetMenuText());
  FMenuItems.push_back(text);
  QAction* a = FToolsMenu->addAction(text);
  QObject::connect(a, &QAction::triggered, a, [this] {
    if (FWizard) FWizard->Execute();
  });
  FMenuActions.push_back(a);
}

bool THost::TriggerMenuItem(const QString& strText) {
  for (QAction* a : FMenuActions)
    if (a->text() == strText) {
      a->trigger();
      return true;
    }
  return false;
}

bool THost::Load() {
  if (Loaded() || FLibrary) {
    Report(QStringLiteral("the plug-in is loaded already"));
    return true;
  }
  TInitWizardProc entry = FLinkedEntry;
  if (!entry) {
    FLibrary = dlopen(FPluginPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FLibrary) {
      Report(QStringLiteral("cannot load the plug-in %1: %2").arg(FPluginPath, QString::fromLocal8Bit(dlerror())));
      return false;
    }
    entry = reinterpret_cast<TInitWizardProc>(dlsym(FLibrary, WizardEntryPoint));
  }
  if (!entry) {
    Report(QStringLiteral("the plug-in %1 has no entry point %2").arg(FPluginPath, QLatin1String(WizardEntryPoint)));
    dlclose(FLibrary);
    FLibrary = nullptr;
    return false;
  }
  FLoadOffered = FOffered;
  FStarting = true;
  // Each start has a splash screen of its own.
  FSplashEntries.clear();
  FSplashMessages.clear();
  bool ok = false;
  QString error;
  try {
    IInterface* services = Offered(TServiceId::services) ? static_cast<IInterface*>(FServices.Get()) : nullptr;
    ok = entry(services, &THost::RegisterWizard, nullptr);
    if (!ok) error = QStringLiteral("the entry point returned False");
  } catch (const std::exception& e) {
    error = QStringLiteral("the entry point failed: %1").arg(QString::fromUtf8(e.what()));
  } catch (...) {
    error = QStringLiteral("the entry point failed with an unknown error");
  }
  FStarting = false;
  if (FSplashScreen) {
    FSplashScreen->close();
    FSplashScreen->deleteLater();
    FSplashScreen = nullptr;
  }
  if (!ok || !FWizard) {
    if (error.isEmpty()) error = QStringLiteral("the plug-in registered no wizard");
    Report(QStringLiteral("loading %1 failed: %2").arg(FPluginPath, error));
    Unload();
    return false;
  }
  return true;
}

void THost::ReleaseLeftovers() {
  // Nothing of the plug-in's may outlive its module: release whatever it left with the host.
  size_t left = 0;
  for (int i = 0; i < iNotifierServiceCount; ++i) {
    THostNotifierList& l = NotifierList(TServiceId(i));
    left += l.Count();
    l.ReleaseAll();
  }
  for (auto& m : FModules) {
    left += m->Notifiers().Count();
    m->Notifiers().ReleaseAll();
  }
  if (left) Report(QStringLiteral("the plug-in left %1 notifier(s) with the host at unload; released").arg(left));
  for (TDockableForm* f : std::vector<TDockableForm*>(FForms)) {
    Report(QStringLiteral("the plug-in left its window %1 at unload; destroyed").arg(f->objectName()));
    delete f;
  }
}

void THost::Unload() {
  for (QAction* a : FMenuActions) delete a;
  FMenuActions.clear();
  FMenuItems.clear();
  FWizard.Reset();
  if (FLibrary || FLinkedEntry) ReleaseLeftovers();
  if (FLibrary) {
    dlclose(FLibrary);
    FLibrary = nullptr;
  }
  // The dock and the splash screen of this load were deleted later; headless, no event loop
  // runs to delete them, and they would pile up load after load.
  if (FHeadless) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

THostModule* THost::FindModule(const QString& strFileName) const {
  for (const auto& m : FModules)
    if (SameFileName(m->GetFileName(), strFileName)) return m.Get();
  return nullptr;
}

TComPtr<THostModule> THost::AddModule(const QString& strFileName, bool boolProject) {
  auto m = MakeInterfaced<THostModule>(this, strFileName, boolProject);
  FModules.push_back(m);
  return m;
}

bool THost::ForgetModule(const QString& strFileName) {
  for (auto it = FModules.begin(); it != FModules.end(); ++it)
    if (SameFileName((*it)->GetFileName(), strFileName)) {
      TComPtr<THostModule> m = *it;
      FModules.erase(it);
      m->Notifiers().ReleaseAll();
      return true;
    }
  return false;
}

TComPtr<IInterface> THost::InsightContext() {
  if (!FInsightContext) FInsightContext = TComPtr<IInterface>(MakeInterfaced<THostContext>().Get());
  return FInsightContext;
}

bool THost::IsProjectFileName(const QString& strFileName) {
  return strFileName.endsWith(QLatin1String(".dproj"), Qt::CaseInsensitive) ||
         strFileName.endsWith(QLatin1String(".dpk"), Qt::CaseInsensitive) ||
         strFileName.endsWith(QLatin1String(".groupproj"), Qt::CaseInsensitive);
}

int32_t THost::AddAboutEntry(THostPluginEntry Entry) {
  const int32_t index = FAboutIndexes.Take();
  if (index < 0) return index;
  Entry.FIndex = index;
  FAboutEntries.push_back(Entry);
  return index;
}

void THost::RemoveAboutEntry(int32_t Index) {
  std::erase_if(FAboutEntries, [Index](const THostPluginEntry& e) { return e.FIndex == Index; });
}

void THost::SplashMessage(const QString& strMessage) {
  FSplashMessages.push_back(strMessage);
  if (!FSplashScreen) return;
  FSplashScreen->showMessage(strMessage, Qt::AlignBottom | Qt::AlignLeft, SplashTextColour());
  QApplication::processEvents();
}

void THost::SplashEntryAdded() {
  if (FHeadless) return;
  // The splash screen lists the entries made since it opened for this load.
  if (!FSplashScreen) {
    FSplashScreen = new QSplashScreen(QPixmap(1, 1));
    FSplashScreen->setObjectName(QStringLiteral("SplashScreen"));
    FSplashScreen->setProperty("firstEntry", qulonglong(FSplashEntries.size() - 1));
  }
  const size_t first = size_t(FSplashScreen->property("firstEntry").toULongLong());
  FSplashScreen->setPixmap(DrawSplashPicture(FSplashEntries, first));
  FSplashScreen->show();
  if (!FSplashMessages.isEmpty()) FSplashScreen->showMessage(FSplashMessages.back(), Qt::AlignBottom | Qt::AlignLeft, SplashTextColour());
  QApplication::processEvents();
}

void THost::DockForm(TDockableForm* Form) {
  FForms.push_back(Form);
  auto* dock = new QDockWidget(FMainWindow);
  dock->setObjectName(QStringLiteral("dock%1").arg(FForms.size()));
  dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
  dock->setWidget(Form);
  FMainWindow->addDockWidget(Qt::BottomDockWidgetArea, dock);
  FDocks.push_back(dock);
  // The title follows the form's caption, which the form sets after its base is made.
  QObject::connect(Form, &QWidget::windowTitleChanged, dock, &QDockWidget::setWindowTitle);
}

void THost::UndockForm(TDockableForm* Form) {
  for (size_t i = 0; i < FForms.size(); ++i)
    if (FForms[i] == Form) {
      QDockWidget* dock = FDocks[i];
      FForms.erase(FForms.begin() + qsizetype(i));
      FDocks.erase(FDocks.begin() + qsizetype(i));
      // Taken out of the dock now, so that deleting the dock later cannot delete the form again.
      Form->setParent(nullptr);
      dock->deleteLater();
      return;
    }
}

void THost::ShowForm(TDockableForm* Form) {
  for (size_t i = 0; i < FForms.size(); ++i)
    if (FForms[i] == Form) {
      FDocks[i]->show();
      FDocks[i]->raise();
    }
  Form->show();
}

bool THost::IsFloating(TDockableForm* Form) const {
  for (size_t i = 0; i < FForms.size(); ++i)
    if (FForms[i] == Form) return FDocks[i]->isFloating();
  return true;
}

TDockableForm* THost::LogForm() const {
  for (TDockableForm* f : FForms)
    if (f->objectName() == QLatin1String("frmDockableIDENotifications")) return f;
  return FForms.empty() ? nullptr : FForms.front();
}

void THost::ShowAbout() {
  std::unique_ptr<QDialog> dlg(CreateAboutDialog(FAboutEntries, FMainWindow));
  dlg->exec();
}
