// The message notifier: logs message groups added and deleted and the message view's menu
// shown; it changes neither the groups nor the menu.
#pragma once

#include "TrelIDENotificationTypes.h"

// One object answers IOTAMessageNotifier and INTAMessageNotifier. The message services hold it
// once registered.
class TTrelIDENotificationsMessageNotifier : public TImplements<TTrelNotifierObject, INTAMessageNotifier> {
 public:
  using TImplements::TImplements;

  // IOTAMessageNotifier
  void MessageGroupAdded(IOTAMessageGroup* Group) override;
  void MessageGroupDeleted(IOTAMessageGroup* Group) override;
  // INTAMessageNotifier
  void MessageViewMenuShown(QMenu* Menu, IOTAMessageGroup* MessageGroup, const void* LineRef) override;
};

// "(no group)" when no group is given, otherwise the group's name, whole.
QString GetGroupName(IOTAMessageGroup* Group);
