// The project file storage notifier: logs projects loaded, created, saving and closing; it
// neither reads nor writes the project's XML node.
#pragma once

#include "TrelIDENotificationTypes.h"

// The project file storage services hold it once registered.
class TTrelNotificationsProjectFileStorageNotifier
    : public TImplements<TTrelNotifierObject, IOTAProjectFileStorageNotifier> {
 public:
  using TImplements::TImplements;

  // IOTAProjectFileStorageNotifier
  QString GetName() override;
  void ProjectLoaded(IOTAModule* ProjectOrGroup, IXMLNode* Node) override;
  void CreatingProject(IOTAModule* ProjectOrGroup) override;
  void ProjectSaving(IOTAModule* ProjectOrGroup, IXMLNode* Node) override;
  void ProjectClosing(IOTAModule* ProjectOrGroup) override;
};

// "(no module)" when no module is given, otherwise the name part of its file name.
QString GetModuleName(IOTAModule* ProjectOrGroup);
