/*
 * Logs each request for IDE Insight items and each release. The service is asked only for its
 * category count, and the context is logged by address without being called or kept.
 */
#include "TrelIDENotifiersIDEInsightNotifications.h"

#include "TrelIDENotifiersFormat.h"

void TTrelIDENotificationsIDEInsightNotifier::RequestingItems(IOTAIDEInsightService* IDEInsightService,
                                                              IInterface* Context) {
  // An absent service counts no categories, as an absent view shows top row 0.
  const int32_t iCount = IDEInsightService ? IDEInsightService->GetCategoryCount() : 0;
  DoNotification(TrelFormat(".RequestingItems = IDEInsightService.CategoryCount: %d, Context: %x",
                            {QString::number(iCount), HexText(Context)}));
}

void TTrelIDENotificationsIDEInsightNotifier::ReleaseItems(IInterface* Context) {
  // The address is written as in RequestingItems, so a release can be matched to its request in
  // the log.
  DoNotification(TrelFormat(".ReleaseItems = Context: %x", {HexText(Context)}));
}
