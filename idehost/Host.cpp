/*
 * Drives the life of a plug-in inside the host, from building the service objects to releasing
 * what is left when its module goes. The constructor creates the services and the main window;
 * Load then finds an entry point, in a shared library or linked in, and calls it with the services
 * object and RegisterWizard. The plug-in calls back through that plain function, which reaches the
 * host by the global GHost and stores the wizard. A load counts as successful only when the entry
 * point returns true and a wizard is held; otherwise Load runs Unload to undo what was half done.
 * The rest keeps the open modules and the about box entries.
 */
#include "Host.h"

#include "HostFileNames.h"

#include <dlfcn.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSplashScreen>
#include <cstdio>

namespace {
THost* GHost = nullptr;

void Report(const QString& s) {
  if (GHost && GHost->OnMessage) GHost->OnMessage(s);
  else std::fprintf(stderr, "idehost: %s\n", s.toLocal8Bit().constData());
}
}  // namespace

THost* TheHost() { return GHost; }

// The host: loading and unloading the plug-in, its modules and about box entries. Its services
// are in HostServices.cpp, the docking, splash screen and menu in HostDocking.cpp.

THost::THost(const QString& strPluginPath, bool boolHeadless) : FPluginPath(strPluginPath), FHeadless(boolHeadless) {
  GHost = this;
  FOffered.fill(true);
  FLoadOffered.fill(true);
  FServices = MakeInterfaced<THostServices>(this);
  // The row index doubles as the TServiceId value, so row 0 is ide and row 7 is debugger.
  // FNotifierLists points into the service objects, so the references in FNotifierServices must
  // live as long as those pointers are used.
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
  // A linked entry point leaves FLibrary null, so FWizard is what shows that such a load needs
  // undoing.
  if (FLibrary || FWizard) Unload();
  delete FSplashScreen;  // still open only when a load never returned to close it
  FModules.clear();
  delete FMainWindow;
  GHost = nullptr;
}

bool THost::Offered(TServiceId Id) const { return FOffered[size_t(Id)]; }

THostNotifierList& THost::NotifierList(TServiceId Id) {
  Q_ASSERT(int(Id) < iNotifierServiceCount);
  return *FNotifierLists[size_t(Id)];
}

// Runs inside the entry point call, before Load knows the outcome; the menu item made here is
// removed by Unload if the load then fails.
bool THost::RegisterWizard(IOTAWizard* Wizard) {
  THost* h = GHost;
  if (!h || !Wizard) return false;
  h->FWizard = TComPtr<IOTAWizard>(Wizard);
  h->AddMenuItem();
  return true;
}

bool THost::Load() {
  if (Loaded() || FLibrary) {
    Report(QStringLiteral("the plug-in is loaded already"));
    return true;
  }
  TInitWizardProc entry = FLinkedEntry;
  if (!entry) {
    // RTLD_NOW makes a module with unresolved symbols fail here, where it can be reported, and not
    // later at a first call.
    FLibrary = dlopen(FPluginPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FLibrary) {
      Report(QStringLiteral("cannot load the plug-in %1: %2").arg(FPluginPath, QString::fromLocal8Bit(dlerror())));
      return false;
    }
    entry = reinterpret_cast<TInitWizardProc>(dlsym(FLibrary, WizardEntryPoint));
  }
  // A linked entry point is never null here, so this branch always has an open library to close.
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
    // Withholding `services` hands the entry point a null pointer, while the other choices leave
    // the object itself in place.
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
    FlushSplashMessage();
    FSplashScreen->close();
    FSplashScreen->deleteLater();
    FSplashScreen = nullptr;
  }
  // The error is still empty only when the entry point returned true without registering a wizard.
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
  // Iterates over a copy, because a form's destructor withdraws it from the host while this loop
  // runs.
  for (TDockableForm* f : std::vector<TDockableForm*>(FForms)) {
    Report(QStringLiteral("the plug-in left its window %1 at unload; destroyed").arg(f->objectName()));
    delete f;
  }
}

// The order matters: the wizard goes first, so what its release removes is not counted as left
// over, and dlclose comes last, because the destructors of the plug-in's objects are code in that
// library.
void THost::Unload() {
  for (QAction* a : FMenuActions) delete a;
  FMenuActions.clear();
  FMenuItems.clear();
  FWizard.Reset();
  // FWizard has just been reset, so the linked entry point serves as the sign that plug-in code
  // may have left something.
  if (FLibrary || FLinkedEntry) ReleaseLeftovers();
  if (FLibrary) {
    dlclose(FLibrary);
    FLibrary = nullptr;
  }
  // The dock and the splash screen of this load were deleted later; headless, no event loop
  // runs to delete them, and they would pile up load after load.
  if (FHeadless) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The pointer is borrowed: FModules keeps the reference, so it must not be used after ForgetModule
// drops the module.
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
      // This reference keeps the module alive after the erase, so its notifiers are released when
      // FindModule no longer returns it.
      TComPtr<THostModule> m = *it;
      FModules.erase(it);
      m->Notifiers().ReleaseAll();
      return true;
    }
  return false;
}

// Created on first use and then shared, so calls within one session get the same object until
// EndInsightSession drops it.
TComPtr<IInterface> THost::InsightContext() {
  if (!FInsightContext) FInsightContext = TComPtr<IInterface>(MakeInterfaced<THostContext>().Get());
  return FInsightContext;
}

bool THost::IsProjectFileName(const QString& strFileName) {
  return strFileName.endsWith(QLatin1String(".dproj"), Qt::CaseInsensitive) ||
         strFileName.endsWith(QLatin1String(".dpk"), Qt::CaseInsensitive) ||
         strFileName.endsWith(QLatin1String(".groupproj"), Qt::CaseInsensitive);
}

// A negative index from Take goes back to the caller unchanged, and no entry is stored.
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
