// The window's log file and settings as a test of them sees them: a window opened and closed in
// a fresh home, every record stamped (and the retention measured) at one fixed noon, and every
// warning the plug-in gives collected.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSpinBox>
#include <QStringList>

#include "TestHome.h"
#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"

namespace TestPersist {
inline QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace TestPersist

inline QStringList GWarnings;
inline void Collect(QtMsgType t, const QMessageLogContext&, const QString& s) {
  if (t == QtWarningMsg) GWarnings << s;
}

constexpr double dtFixedNow = 44000.5;  // noon
inline double FixedNow() { return dtFixedNow; }

class Persist : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPluginFiles();
    GWarnings.clear();
    qInstallMessageHandler(Collect);
  }
  void TearDown() override {
    TfrmDockableIDENotifications::RemoveDockableBrowser();
    qInstallMessageHandler(nullptr);
    QFile::remove(DataFolder());  // a file some tests put in the folder's place
    QFile::remove(ConfigFolder());
    ResetPluginFiles();
  }
  static TfrmDockableIDENotifications* Form() { return TfrmDockableIDENotifications::Instance(); }
  // Every record is stamped, and retention measured, at one fixed noon.
  TRestore<double (*)()> FNow{TLiveLog::NowFunction, FixedNow};
  static QString DataFolder() { return TestHome() + TestPersist::U("/.local/share/Ombrevale"); }
  static QString ConfigFolder() { return TestHome() + TestPersist::U("/.config/Ombrevale"); }
  static QString ConfigFile() { return ConfigFolder() + TestPersist::U("/TrelIDENotifications.conf"); }
  // The module here is the test program: its name with ".log".
  static QString LogFile() {
    return DataFolder() + u'/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + TestPersist::U(".log");
  }
  static void Open() { TfrmDockableIDENotifications::CreateDockableBrowser(); }
  static void Close() { TfrmDockableIDENotifications::RemoveDockableBrowser(); }
  // Closes the window while no file may grow past iBytes: a write fails there, even for root,
  // as on a full disk.
  static void CloseWithFileLimit(rlim_t iBytes) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = iBytes;
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    Close();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
  }
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  static QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  static void SetRetention(int days) {
    QSettings s(TestPersist::U("Ombrevale"), TestPersist::U("TrelIDENotifications"));
    s.setValue(TestPersist::U("Setup/RetensionPeriodInDays"), days);
  }
  static QStringList Messages() { return StoredMessages(); }
  static QSpinBox* Retention() { return Form()->findChild<QSpinBox*>(TestPersist::U("udLogRetention")); }
};
