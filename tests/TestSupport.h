// Helpers shared by the unit tests of the log window and what drives it (they link logwindow).
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>

#include "TestHome.h"
#include "TrelDockableIDENotificationsForm.h"

// The messages the log window's store holds, in order; none when no window exists.
inline QStringList StoredMessages() {
  QStringList out;
  if (const TfrmDockableIDENotifications* form = TfrmDockableIDENotifications::Instance())
    for (qsizetype i = 0; i < form->MessageList().Count(); ++i) out << form->MessageList().Message(i).toString();
  return out;
}

// A tick count that moves only when a test says so, in place of the monotonic clock that times the
// status refresh: the 250 ms pause is then a step of the test, not a wait.
class TFakeTick {
 public:
  TFakeTick() : FGuard(TLogRows::TickFunction, &TFakeTick::Tick) { GNow = 1000; }
  void Advance(uint64_t iMs) { GNow += iMs; }

 private:
  static uint64_t Tick() { return GNow; }
  static inline uint64_t GNow = 1000;
  TRestore<uint64_t (*)()> FGuard;
};

// The log window of a first run (no settings or log file left by a former test) with capture on,
// removed again at the end of the test.
class TLogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPluginFiles();
    TfrmDockableIDENotifications::CreateDockableBrowser();
    ASSERT_NE(Form(), nullptr);
    if (!Form()->Capture()) Form()->actCaptureExecute(nullptr);
    ASSERT_TRUE(Form()->Capture());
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
