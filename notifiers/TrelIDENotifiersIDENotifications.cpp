/*
 * Turns IDE-wide file and compile callbacks into log lines and keeps a notifier attached to each
 * module that was found when its file opened. Opening a file attaches a notifier and records file
 * name and index in one of two lists, one for projects and one for other modules. Closing takes
 * the record out and detaches by its index, and the destructor detaches whatever is still
 * recorded. The compile callbacks only log.
 */
#include "TrelIDENotifiersIDENotifications.h"

#include "HostEnumNames.h"
#include "TrelIDENotifiersFormat.h"
#include "TrelIDENotifiersModuleNotifications.h"
#include "TrelIDENotifiersProjectNotifications.h"

QString FileNotificationText(TOTAFileNotification NotifyCode) {
  return FileNotificationNames.Text(int32_t(NotifyCode));
}

// Both lists exist before the first event, and every attached notifier gets a reference to its
// list, so a list can outlive this object.
TTrelNotificationsIDENotifier::TTrelNotificationsIDENotifier(const QString& strNotifier, const QString& strFileName,
                                                             TTrelIDENotification iNotification)
    : TImplements(strNotifier, strFileName, iNotification),
      FModuleNotifiers(MakeInterfaced<TKivModuleNotifierList>()),
      FProjectNotifiers(MakeInterfaced<TKivModuleNotifierList>()) {}

TTrelNotificationsIDENotifier::~TTrelNotificationsIDENotifier() {
  // The host releases this notifier when the plug-in unloads: what is still attached to a module
  // is detached now, so that the host never calls into an unloaded module.
  DetachAll(FModuleNotifiers.Get());
  DetachAll(FProjectNotifiers.Get());
}

void TTrelNotificationsIDENotifier::DetachAll(TKivModuleNotifierList* List) {
  // A copy, because Records() returns a reference to the very vector that Clear() empties on the
  // next line.
  const std::vector<TKivModuleNotifierList::TModuleNotifierRec> records = List->Records();
  List->Clear();
  TComPtr<IOTAModuleServices> services = Supports<IOTAModuleServices>(IDEServices.Get());
  if (!services) return;
  for (const auto& r : records) {
    // A negative index stands for no attachment, so there is nothing to remove.
    if (r.FNotifierIndex < 0) continue;
    // Modules are looked up again by recorded name, since no module pointer is kept; one that is
    // no longer found is skipped.
    if (TComPtr<IOTAModule> module = services->FindModule(r.FFileName)) module->RemoveNotifier(r.FNotifierIndex);
  }
}

void TTrelNotificationsIDENotifier::FileNotification(TOTAFileNotification NotifyCode, const QString& FileName,
                                                     bool& Cancel) {
  DoNotification(TrelFormat(".FileNotification = NotifyCode: %s, FileName: %s, Cancel: %s",
                            {FileNotificationText(NotifyCode), ExtractFileName(FileName), BoolText(Cancel)}));
  // The window follows the project the IDE made active (views tied to a project), line or none.
  if (NotifyCode == ofnActiveProjectChanged) SendActiveProjectChanged(FileName);
  // A cancelled operation is logged, and an active project change is still passed on, but nothing
  // is attached or detached for it.
  if (Cancel) return;
  TComPtr<IOTAModuleServices> services = Supports<IOTAModuleServices>(IDEServices.Get());
  if (!services) return;
  if (NotifyCode == ofnFileOpened) {
    TComPtr<IOTAModule> module = services->FindModule(FileName);
    if (!module) return;
    // Projects are tested for first because they are modules too and would otherwise get the plain
    // module notifier.
    if (Supports<IOTAProject>(module)) {
      TComPtr<TKoProjectNotifier> notifier =
          MakeInterfaced<TKoProjectNotifier>(QString::fromLatin1("IOTAProjectNotifier"), FileName, kivProjectNotifier,
                                             TComPtr<IKivModuleNotifierList>(FProjectNotifiers.Get()));
      // The module holds the notifier from here on; only the index is kept.
      const int32_t index = module->AddNotifier(static_cast<IOTAModuleNotifier*>(notifier.Get()));
      FProjectNotifiers->Add(FileName, index);
    } else {
      TComPtr<TKoModuleNotifier> notifier =
          MakeInterfaced<TKoModuleNotifier>(QString::fromLatin1("IOTAModuleNotifier"), FileName, kivModuleNotifier,
                                            TComPtr<IKivModuleNotifierList>(FModuleNotifiers.Get()));
      const int32_t index = module->AddNotifier(static_cast<IOTAModuleNotifier*>(notifier.Get()));
      FModuleNotifiers->Add(FileName, index);
    }
  } else if (NotifyCode == ofnFileClosing) {
    TComPtr<IOTAModule> module = services->FindModule(FileName);
    TKivModuleNotifierList* list =
        module && Supports<IOTAProject>(module) ? FProjectNotifiers.Get() : FModuleNotifiers.Get();
    // The record goes even when the module is not found. Example: a file opened as A with index 3
    // and renamed to B has the record (B, 3), so closing B yields 3 and removes notifier 3; an
    // unrecorded name yields -1 and removes nothing.
    const int32_t index = list->Remove(FileName);
    if (index > -1 && module) module->RemoveNotifier(index);
  }
}

// Cancel is only logged, never set, so this notifier does not stop a compile.
void TTrelNotificationsIDENotifier::BeforeCompile(IOTAProject* Project, bool& Cancel) {
  DoNotification(TrelFormat(".BeforeCompile = Project: %s, Cancel: %s", {GetProjectName(Project), BoolText(Cancel)}));
}

void TTrelNotificationsIDENotifier::AfterCompile(bool Succeeded) {
  DoNotification(TrelFormat(".AfterCompile = Succeeded: %s", {BoolText(Succeeded)}));
}

// The prefixes "50." and "80." tell the overloads apart in the log; the lines of the oldest
// interface have none.
void TTrelNotificationsIDENotifier::BeforeCompile(IOTAProject* Project, bool IsCodeInsight, bool& Cancel) {
  DoNotification(TrelFormat("50.BeforeCompile = Project: %s, IsCodeInsight: %s, Cancel: %s",
                            {GetProjectName(Project), BoolText(IsCodeInsight), BoolText(Cancel)}));
}

void TTrelNotificationsIDENotifier::AfterCompile(bool Succeeded, bool IsCodeInsight) {
  DoNotification(
      TrelFormat("50.AfterCompile = Succeeded: %s, IsCodeInsight: %s", {BoolText(Succeeded), BoolText(IsCodeInsight)}));
}

void TTrelNotificationsIDENotifier::AfterCompile(IOTAProject* Project, bool Succeeded, bool IsCodeInsight) {
  DoNotification(TrelFormat("80.AfterCompile = Project: %s, Succeeded: %s, IsCodeInsight: %s",
                            {GetProjectName(Project), BoolText(Succeeded), BoolText(IsCodeInsight)}));
}
