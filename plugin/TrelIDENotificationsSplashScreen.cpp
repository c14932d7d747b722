#include "TrelIDENotificationsSplashScreen.h"

void RegisterSplashEntry() {}
