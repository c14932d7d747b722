// The plug-in's half of the services table (host/HostNotifierServices.h): for each service the
// wizard registers a long-lived notifier with, in the same order, the plug-in's notifier class,
// the notifier's name and its category. Registration and the tests go by this one table.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "HostNotifierServices.h"
#include "TrelIDENotifiersCompileNotifications.h"
#include "TrelIDENotifiersDebuggerNotifications.h"
#include "TrelIDENotifiersEditorNotifications.h"
#include "TrelIDENotifiersIDEInsightNotifications.h"
#include "TrelIDENotifiersIDENotifications.h"
#include "TrelIDENotifiersMessageNotifications.h"
#include "TrelIDENotifiersProjectStorageNotifications.h"
#include "TrelIDENotifiersVersionControlNotififications.h"

template <class TClass_>
struct TNotifierClass {
  using TClass = TClass_;
  const char* FName;
  TTrelIDENotification FCategory;
};

// The names are the log's own, misspellings included.
inline constexpr std::tuple NotifierClasses{
    TNotifierClass<TTrelNotificationsIDENotifier>{"IOTAIDENotifier", kivIDENotifier},
    TNotifierClass<TTrelIDENotificationsVersionControlNotifier>{"IOTAVersionControlNotifier",
                                                                kivVersionControlNotifier},
    TNotifierClass<TTrelIDENotificationsCompileNotifier>{"IOTACompileNotifier", kivCompileNotifier},
    TNotifierClass<TTrelIDENotificationsIDEInsightNotifier>{"IOTAIDEInsightNotifier", kivIDEInsightNotifier},
    TNotifierClass<TTrelIDENotificationsMessageNotifier>{"IOTAMessageNotifier", kivMessageNotifier},
    TNotifierClass<TTrelNotificationsProjectFileStorageNotifier>{"IOTAProjectFileStorageNotifier",
                                                                 kivProjectFileStorageNotifier},
    TNotifierClass<TTrelNotificationsEditorNotifier>{"INTAEditorServicesNotifier", kivEditorNotifier},
    TNotifierClass<TTrelNotificationsDebuggerNotifier>{"IOTADebufferNotifier", kivDebuggerNotifier},
};

// Calls f(service, notifier, index) for each row, in table order: service is the host's row
// (its type names TService and TNotifier), notifier the plug-in's (TClass, FName, FCategory).
template <class F>
void ForEachNotifierClass(F&& f) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    (f(std::get<I>(NotifierServices), std::get<I>(NotifierClasses), I), ...);
  }
  (std::make_index_sequence<size_t(iNotifierServiceCount)>{});
}

// Both halves have a row for each service, and each row's class implements the notifier
// interface its service takes.
static_assert(std::tuple_size_v<decltype(NotifierClasses)> == size_t(iNotifierServiceCount));
static_assert([]<size_t... I>(std::index_sequence<I...>) {
  return (std::is_base_of_v<typename std::tuple_element_t<I, decltype(NotifierServices)>::TNotifier,
                            typename std::tuple_element_t<I, decltype(NotifierClasses)>::TClass> &&
          ...);
}(std::make_index_sequence<size_t(iNotifierServiceCount)>{}));
