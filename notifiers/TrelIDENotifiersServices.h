// The eight services the wizard registers a long-lived notifier with, in registration order: the
// service, the notifier interface it takes, the plug-in's notifier class, the notifier's name and
// its category. Registration, idehost's services and the tests all go by this one table.
#pragma once

#include <cstddef>
#include <tuple>

#include "TrelIDENotifiersCompileNotifications.h"
#include "TrelIDENotifiersDebuggerNotifications.h"
#include "TrelIDENotifiersEditorNotifications.h"
#include "TrelIDENotifiersIDEInsightNotifications.h"
#include "TrelIDENotifiersIDENotifications.h"
#include "TrelIDENotifiersMessageNotifications.h"
#include "TrelIDENotifiersProjectStorageNotifications.h"
#include "TrelIDENotifiersVersionControlNotififications.h"

template <class TService_, class TNotifier_, class TClass_>
struct TNotifierService {
  using TService = TService_;
  using TNotifier = TNotifier_;
  using TClass = TClass_;
  const char* FName;
  TTrelIDENotification FCategory;
};

// The names are the log's own, misspellings included.
inline constexpr std::tuple NotifierServices{
    TNotifierService<IOTAServices, IOTAIDENotifier, TTrelNotificationsIDENotifier>{"IOTAIDENotifier", kivIDENotifier},
    TNotifierService<IOTAVersionControlServices, IOTAVersionControlNotifier,
                     TTrelIDENotificationsVersionControlNotifier>{"IOTAVersionControlNotifier",
                                                                  kivVersionControlNotifier},
    TNotifierService<IOTACompileServices, IOTACompileNotifier, TTrelIDENotificationsCompileNotifier>{
        "IOTACompileNotifier", kivCompileNotifier},
    TNotifierService<IOTAIDEInsightServices, IOTAIDEInsightNotifier, TTrelIDENotificationsIDEInsightNotifier>{
        "IOTAIDEInsightNotifier", kivIDEInsightNotifier},
    TNotifierService<IOTAMessageServices, IOTAMessageNotifier, TTrelIDENotificationsMessageNotifier>{
        "IOTAMessageNotifier", kivMessageNotifier},
    TNotifierService<IOTAProjectFileStorage, IOTAProjectFileStorageNotifier,
                     TTrelNotificationsProjectFileStorageNotifier>{"IOTAProjectFileStorageNotifier",
                                                                   kivProjectFileStorageNotifier},
    TNotifierService<IOTAEditorServices, INTAEditServicesNotifier, TTrelNotificationsEditorNotifier>{
        "INTAEditorServicesNotifier", kivEditorNotifier},
    TNotifierService<IOTADebuggerServices, IOTADebuggerNotifier, TTrelNotificationsDebuggerNotifier>{
        "IOTADebufferNotifier", kivDebuggerNotifier},
};

inline constexpr int iNotifierServiceCount = int(std::tuple_size_v<decltype(NotifierServices)>);

// Calls f(row, index) for each row, in table order; the row's type names its service, notifier
// interface and class (std::decay_t<decltype(row)>::TService ...).
template <class F>
void ForEachNotifierService(F&& f) {
  std::apply(
      [&](const auto&... row) {
        size_t i = 0;
        (f(row, i++), ...);
      },
      NotifierServices);
}
