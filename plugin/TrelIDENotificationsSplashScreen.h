// The plug-in's entry on the host's splash screen.
#pragma once

void RegisterSplashEntry();
