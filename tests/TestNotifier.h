// A notifier of the tests' own, for the tests of core and of the window as its sink.
#pragma once

#include "TrelIDENotificationTypes.h"

// A notifier with nothing of its own, as the base makes every notifier.
class TTestNotifier : public TTrelNotifierObject {
 public:
  using TTrelNotifierObject::DoNotification;
  using TTrelNotifierObject::GetFileName;
  using TTrelNotifierObject::TTrelNotifierObject;
};
