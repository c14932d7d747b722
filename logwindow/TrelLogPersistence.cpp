// The window's settings and its log file.
#include <QHeaderView>
#include <QSpinBox>
#include <QTreeView>

#include "TrelDockableIDENotificationsForm.h"

void TfrmDockableIDENotifications::LoadSettings() {
  FCapture = false;
  FMessageFilter = TTrelIDENotifications::All();
  udLogRetention->setValue(7);
  FLogView->header()->resizeSection(0, 175);
  FLogView->header()->resizeSection(1, 500);
}

void TfrmDockableIDENotifications::SaveSettings() {}

void TfrmDockableIDENotifications::LoadLogFile() {}

void TfrmDockableIDENotifications::SaveLogFile() {}
