/*
 * Logs each callback and gives the host fixed answers. The state the callbacks share is FFileName,
 * whose name part stands in the parentheses of each line: ModuleRenamed and AfterRename replace
 * it, and AfterRename also passes the rename on to the shared list.
 */
#include "TrelIDENotifiersModuleNotifications.h"

#include "TrelIDENotifiersFormat.h"

// RenameModule may be null; AfterRename then leaves out the list update.
TKoModuleNotifier::TKoModuleNotifier(const QString& strNotifier, const QString& strFileName,
                                     TTrelIDENotification iNotification,
                                     const TComPtr<IKivModuleNotifierList>& RenameModule)
    : TImplements(strNotifier, strFileName, iNotification), FModuleNotiferList(RenameModule) {}

bool TKoModuleNotifier::CheckOverwrite() {
  DoNotification(TrelFormat("(%s).CheckOverwrite = Result: True", {ExtractFileName(FFileName)}));
  return true;
}

// The line is logged before FFileName changes, so the parentheses show the former name and NewName
// the new one. The list record is left alone here; AfterRename updates it.
void TKoModuleNotifier::ModuleRenamed(const QString& NewName) {
  DoNotification(
      TrelFormat("80(%s).ModuleRenamed = NewName: %s", {ExtractFileName(FFileName), ExtractFileName(NewName)}));
  FFileName = NewName;
}

bool TKoModuleNotifier::AllowSave() {
  DoNotification(TrelFormat("80(%s).AllowSave = Result: True", {ExtractFileName(FFileName)}));
  return true;
}

// The count of 0 goes with the empty string GetOverwriteFileName returns: no further file names
// are offered.
int32_t TKoModuleNotifier::GetOverwriteFileNameCount() {
  DoNotification(TrelFormat("(%s).GetOverwriteFileNameCount = Result: 0", {ExtractFileName(FFileName)}));
  return 0;
}

// Index is logged but not checked, and the result is empty whatever its value.
QString TKoModuleNotifier::GetOverwriteFileName(int32_t Index) {
  const QString Result;
  DoNotification(TrelFormat("(%s).GetOverwriteFileName = Index: %d, Result: ''",
                            {ExtractFileName(FFileName), QString::number(Index)}));
  return Result;
}

// The save name is only logged; FFileName keeps its value, so later lines still show the earlier
// name.
void TKoModuleNotifier::SetSaveFileName(const QString& FileName) {
  DoNotification(
      TrelFormat("80(%s).SetSaveFileName = FileName: %s", {ExtractFileName(FFileName), ExtractFileName(FileName)}));
}

// Changes neither FFileName nor the list, since the record has to stay findable under the old name
// until AfterRename looks for it.
void TKoModuleNotifier::BeforeRename(const QString& OldFileName, const QString& NewFileName) {
  DoNotification(TrelFormat("90(%s).BeforeRename = OldFileName: %s, NewFileName: %s",
                            {ExtractFileName(FFileName), ExtractFileName(OldFileName), ExtractFileName(NewFileName)}));
}

void TKoModuleNotifier::AfterRename(const QString& OldFileName, const QString& NewFileName) {
  DoNotification(TrelFormat("90(%s).AfterRename = OldFileName: %s, NewFileName: %s",
                            {ExtractFileName(FFileName), ExtractFileName(OldFileName), ExtractFileName(NewFileName)}));
  // The later close reports the new name: the record must carry it to be found.
  FFileName = NewFileName;
  // Searches by OldFileName rather than FFileName, which by now holds the new name and may already
  // have held it if ModuleRenamed ran first.
  if (FModuleNotiferList) FModuleNotiferList->Rename(OldFileName, NewFileName);
}
