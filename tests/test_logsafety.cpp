// The log's and the settings' files as the user's own: private modes for what the plug-in makes,
// the modes the user gave kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestHome.h"
#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
QString DataFolder() { return TestHome() + U("/.local/share/Ombrevale"); }
QString ConfigFolder() { return TestHome() + U("/.config/Ombrevale"); }
QString ConfigFile() { return ConfigFolder() + U("/TrelIDENotifications.conf"); }
QString LogFile() { return DataFolder() + U("/test_logsafety.log"); }

int ModeOf(const QString& strPath) {
  struct stat st {};
  return ::lstat(QFile::encodeName(strPath).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A window opened, given a record, and closed: the log and the settings written.
void Session() {
  TfrmDockableIDENotifications::CreateDockableBrowser();
  auto* form = TfrmDockableIDENotifications::Instance();
  if (!form->Rows().Capture()) form->actCaptureExecute(nullptr);
  TfrmDockableIDENotifications::AddNotification(kivWizard, U("m"));
  TfrmDockableIDENotifications::RemoveDockableBrowser();
}

class LogSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPluginFiles();
    QDir(ConfigFolder()).removeRecursively();
    FUmask = ::umask(022);  // the common default, which leaves new files readable by all
  }
  void TearDown() override {
    ::umask(FUmask);
    ResetPluginFiles();
  }
  mode_t FUmask = 0;
};

TEST_F(LogSafety, WhatThePlugInMakesIsPrivateWhatItFindsKeepsItsMode) {
  Session();
  struct {
    QString FPath;
    int FMade;   // the mode it is made with
    int FUsers;  // a mode the user gave it, kept by the next session
  } const files[] = {
      {DataFolder(), 0700, 0750},
      {LogFile(), 0600, 0644},
      {ConfigFolder(), 0700, 0755},
      {ConfigFile(), 0600, 0640},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.FPath.toStdString());
    EXPECT_EQ(ModeOf(f.FPath), f.FMade);
    ::chmod(QFile::encodeName(f.FPath).constData(), mode_t(f.FUsers));
  }
  Session();
  for (const auto& f : files) {
    SCOPED_TRACE(f.FPath.toStdString());
    EXPECT_EQ(ModeOf(f.FPath), f.FUsers);
  }
  EXPECT_EQ(ModeOf(LogFile() + U(".lock")), -1) << "no lock file left behind";
}

}  // namespace
