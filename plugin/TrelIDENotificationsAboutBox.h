// The plug-in's entry in the host's about box.
#pragma once

#include <cstdint>

// The index the host returned for the about box entry.
extern int32_t AboutEntryIndex;

void RegisterAboutEntry();
void UnregisterAboutEntry();
