#include "TrelIDENotificationsAboutBox.h"

int32_t AboutEntryIndex = 0;

void RegisterAboutEntry() {}
void UnregisterAboutEntry() {}
