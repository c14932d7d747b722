/*
 * Defines the category object that the header only declares to its includers.
 */
#include "TrelLogging.h"

Q_LOGGING_CATEGORY(lcTrelIDENotifications, "TrelIDENotifications")
