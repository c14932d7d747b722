// The wizard's share of the long-lived notifiers' lifetime: registration in table order at load,
// removal in the same order at unload.
#include "TrelIDENotifiersWizard.h"

void TTrelIDENotifiersWizard::RegisterNotifiers() {}

void TTrelIDENotifiersWizard::UnregisterNotifiers() {}
