// The plug-in's entry point and its wizard, the root object that brings everything up when the
// host loads the module and takes it down again when the host lets go of it.
#pragma once

#include "TrelIDENotificationTypes.h"

class TTrelIDENotifiersWizard : public TImplements<TTrelNotifierObject, IOTAMenuWizard> {
 public:
  TTrelIDENotifiersWizard(const QString& strNotifier, const QString& strFileName, TTrelIDENotification iNotification);
  ~TTrelIDENotifiersWizard() override;

  // IOTAWizard
  QString GetIDString() override;
  QString GetName() override;
  TWizardState GetState() override;
  void Execute() override;
  // IOTAMenuWizard
  QString GetMenuText() override;

  // The indexes the host returned for the long-lived notifiers, in registration order.
  int32_t FIDENotifier = 0;
  int32_t FVersionControlNotifier = 0;
  int32_t FCompileNotifier = 0;
  int32_t FIDEInsightNotifier = 0;
  int32_t FMessageNotfier = 0;
  int32_t FProjectFileStorageNotifier = 0;
  int32_t FEditorNotifier = 0;
  int32_t FDebuggerNotifier = 0;

 private:
  // Creates and registers the long-lived notifiers; removes the registrations that took place.
  void RegisterNotifiers();
  void UnregisterNotifiers();
  // Which registrations took place, bit n for the n-th of the table: a field still holds 0 until
  // its registration returns, so the field alone cannot tell.
  uint32_t FRegistered = 0;
  bool FAboutRegistered = false;
};

extern "C" bool INITWIZARD0001(IInterface* Services, TWizardRegisterProc RegisterProc, void* Reserved);
