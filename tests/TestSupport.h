// Helpers shared by the unit tests of the log window and what drives it (they link logwindow).
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>

#include "TestHome.h"
#include "TestRows.h"
#include "TrelDockableIDENotificationsForm.h"

// The messages the log window's store holds, in order; none when no window exists.
inline QStringList StoredMessages() {
  QStringList out;
  if (const TfrmDockableIDENotifications* form = TfrmDockableIDENotifications::Instance())
    for (qsizetype i = 0; i < form->Rows().MessageList().Count(); ++i)
      out << form->Rows().MessageList().Message(TRecordIndex(i)).toString();
  return out;
}

// The log window of a first run (no settings or log file left by a former test) with capture on,
// removed again at the end of the test.
class TLogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPluginFiles();
    TfrmDockableIDENotifications::CreateDockableBrowser();
    ASSERT_NE(Form(), nullptr);
    if (!Form()->Log().Capture()) Form()->actCaptureExecute(nullptr);
    ASSERT_TRUE(Form()->Log().Capture());
  }
  void TearDown() override { TfrmDockableIDENotifications::RemoveDockableBrowser(); }
  static TfrmDockableIDENotifications* Form() { return TfrmDockableIDENotifications::Instance(); }
  static QStringList Messages() { return StoredMessages(); }
  // A line as a notifier sends it, iCount times: a window with that many records.
  static void Add(TTrelIDENotification c, const QString& s, int iCount = 1) {
    for (int i = 0; i < iCount; ++i) TfrmDockableIDENotifications::AddNotification(c, s);
  }
  static void Add(TTrelIDENotification c, const char* s, int iCount = 1) { Add(c, QString::fromUtf8(s), iCount); }
};
