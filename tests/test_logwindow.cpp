// The log window as the sink core's lines go to: installed only while the window exists, capture
// and clear, and one window however often it is created.
#include <gtest/gtest.h>

#include <QTableView>

#include "TestNotifier.h"
#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelIDENotificationTypes.h"

namespace {

using LogWindow = TLogWindowTest;

// Before the window exists, and after it is gone, a line goes nowhere; while it exists it is the
// sink.
TEST(WindowSink, InstalledOnlyWhileTheWindowExists) {
  ASSERT_EQ(TfrmDockableIDENotifications::Instance(), nullptr);
  ASSERT_EQ(NotificationSink(), nullptr);
  auto n = MakeInterfaced<TTestNotifier>(QString::fromLatin1("IOTAIDENotifier"), QString(), kivIDENotifier);
  n->AfterSave();  // dropped: no window
  TfrmDockableIDENotifications::CreateDockableBrowser();
  EXPECT_EQ(TfrmDockableIDENotifications::Instance()->Rows().MessageList().Count(), 0);
  EXPECT_NE(NotificationSink(), nullptr);
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  EXPECT_EQ(NotificationSink(), nullptr);
  n->Modified();  // dropped: the window is gone
}

TEST_F(LogWindow, CaptureOffDropsLinesAndClearEmpties) {
  TfrmDockableIDENotifications::AddNotification(kivIDENotifier, QString::fromLatin1("one"));
  Form()->actCaptureExecute(nullptr);
  EXPECT_FALSE(Form()->Log().Capture());
  TfrmDockableIDENotifications::AddNotification(kivIDENotifier, QString::fromLatin1("dropped"));
  Form()->actCaptureExecute(nullptr);
  TfrmDockableIDENotifications::AddNotification(kivIDENotifier, QString::fromLatin1("two"));
  EXPECT_EQ(Messages(), (QStringList{"one", "two"}));
  EXPECT_EQ(Form()->Rows().Visible().RowCount(), 2);
  Form()->actClearExecute(nullptr);
  EXPECT_EQ(Form()->Rows().MessageList().Count(), 0);
  EXPECT_EQ(Form()->Rows().Visible().RowCount(), 0);
  EXPECT_EQ(Form()->LogView()->model()->rowCount(), 0);
  EXPECT_TRUE(Form()->Log().Capture());
}

TEST_F(LogWindow, SecondCreateKeepsOneWindow) {
  TfrmDockableIDENotifications* first = Form();
  TfrmDockableIDENotifications::CreateDockableBrowser();
  EXPECT_EQ(Form(), first);
}
}  // namespace
