// The IDE Insight notifier: logs the requests for items and their release; it offers no item.
#pragma once

#include "TrelIDENotificationTypes.h"

// One object answers IOTAIDEInsightNotifier and 150. The IDE Insight services hold it once
// registered.
class TTrelIDENotificationsIDEInsightNotifier : public TImplements<TTrelNotifierObject, IOTAIDEInsightNotifier150> {
 public:
  using TImplements::TImplements;

  // IOTAIDEInsightNotifier
  void RequestingItems(IOTAIDEInsightService* IDEInsightService, IInterface* Context) override;
  // IOTAIDEInsightNotifier150
  void ReleaseItems(IInterface* Context) override;
};
