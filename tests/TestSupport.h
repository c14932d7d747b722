// Helpers shared by the unit tests.
#pragma once

#include <QString>
#include <QStringList>

#include "TrelDockableIDENotificationsForm.h"

// The fresh folder that HOME and the XDG folders point into for this test program.
QString TestHome();

// Removes the window's settings file and the log folder, so that a test starts as on a first run.
void ResetPluginFiles();

// The messages the log window's store holds, in order; none when no window exists.
inline QStringList StoredMessages() {
  QStringList out;
  if (const TfrmDockableIDENotifications* form = TfrmDockableIDENotifications::Instance())
    for (qsizetype i = 0; i < form->MessageList().Count(); ++i) out << form->MessageList().Message(i).toString();
  return out;
}
