/*
 * Each callback turns its arguments into text and hands one line to DoNotification. Nothing is
 * kept between calls, so the callbacks may come in any order.
 */
#include "TrelIDENotifiersMessageNotifications.h"

#include <QMenu>

#include "TrelIDENotifiersFormat.h"

QString GetGroupName(IOTAMessageGroup* Group) {
  if (!Group) return QString::fromLatin1("(no group)");
  return Group->GetName();
}

void TTrelIDENotificationsMessageNotifier::MessageGroupAdded(IOTAMessageGroup* Group) {
  DoNotification(TrelFormat(".MessageGroupAdded = Group: %s", {GetGroupName(Group)}));
}

void TTrelIDENotificationsMessageNotifier::MessageGroupDeleted(IOTAMessageGroup* Group) {
  DoNotification(TrelFormat(".MessageGroupDeleted = Group: %s", {GetGroupName(Group)}));
}

void TTrelIDENotificationsMessageNotifier::MessageViewMenuShown(QMenu* Menu, IOTAMessageGroup* MessageGroup,
                                                                const void* LineRef) {
  // objectName() is empty for a menu nobody named, so the log can show nothing after "Menu:"; "(no
  // menu)" appears only for a null pointer.
  const QString strMenu = Menu ? Menu->objectName() : QString::fromLatin1("(no menu)");
  // LineRef goes into the text as a pointer value; what it points to is not read here.
  DoNotification(TrelFormat(".MessageViewMenuShown = Menu: %s, MessageGroup: %s, LineRef: %p",
                            {strMenu, GetGroupName(MessageGroup), PointerText(LineRef)}));
}
