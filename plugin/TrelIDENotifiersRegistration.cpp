// The wizard's share of the long-lived notifiers' lifetime: registration in table order at load,
// removal in the same order at unload.
#include "TrelIDENotifiersCompileNotifications.h"
#include "TrelIDENotifiersDebuggerNotifications.h"
#include "TrelIDENotifiersEditorNotifications.h"
#include "TrelIDENotifiersIDEInsightNotifications.h"
#include "TrelIDENotifiersIDENotifications.h"
#include "TrelIDENotifiersMessageNotifications.h"
#include "TrelIDENotifiersProjectStorageNotifications.h"
#include "TrelIDENotifiersVersionControlNotififications.h"
#include "TrelIDENotifiersWizard.h"

namespace {

// Creates the notifier, asks the host for its service (raising when the host lacks it) and
// registers the notifier; from then on the service holds the only reference.
template <class TNotifierClass, class TService, class TInterface>
int32_t Register(const char* strNotifier, TTrelIDENotification iNotification) {
  TComPtr<TNotifierClass> notifier =
      MakeInterfaced<TNotifierClass>(QString::fromLatin1(strNotifier), QString(), iNotification);
  TComPtr<TService> service = GetService<TService>();
  return service->AddNotifier(static_cast<TInterface*>(notifier.Get()));
}

// Removal also runs from the wizard's destructor, where an error cannot propagate: a service the
// host no longer offers is skipped, and the host releases what it still holds at unload.
template <class TService>
void Unregister(int32_t iIndex) {
  if (TComPtr<TService> service = Supports<TService>(IDEServices.Get())) service->RemoveNotifier(iIndex);
}

}  // namespace

void TTrelIDENotifiersWizard::RegisterNotifiers() {
  // The bit of a row is set only once its index is stored: a construction that stops part-way
  // removes exactly the registrations that took place.
  FIDENotifier = Register<TTrelNotificationsIDENotifier, IOTAServices, IOTAIDENotifier>(
      "IOTAIDENotifier", kivIDENotifier);
  FRegistered |= 1u << 0;
  FVersionControlNotifier =
      Register<TTrelIDENotificationsVersionControlNotifier, IOTAVersionControlServices, IOTAVersionControlNotifier>(
          "IOTAVersionControlNotifier", kivVersionControlNotifier);
  FRegistered |= 1u << 1;
  FCompileNotifier = Register<TTrelIDENotificationsCompileNotifier, IOTACompileServices, IOTACompileNotifier>(
      "IOTACompileNotifier", kivCompileNotifier);
  FRegistered |= 1u << 2;
  FIDEInsightNotifier =
      Register<TTrelIDENotificationsIDEInsightNotifier, IOTAIDEInsightServices, IOTAIDEInsightNotifier>(
          "IOTAIDEInsightNotifier", kivIDEInsightNotifier);
  FRegistered |= 1u << 3;
  FMessageNotfier = Register<TTrelIDENotificationsMessageNotifier, IOTAMessageServices, IOTAMessageNotifier>(
      "IOTAMessageNotifier", kivMessageNotifier);
  FRegistered |= 1u << 4;
  FProjectFileStorageNotifier = Register<TTrelNotificationsProjectFileStorageNotifier, IOTAProjectFileStorage,
                                         IOTAProjectFileStorageNotifier>("IOTAProjectFileStorageNotifier",
                                                                         kivProjectFileStorageNotifier);
  FRegistered |= 1u << 5;
  FEditorNotifier = Register<TTrelNotificationsEditorNotifier, IOTAEditorServices, INTAEditServicesNotifier>(
      "INTAEditorServicesNotifier", kivEditorNotifier);
  FRegistered |= 1u << 6;
  FDebuggerNotifier = Register<TTrelNotificationsDebuggerNotifier, IOTADebuggerServices, IOTADebuggerNotifier>(
      "IOTADebufferNotifier", kivDebuggerNotifier);
  FRegistered |= 1u << 7;
}

void TTrelIDENotifiersWizard::UnregisterNotifiers() {
  // The same order as registration (not reversed); the fields keep their values.
  const uint32_t registered = std::exchange(FRegistered, 0u);
  auto row = [registered](int iRow, int32_t iIndex) { return (registered >> iRow & 1u) && iIndex >= 0; };
  if (row(0, FIDENotifier)) Unregister<IOTAServices>(FIDENotifier);
  if (row(1, FVersionControlNotifier)) Unregister<IOTAVersionControlServices>(FVersionControlNotifier);
  if (row(2, FCompileNotifier)) Unregister<IOTACompileServices>(FCompileNotifier);
  if (row(3, FIDEInsightNotifier)) Unregister<IOTAIDEInsightServices>(FIDEInsightNotifier);
  if (row(4, FMessageNotfier)) Unregister<IOTAMessageServices>(FMessageNotfier);
  if (row(5, FProjectFileStorageNotifier)) Unregister<IOTAProjectFileStorage>(FProjectFileStorageNotifier);
  if (row(6, FEditorNotifier)) Unregister<IOTAEditorServices>(FEditorNotifier);
  if (row(7, FDebuggerNotifier)) Unregister<IOTADebuggerServices>(FDebuggerNotifier);
}
