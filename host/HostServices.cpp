/*
 * Looks the splash screen services up anew on each call.
 */
#include "HostServices.h"

TComPtr<IInterface> IDEServices;

TComPtr<IOTASplashScreenServices> SplashScreenServices() {
  return Supports<IOTASplashScreenServices>(IDEServices.Get());
}
