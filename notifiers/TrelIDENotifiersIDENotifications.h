// The IDE-wide notifier: logs file and compile events and attaches a module or project notifier
// to every file that opens, detaching it when the file closes.
#pragma once

#include "TrelIDENotificationTypes.h"
#include "TrelIDENotifiersModuleNotiferCollection.h"

// One object answers IOTAIDENotifier, 50 and 80. The IDE services hold it once registered.
class TTrelNotificationsIDENotifier : public TImplements<TTrelNotifierObject, IOTAIDENotifier80> {
 public:
  TTrelNotificationsIDENotifier(const QString& strNotifier, const QString& strFileName,
                                TTrelIDENotification iNotification);
  ~TTrelNotificationsIDENotifier() override;

  // IOTAIDENotifier
  void FileNotification(TOTAFileNotification NotifyCode, const QString& FileName, bool& Cancel) override;
  void BeforeCompile(IOTAProject* Project, bool& Cancel) override;
  void AfterCompile(bool Succeeded) override;
  // IOTAIDENotifier50
  void BeforeCompile(IOTAProject* Project, bool IsCodeInsight, bool& Cancel) override;
  void AfterCompile(bool Succeeded, bool IsCodeInsight) override;
  // IOTAIDENotifier80
  void AfterCompile(IOTAProject* Project, bool Succeeded, bool IsCodeInsight) override;

  const TComPtr<TKivModuleNotifierList>& ModuleNotifiers() const { return FModuleNotifiers; }
  const TComPtr<TKivModuleNotifierList>& ProjectNotifiers() const { return FProjectNotifiers; }

 private:
  void DetachAll(TKivModuleNotifierList* List);

  // Held as the class so that what is still attached can be detached at destruction.
  TComPtr<TKivModuleNotifierList> FModuleNotifiers;
  TComPtr<TKivModuleNotifierList> FProjectNotifiers;
};

// "ofnFileOpening" .. "ofnActiveProjectChanged"; "TOTAFileNotification(N)" outside the table.
QString FileNotificationText(TOTAFileNotification NotifyCode);
