#include "TrelIDENotificationsCommon.h"

void ReadModuleVersion(int&, int&, int&, int&) {}
