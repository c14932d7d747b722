/*
 * Logs each call with its arguments and returns a constant, so no answer depends on the project,
 * the file list or an earlier call. Lines for ProjectManagerMenu and the two checkout methods
 * start with "150", the others with a plain dot.
 */
#include "TrelIDENotifiersVersionControlNotififications.h"

#include "TrelIDENotifiersFormat.h"

QString TTrelIDENotificationsVersionControlNotifier::GetDisplayName() {
  const QString Result = QString::fromLatin1("Trel IDE Notifier");
  DoNotification(TrelFormat(".GetDisplayName = %s", {Result}));
  return Result;
}

// False for any project and any list: this notifier claims no file as managed.
bool TTrelIDENotificationsVersionControlNotifier::IsFileManaged(IOTAProject* Project, const QStringList* IdentList) {
  DoNotification(
      TrelFormat(".IsFileManaged = Project: %s, IdentList: %s", {GetProjectName(Project), StringListText(IdentList)}));
  return false;
}

// The menu list is neither read nor extended. Its place in the line is filled by the fixed text
// "ProjectManagerMenuList", so the log does not tell whether a list was passed.
void TTrelIDENotificationsVersionControlNotifier::ProjectManagerMenu(IOTAProject* Project, const QStringList* IdentList,
                                                                     IInterfaceList* /*ProjectManagerMenuList*/,
                                                                     bool IsMultiSelect) {
  DoNotification(
      TrelFormat("150.ProjectManagerMenu = Project: %s, IdentList: %s, ProjectManagerMenuList: ProjectManagerMenuList, "
                 "IsMultiSelect: %s",
                 {GetProjectName(Project), StringListText(IdentList), BoolText(IsMultiSelect)}));
}

bool TTrelIDENotificationsVersionControlNotifier::AddNewProject(IOTAProject* Project) {
  DoNotification(TrelFormat(".AddNewProject = Project: %s", {GetProjectName(Project)}));
  return true;
}

// ProjectName is a writable reference but is only read, so the caller gets its own value back
// together with true. The log spells the method "CheckOutProject", with a capital O, which matters
// when searching the log for it.
bool TTrelIDENotificationsVersionControlNotifier::CheckoutProject(QString& ProjectName) {
  DoNotification(TrelFormat("150.CheckOutProject = ProjectName: %s", {ProjectName}));
  return true;
}

// As in CheckoutProject, ProjectName stays as it was given. Connection is written to the log in
// full.
bool TTrelIDENotificationsVersionControlNotifier::CheckoutProjectWithConnection(QString& ProjectName,
                                                                                const QString& Connection) {
  DoNotification(
      TrelFormat("150.CheckOutProjectWithConnection = ProjectName: %s, Connection: %s", {ProjectName, Connection}));
  return true;
}

// Returns a different text from GetDisplayName: "TrelIDENotifier", without spaces. Both log the
// value directly after the equals sign, with no "Result:" label.
QString TTrelIDENotificationsVersionControlNotifier::GetName() {
  const QString Result = QString::fromLatin1("TrelIDENotifier");
  DoNotification(TrelFormat(".GetName = %s", {Result}));
  return Result;
}
