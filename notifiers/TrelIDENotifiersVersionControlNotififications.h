// The version control notifier: logs every question of the version control services and
// answers each with a fixed value; it adds no menu item and checks nothing out.
#pragma once

#include "TrelIDENotificationTypes.h"

// One object answers IOTAVersionControlNotifier and 150. The service holds it once registered.
class TTrelIDENotificationsVersionControlNotifier
    : public TImplements<TTrelNotifierObject, IOTAVersionControlNotifier150> {
 public:
  using TImplements::TImplements;

  // IOTAVersionControlNotifier
  QString GetDisplayName() override;
  bool IsFileManaged(IOTAProject* Project, const QStringList* IdentList) override;
  void ProjectManagerMenu(IOTAProject* Project, const QStringList* IdentList, IInterfaceList* ProjectManagerMenuList,
                          bool IsMultiSelect) override;
  bool AddNewProject(IOTAProject* Project) override;
  // IOTAVersionControlNotifier150
  bool CheckoutProject(QString& ProjectName) override;
  bool CheckoutProjectWithConnection(QString& ProjectName, const QString& Connection) override;
  QString GetName() override;
};
