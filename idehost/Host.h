// The substitute IDE: it loads the plug-in module, offers it the services, keeps the modules the
// IDE has open, docks the plug-in's window, and keeps the splash screen, about box and menu
// entries the plug-in made.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "HostNotifierServices.h"
#include "HostObjects.h"

class QDockWidget;
class QMenu;
class QSplashScreen;

// The services a script can withhold, by their script names; the first iNotifierServiceCount are
// the rows of NotifierServices, in its order.
enum class TServiceId {
  ide,
  versioncontrol,
  compile,
  ideinsight,
  message,
  storage,
  editor,
  debugger,
  modules,
  aboutbox,
  splash,
  services,
  Count
};
static_assert(int(TServiceId::debugger) + 1 == iNotifierServiceCount);
bool ServiceFromName(const QString& strName, TServiceId& Id);
QString ServiceName(TServiceId Id);

class THost {
 public:
  THost(const QString& strPluginPath, bool boolHeadless);
  ~THost();

  // The plug-in module. Load reports a failure on standard error and leaves it unloaded.
  bool Load();
  void Unload();
  // Tests host plug-in code linked into their own program: Load then calls this entry point
  // instead of loading a module.
  void SetLinkedEntryPoint(TInitWizardProc Entry) { FLinkedEntry = Entry; }
  bool Loaded() const { return bool(FWizard); }
  QString PluginPath() const { return FPluginPath; }
  bool Headless() const { return FHeadless; }
  // Where the host's own messages go (a failed load, what the plug-in left at unload): standard
  // error, or the console of the window.
  std::function<void(const QString&)> OnMessage;

  // Which services the next load offers.
  void SetOffered(TServiceId Id, bool boolOffered) { FOffered[size_t(Id)] = boolOffered; }
  bool Offered(TServiceId Id) const;
  bool OfferedToLoad(TServiceId Id) const { return FLoadOffered[size_t(Id)]; }

  // The notifiers a service holds (ide .. debugger).
  THostNotifierList& NotifierList(TServiceId Id);
  // The next about box entry's index, and the next index of a notifier attached to any module.
  void SetNextAboutIndex(int32_t Index) { FAboutIndexes.SetNext(Index); }
  void SetNextModuleIndex(int32_t Index) { FModuleIndexes.SetNext(Index); }
  THostIndexes& ModuleIndexes() { return FModuleIndexes; }

  // Modules and projects, found by file name regardless of ASCII letter case.
  THostModule* FindModule(const QString& strFileName) const;
  TComPtr<THostModule> AddModule(const QString& strFileName, bool boolProject);
  // Drops the module and releases the notifiers still attached to it.
  bool ForgetModule(const QString& strFileName);
  const std::vector<TComPtr<THostModule>>& Modules() const { return FModules; }
  static bool IsProjectFileName(const QString& strFileName);

  // What the plug-in gave the splash screen, the about box and the menu.
  std::vector<THostPluginEntry> FSplashEntries;
  QStringList FSplashMessages;
  std::vector<THostPluginEntry> FAboutEntries;
  QStringList FMenuItems;
  int32_t AddAboutEntry(THostPluginEntry Entry);
  void RemoveAboutEntry(int32_t Index);
  void SplashMessage(const QString& strMessage);
  void SplashEntryAdded();
  // Shows the newest message if the splash screen has not shown it yet (before it closes).
  void FlushSplashMessage();

  // Picks the Tools menu's item TEXT, as a user does; false when there is none.
  bool TriggerMenuItem(const QString& strText);

  // The wizard, held while the plug-in is loaded.
  IOTAWizard* Wizard() const { return FWizard.Get(); }

  // Docking.
  QMainWindow* MainWindow() const { return FMainWindow; }
  void DockForm(TDockableForm* Form);
  void UndockForm(TDockableForm* Form);
  void ShowForm(TDockableForm* Form);
  bool IsFloating(TDockableForm* Form) const;
  const std::vector<TDockableForm*>& Forms() const { return FForms; }
  // The plug-in's log window, or nullptr.
  TDockableForm* LogForm() const;
  QStringList FDesktopClasses;

  // What the IDE's own actions remember between commands: the debug session, the editor windows,
  // the message view's groups.
  struct TSession {
    QString FProcess;  // the program being debugged; empty when none runs
    std::vector<std::pair<QString, int>> FBreakpoints;
    QStringList FEditWindows;  // files with an editor window
    QString FEditFile;         // the file of the active editor window
    QStringList FMessageGroups;
  } FSession;
  // The context object of the current IDE Insight session.
  TComPtr<IInterface> InsightContext();
  void EndInsightSession() { FInsightContext.Reset(); }

  // Builds the Help menu's about dialog for what the about box holds now.
  void ShowAbout();

 private:
  static bool RegisterWizard(IOTAWizard* Wizard);
  void AddMenuItem();
  void ReleaseLeftovers();

  QString FPluginPath;
  bool FHeadless;
  void* FLibrary = nullptr;
  TInitWizardProc FLinkedEntry = nullptr;
  TComPtr<IOTAWizard> FWizard;
  std::array<bool, size_t(TServiceId::Count)> FOffered;
  // What the current load was offered: `without` and `with` take effect at the next load only.
  std::array<bool, size_t(TServiceId::Count)> FLoadOffered;
  bool FStarting = false;

  TComPtr<THostServices> FServices;
  // One THostNotifierService for each row of NotifierServices, and the list each keeps.
  std::array<TComPtr<IInterface>, iNotifierServiceCount> FNotifierServices;
  std::array<THostNotifierList*, iNotifierServiceCount> FNotifierLists{};
  TComPtr<THostSplashServices> FSplash;
  TComPtr<THostAboutServices> FAbout;
  TComPtr<THostModuleServices> FModuleServices;
  TComPtr<THostDockingServices> FDocking;
  friend class THostServices;

  std::vector<TComPtr<THostModule>> FModules;
  TComPtr<IInterface> FInsightContext;
  THostIndexes FAboutIndexes;
  THostIndexes FModuleIndexes;

  QMainWindow* FMainWindow = nullptr;
  QMenu* FToolsMenu = nullptr;
  QSplashScreen* FSplashScreen = nullptr;
  // When the splash screen last showed a message, and whether a newer one waits.
  QElapsedTimer FSplashShown;
  bool FSplashPending = false;
  void ShowSplashMessage(bool boolEvents = true);
  std::vector<TDockableForm*> FForms;
  std::vector<QDockWidget*> FDocks;
  std::vector<QAction*> FMenuActions;
};

// The one host of the process (the registration procedure is a plain function).
THost* TheHost();
