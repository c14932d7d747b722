// The globals through which a plug-in reaches the host's services, and the host's notifier base.
// Compiled into each module that uses them; the globals are the module's own, set from what its
// entry point was given.
#pragma once

#include "HostInterfaces.h"

// The host's services object, as handed to the module's entry point; empty until then.
extern TComPtr<IInterface> IDEServices;

// The splash screen services, empty when the host does not offer them (it does only while it
// starts).
TComPtr<IOTASplashScreenServices> SplashScreenServices();

// A service the module cannot do without: raises EIntfCastError when the host lacks it.
template <class I>
TComPtr<I> GetService() {
  TComPtr<I> s = Supports<I>(IDEServices.Get());
  if (!s) throw EIntfCastError("Interface not supported");
  return s;
}

// The host's notifier base: a reference-counted object; the IDE's own notifier objects derive
// from it.
class TNotifierObject : public TInterfacedObject {
 public:
  TNotifierObject() = default;
};
