// The module's own version, read from its file.
#pragma once

// Reads the file version of this module; leaves the four outputs as they are when the module
// carries no version information.
void ReadModuleVersion(int& iMajor, int& iMinor, int& iRelease, int& iBuild);
