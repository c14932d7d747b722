// The eight services a plug-in registers a long-lived notifier with, in registration order, each
// with the notifier interface it takes. idehost offers them by this table; the plug-in's own half
// (notifiers/TrelIDENotifiersServices.h) adds its notifier class, name and category to each row.
#pragma once

#include <cstddef>
#include <tuple>

#include "HostInterfaces.h"

template <class TService_, class TNotifier_>
struct TNotifierServiceEntry {
  using TService = TService_;
  using TNotifier = TNotifier_;
};

inline constexpr std::tuple NotifierServices{
    TNotifierServiceEntry<IOTAServices, IOTAIDENotifier>{},
    TNotifierServiceEntry<IOTAVersionControlServices, IOTAVersionControlNotifier>{},
    TNotifierServiceEntry<IOTACompileServices, IOTACompileNotifier>{},
    TNotifierServiceEntry<IOTAIDEInsightServices, IOTAIDEInsightNotifier>{},
    TNotifierServiceEntry<IOTAMessageServices, IOTAMessageNotifier>{},
    TNotifierServiceEntry<IOTAProjectFileStorage, IOTAProjectFileStorageNotifier>{},
    TNotifierServiceEntry<IOTAEditorServices, INTAEditServicesNotifier>{},
    TNotifierServiceEntry<IOTADebuggerServices, IOTADebuggerNotifier>{},
};

inline constexpr int iNotifierServiceCount = int(std::tuple_size_v<decltype(NotifierServices)>);

// Calls f(row, index) for each row, in table order; the row's type names its service and notifier
// interface (std::decay_t<decltype(row)>::TService, ::TNotifier).
template <class F>
void ForEachNotifierService(F&& f) {
  std::apply(
      [&](const auto&... row) {
        size_t i = 0;
        (f(row, i++), ...);
      },
      NotifierServices);
}
