#include "TrelIDENotifiersWizard.h"

#include "TrelDockableIDENotificationsForm.h"
#include "TrelIDENotificationsAboutBox.h"
#include "TrelIDENotificationsSplashScreen.h"

namespace {
void Log(const QString& strLine) { SendNotification(kivWizard, strLine); }
}  // namespace

TTrelIDENotifiersWizard::TTrelIDENotifiersWizard(const QString& strNotifier, const QString& strFileName,
                                                 TTrelIDENotification iNotification)
    : TImplements(strNotifier, strFileName, iNotification) {
  try {
    RegisterSplashEntry();
    RegisterAboutEntry();
    FAboutRegistered = true;
    RegisterNotifiers();
    TfrmDockableIDENotifications::CreateDockableBrowser();
  } catch (...) {
    // A construction that stops part-way leaves nothing registered with the host.
    UnregisterNotifiers();
    if (FAboutRegistered) UnregisterAboutEntry();
    TfrmDockableIDENotifications::RemoveDockableBrowser();
    throw;
  }
}

TTrelIDENotifiersWizard::~TTrelIDENotifiersWizard() {
  UnregisterNotifiers();
  if (FAboutRegistered) UnregisterAboutEntry();
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  // The wizard is the last of the plug-in the host lets go of: nothing may keep the host's
  // services past the host.
  IDEServices.Reset();
}

QString TTrelIDENotifiersWizard::GetIDString() {
  const QString r = QString::fromLatin1("TrelIDENotifiers.Vaskell");
  Log(QString::fromLatin1("IOTAWizard.GetIDString = Result: %1").arg(r));
  return r;
}

QString TTrelIDENotifiersWizard::GetName() {
  const QString r = QString::fromLatin1("TrelIDENotifiers");
  Log(QString::fromLatin1("IOTAWizard.GetName = Result: %1").arg(r));
  return r;
}

TWizardState TTrelIDENotifiersWizard::GetState() {
  Log(QString::fromLatin1("IOTAWizard.GetState = Result: [wsEnabled]"));
  return wsEnabled;
}

void TTrelIDENotifiersWizard::Execute() {
  Log(QString::fromLatin1("IOTAWizard.Execute"));
  TfrmDockableIDENotifications::ShowDockableBrowser();
}

QString TTrelIDENotifiersWizard::GetMenuText() {
  const QString r = QString::fromLatin1("IDE Notifiers");
  Log(QString::fromLatin1("IOTAMenuWizard.GetMenuText = Result: %1").arg(r));
  return r;
}

// The entry point. Without a services interface no wizard is made: every step of its
// construction needs the host's services. An error during construction propagates to the host
// as a std::exception, after the construction has undone what it did.
extern "C" __attribute__((visibility("default"))) bool INITWIZARD0001(IInterface* Services,
                                                                      TWizardRegisterProc RegisterProc, void*) {
  const bool result = Services != nullptr;
  if (!result) return false;
  IDEServices = TComPtr<IInterface>(Services);
  try {
    TComPtr<TTrelIDENotifiersWizard> wizard =
        MakeInterfaced<TTrelIDENotifiersWizard>(QString::fromLatin1("IOTAWizard"), QString(), kivWizard);
    if (RegisterProc) RegisterProc(static_cast<IOTAWizard*>(wizard.Get()));
  } catch (...) {
    IDEServices.Reset();
    throw;
  }
  return result;
}
