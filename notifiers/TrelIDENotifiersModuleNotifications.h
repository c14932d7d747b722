// The notifier the IDE notifier attaches to the module of every file that opens (not a project).
#pragma once

#include "TrelIDENotificationTypes.h"
#include "TrelIDENotifiersModuleNotiferCollection.h"

// One object answers IOTAModuleNotifier, 80 and 90. The module holds it once attached; it holds
// the list it was entered in (possibly none), so that a rename can update its record.
class TKoModuleNotifier : public TImplements<TTrelNotifierObject, IOTAModuleNotifier90> {
 public:
  TKoModuleNotifier(const QString& strNotifier, const QString& strFileName, TTrelIDENotification iNotification,
                    const TComPtr<IKivModuleNotifierList>& RenameModule);

  // IOTAModuleNotifier
  bool CheckOverwrite() override;
  void ModuleRenamed(const QString& NewName) override;
  // IOTAModuleNotifier80
  bool AllowSave() override;
  int32_t GetOverwriteFileNameCount() override;
  QString GetOverwriteFileName(int32_t Index) override;
  void SetSaveFileName(const QString& FileName) override;
  // IOTAModuleNotifier90
  void BeforeRename(const QString& OldFileName, const QString& NewFileName) override;
  void AfterRename(const QString& OldFileName, const QString& NewFileName) override;

 protected:
  TComPtr<IKivModuleNotifierList> FModuleNotiferList;
};
