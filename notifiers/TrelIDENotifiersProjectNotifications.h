// The notifier the IDE notifier attaches to the module of every project that opens.
#pragma once

#include "TrelIDENotifiersModuleNotifications.h"

// Answers the module notifier interfaces like TKoModuleNotifier, and IOTAProjectNotifier.
class TKoProjectNotifier : public TImplements<TKoModuleNotifier, IOTAProjectNotifier> {
 public:
  using TImplements::TImplements;
  using TKoModuleNotifier::ModuleRenamed;

  // IOTAProjectNotifier
  void ModuleAdded(const QString& AFileName) override;
  void ModuleRemoved(const QString& AFileName) override;
  void ModuleRenamed(const QString& AOldFileName, const QString& ANewFileName) override;
};
