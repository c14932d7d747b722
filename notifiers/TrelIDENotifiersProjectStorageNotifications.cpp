/*
 * Logs the storage callbacks, one line for each call, with the project or group reduced to its
 * file name by GetModuleName. No state is kept, and the XML nodes passed in are left untouched.
 */
#include "TrelIDENotifiersProjectStorageNotifications.h"

#include "TrelIDENotifiersFormat.h"

// The null check must come first, because GetFileName is called through the pointer.
QString GetModuleName(IOTAModule* ProjectOrGroup) {
  if (!ProjectOrGroup) return QString::fromLatin1("(no module)");
  return ExtractFileName(ProjectOrGroup->GetFileName());
}

// The same fixed name is returned on each call, and each call adds a line to the log.
QString TTrelNotificationsProjectFileStorageNotifier::GetName() {
  const QString Result = QString::fromLatin1("TTrelNotifications.ProjectFileStorageNotifier");
  DoNotification(TrelFormat(".GetName = Result: %s", {Result}));
  return Result;
}

// Node is unnamed because it is not used: the "IXMLNode" in the line is fixed text and appears
// even if the pointer is null.
void TTrelNotificationsProjectFileStorageNotifier::ProjectLoaded(IOTAModule* ProjectOrGroup, IXMLNode* /*Node*/) {
  DoNotification(TrelFormat(".ProjectLoaded = ProjectOrGroup: %s, Node: IXMLNode", {GetModuleName(ProjectOrGroup)}));
}

void TTrelNotificationsProjectFileStorageNotifier::CreatingProject(IOTAModule* ProjectOrGroup) {
  DoNotification(TrelFormat(".CreatingProject = ProjectOrGroup: %s", {GetModuleName(ProjectOrGroup)}));
}

// Nothing is written into the node, so this notifier adds no data of its own to the project being
// saved.
void TTrelNotificationsProjectFileStorageNotifier::ProjectSaving(IOTAModule* ProjectOrGroup, IXMLNode* /*Node*/) {
  DoNotification(TrelFormat(".ProjectSaving = ProjectOrGroup: %s, Node: IXMLNode", {GetModuleName(ProjectOrGroup)}));
}

void TTrelNotificationsProjectFileStorageNotifier::ProjectClosing(IOTAModule* ProjectOrGroup) {
  DoNotification(TrelFormat(".ProjectClosing = ProjectOrGroup: %s", {GetModuleName(ProjectOrGroup)}));
}
