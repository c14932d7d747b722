// The plug-in's logging category: every warning it writes goes through it, so that it can be
// turned off or redirected by Qt's logging rules. Qt's default message pattern puts the category
// name before each message ("TrelIDENotifications: ..."), so the messages themselves leave it out.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTrelIDENotifications)
