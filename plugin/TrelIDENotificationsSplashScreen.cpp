#include "TrelIDENotificationsSplashScreen.h"

#include "HostServices.h"
#include "TrelIDENotificationsCommon.h"

void RegisterSplashEntry() {
  // The host offers its splash screen only while it starts; later loads go without an entry.
  TComPtr<IOTASplashScreenServices> splash = SplashScreenServices();
  if (!splash) return;
  // No version information leaves the numbers at 0.
  int iMajor = 0, iMinor = 0, iRelease = 0, iBuild = 0;
  ReadModuleVersion(iMajor, iMinor, iRelease, iBuild);
  const QImage bitmap = LoadResourceBitmap("TrelIDENotificationsSplashScreenBitMap24x24");
  const QString strBuild = BuildText(iMajor, iMinor, iRelease, iBuild);
  const QString strTitle = PluginTitle(iMajor, iMinor, iRelease);
  splash->AddPluginBitmap(strTitle, bitmap, false, strBuild, QString());
}
