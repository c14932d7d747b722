// The test programs' fresh home (TestMain.cpp): what every test program has, whatever it links.
#pragma once

#include <QString>

// The fresh folder that HOME and the XDG folders point into for this test program.
QString TestHome();

// Removes the window's settings file and the log folder, so that a test starts as on a first run.
void ResetPluginFiles();
