/*
 * Logs the project's own callbacks; the other module callbacks are inherited from
 * TKoModuleNotifier. A rename also updates the inherited FFileName and the list record.
 */
#include "TrelIDENotifiersProjectNotifications.h"

#include "TrelIDENotifiersFormat.h"

// The project's lines show its whole file name in the parentheses.

void TKoProjectNotifier::ModuleAdded(const QString& AFileName) {
  DoNotification(TrelFormat("(%s).ModuleAdded = AFileName: %s", {FFileName, ExtractFileName(AFileName)}));
}

void TKoProjectNotifier::ModuleRemoved(const QString& AFileName) {
  DoNotification(TrelFormat("(%s).ModuleRemoved = AFileName: %s", {FFileName, ExtractFileName(AFileName)}));
}

// Logged before the assignment, so the parentheses still show the full name held until now, while
// both arguments are cut to their name part.
void TKoProjectNotifier::ModuleRenamed(const QString& AOldFileName, const QString& ANewFileName) {
  DoNotification(TrelFormat("(%s).ModuleRenamed = AOldFileName: %s, ANewFileName: %s",
                            {FFileName, ExtractFileName(AOldFileName), ExtractFileName(ANewFileName)}));
  FFileName = ANewFileName;
  if (FModuleNotiferList) FModuleNotiferList->Rename(AOldFileName, ANewFileName);
}
