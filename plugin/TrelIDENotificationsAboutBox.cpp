#include "TrelIDENotificationsAboutBox.h"

#include "HostServices.h"
#include "TrelIDENotificationsCommon.h"

int32_t AboutEntryIndex = 0;

namespace {
const char strAboutDescription[] = "An IDE expert to log IDE notifications.";
}

void RegisterAboutEntry() {
  // 0 at every load, also if an earlier load in this process left another value.
  AboutEntryIndex = 0;
  // Asked for before anything else: a host without an about box fails the construction here.
  TComPtr<IOTAAboutBoxServices> about = GetService<IOTAAboutBoxServices>();
  // No version information leaves the numbers at 0.
  int iMajor = 0, iMinor = 0, iRelease = 0, iBuild = 0;
  ReadModuleVersion(iMajor, iMinor, iRelease, iBuild);
  const QImage bitmap = LoadResourceBitmap("TrelIDENotificationsSplashScreenBitMap48x48");
  const QString strBuild = BuildText(iMajor, iMinor, iRelease, iBuild);
  const QString strSKU = SKUText(iMajor, iMinor, iRelease, iBuild);
  const QString strTitle = PluginTitle(iMajor, iMinor, iRelease);
  AboutEntryIndex =
      about->AddPluginInfo(strTitle, QLatin1String(strAboutDescription), bitmap, false, strBuild, strSKU, 0);
}

void UnregisterAboutEntry() {
  // A negative index is the host's refusal: there is no entry to remove.
  if (AboutEntryIndex < 0) return;
  // Runs inside the wizard's destructor, which must not throw: a host that no longer offers its
  // about box has nothing to remove the entry from.
  if (TComPtr<IOTAAboutBoxServices> about = Supports<IOTAAboutBoxServices>(IDEServices.Get()))
    about->RemovePluginInfo(AboutEntryIndex);
}
