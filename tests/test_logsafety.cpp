// The log's and the settings' files as the user's own: private modes for what the plug-in makes,
// the modes the user gave kept; only regular files read or written, never through a link, never
// without end; only the plug-in's own temporary files removed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include "TestHome.h"
#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelPrivateFiles.h"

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
  if (!form->Log().Capture()) form->actCaptureExecute(nullptr);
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

// The window's notice line, above the list, while it lives.
QString NoticeOf(TfrmDockableIDENotifications* Form) {
  const auto* label = Form->findChild<QLabel*>(U("lblLogFileNotice"));
  return label ? label->toolTip() : QString();
}

QByteArray Bytes(const QString& strPath) {
  QFile f(strPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The settings file is written only over a file that reads as settings: a binary file or text of
// another format there is left as it is (the notice and standard error say so), the defaults are
// used and the session's settings are not written; a file of settings is written as ever.
TEST_F(LogSafety, OnlyAFileThatReadsAsSettingsIsWrittenOver) {
  struct {
    const char* FName;
    QByteArray FBytes;
    bool FWritten;
  } const cases[] = {
      {"a binary file",
       QByteArray("\x7f"
                  "ELF\x02\x01\x01\0\0\0[Setup]\nCapture=1\n\xff\xfe",
                  24),
       false},
      {"text of another format", "{\"Setup\": {\"Capture\": true}}\n# not ini\n", false},
      {"settings with a broken line (found by fuzz_settings)",
       "[Setup]\nCapture=1[Setup\nCapture\n0Notifications=0\n\n[LogView]\nDateTimeWidth=175\n", false},
      {"settings", "[Setup]\nRetensionPeriodInDays=9\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    QDir().mkpath(ConfigFolder());
    {
      QFile f(ConfigFile());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(c.FBytes);
    }
    // Twice in one process: the second look at the file finds what the first found.
    for (int session = 0; session < (c.FWritten ? 1 : 2); ++session) {
      TfrmDockableIDENotifications::CreateDockableBrowser();
      auto* form = TfrmDockableIDENotifications::Instance();
      EXPECT_EQ(NoticeOf(form).contains(U("is left as it is")), !c.FWritten) << NoticeOf(form).toStdString();
      EXPECT_FALSE(form->Log().Capture() && !c.FWritten) << "the defaults are used";
      if (!form->Log().Capture()) form->actCaptureExecute(nullptr);
      TfrmDockableIDENotifications::RemoveDockableBrowser();
    }
    if (c.FWritten) EXPECT_TRUE(Bytes(ConfigFile()).contains("Capture=1")) << Bytes(ConfigFile()).constData();
    else EXPECT_EQ(Bytes(ConfigFile()), c.FBytes) << "left as it is";
  }
}

// A data or settings folder others may write to is named in the notice, and what is written there
// is private (0600) whatever stood there, a file of the user's own with another mode included.
TEST_F(LogSafety, AFolderOthersMayWriteToIsNamedAndWrittenPrivate) {
  Session();
  for (const QString& folder : {DataFolder(), ConfigFolder()}) ::chmod(QFile::encodeName(folder).constData(), 0777);
  for (const QString& file : {LogFile(), ConfigFile()}) ::chmod(QFile::encodeName(file).constData(), 0644);
  TfrmDockableIDENotifications::CreateDockableBrowser();
  auto* form = TfrmDockableIDENotifications::Instance();
  const QString notice = NoticeOf(form);
  for (const QString& folder : {DataFolder(), ConfigFolder()})
    EXPECT_TRUE(notice.contains(U("the folder \"") + folder) &&
                notice.contains(U("others may write to it (mode 0777)")))
        << notice.toStdString();
  if (!form->Log().Capture()) form->actCaptureExecute(nullptr);
  TfrmDockableIDENotifications::AddNotification(kivWizard, U("m"));
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  EXPECT_EQ(ModeOf(LogFile()), 0600);
  EXPECT_EQ(ModeOf(ConfigFile()), 0600);
  for (const QString& folder : {DataFolder(), ConfigFolder()}) ::chmod(QFile::encodeName(folder).constData(), 0700);
}

// Another user's data folder (root alone can make one here): named in the notice; the log that
// user left, readable and writable by all, is replaced by one of the user's own, 0600.
TEST_F(LogSafety, AnotherUsersFolderIsNamedAndItsLogReplacedPrivate) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  Session();
  constexpr uid_t iNobody = 65534;
  ASSERT_EQ(::chown(QFile::encodeName(DataFolder()).constData(), iNobody, iNobody), 0);
  ASSERT_EQ(::chown(QFile::encodeName(LogFile()).constData(), iNobody, iNobody), 0);
  ::chmod(QFile::encodeName(DataFolder()).constData(), 0777);
  ::chmod(QFile::encodeName(LogFile()).constData(), 0666);
  TfrmDockableIDENotifications::CreateDockableBrowser();
  auto* form = TfrmDockableIDENotifications::Instance();
  EXPECT_TRUE(NoticeOf(form).contains(U("the folder \"") + DataFolder() +
                                      U("\" of the log is not yours alone: it "
                                        "belongs to the user")))
      << NoticeOf(form).toStdString();
  if (!form->Log().Capture()) form->actCaptureExecute(nullptr);
  TfrmDockableIDENotifications::AddNotification(kivWizard, U("m"));
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(LogFile()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  ::chown(QFile::encodeName(DataFolder()).constData(), 0, 0);
  ::chmod(QFile::encodeName(DataFolder()).constData(), 0700);
}

// A folder of its own for each test of the file helpers, with a regular file, a FIFO, a
// directory and links in it.
class OwnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = TestHome() + U("/own-files");
    QDir(FDir).removeRecursively();
    QDir().mkpath(FDir);
    Put(U("file"), "text\n");
    ::mkfifo(Enc(U("fifo")).constData(), 0600);
    QDir().mkpath(At(U("dir")));
    ::symlink("/dev/zero", Enc(U("to-zero")).constData());
    ::symlink(Enc(U("file")).constData(), Enc(U("to-file")).constData());
  }
  void TearDown() override { QDir(FDir).removeRecursively(); }
  QString At(const QString& strName) const { return FDir + u'/' + strName; }
  QByteArray Enc(const QString& strName) const { return QFile::encodeName(At(strName)); }
  void Put(const QString& strName, const QByteArray& Bytes) const {
    QFile f(At(strName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
  }
  // A regular file's bytes; what anything else is, without opening it (a FIFO would block).
  QByteArray Get(const QString& strName) const {
    if (FileKindAt(At(strName)) != TFileKind::Regular) return FileKindText(FileKindAt(At(strName))).toUtf8();
    QFile f(At(strName));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
  }
  QString FDir;
};

// Nothing but a regular file is read, and none of them blocks or reads without end.
TEST_F(OwnFiles, OnlyRegularFilesAreRead) {
  struct {
    const char* FName;
    TFileKind FKind;
    const char* FError;
  } const cases[] = {
      {"file", TFileKind::Regular, ""},
      {"fifo", TFileKind::Fifo, "it is a named pipe (FIFO), not a regular file"},
      {"dir", TFileKind::Directory, "it is a directory, not a regular file"},
      {"to-zero", TFileKind::Symlink, "it is a symbolic link, not a regular file"},
      {"to-file", TFileKind::Symlink, "it is a symbolic link, not a regular file"},
      {"none", TFileKind::Missing, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    QByteArray bytes("left");
    QString error;
    EXPECT_EQ(ReadRegularFile(At(U(c.FName)), bytes, error), c.FKind);
    EXPECT_EQ(error, U(c.FError));
    EXPECT_EQ(bytes, c.FKind == TFileKind::Regular ? QByteArray("text\n") : QByteArray("left"));
  }
  // A device named directly, not through a link, is no regular file either.
  QByteArray bytes;
  QString error;
  EXPECT_EQ(ReadRegularFile(U("/dev/zero"), bytes, error), TFileKind::Device);
}

// Appends go to a regular file only, whole; a new one is private.
TEST_F(OwnFiles, AppendsGoToRegularFilesOnly) {
  QString error;
  EXPECT_TRUE(AppendToRegularFile(At(U("file")), "more\n", error)) << error.toStdString();
  EXPECT_EQ(Get(U("file")), QByteArray("text\nmore\n"));
  EXPECT_TRUE(AppendToRegularFile(At(U("new")), "first\n", error));
  EXPECT_EQ(ModeOf(At(U("new"))), 0600);
  for (const char* name : {"fifo", "dir", "to-zero", "to-file"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(AppendToRegularFile(At(U(name)), "x", error));
    EXPECT_TRUE(error.endsWith(U(", not a regular file")) || error == U("Is a directory")) << error.toStdString();
  }
  EXPECT_EQ(Get(U("file")), QByteArray("text\nmore\n")) << "not written through the link";
}

// A file written whole replaces a regular file only, keeps its mode, and leaves no temporary
// file behind, committed or not.
TEST_F(OwnFiles, AtomicFilesReplaceRegularFilesOnly) {
  ::chmod(Enc(U("file")).constData(), 0640);
  struct {
    const char* FName;
    bool FCommit;
    bool FWritten;
    int FMode;
  } const cases[] = {
      {"file", true, true, 0640}, {"new", true, true, 0600},    {"file", false, false, 0640},
      {"fifo", true, false, -2},  {"to-file", true, false, -2}, {"dir", true, false, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    const QByteArray before = Get(U(c.FName));
    QString error;
    {
      TAtomicFile f(At(U(c.FName)));
      const bool ok = f.Open(error) && f.Write(QByteArray("whole\n"), error) && (!c.FCommit || f.Commit(error));
      EXPECT_EQ(ok, c.FWritten || !c.FCommit) << error.toStdString();
    }
    EXPECT_EQ(Get(U(c.FName)), c.FWritten ? QByteArray("whole\n") : before);
    if (c.FMode != -2) {
      EXPECT_EQ(ModeOf(At(U(c.FName))), c.FMode);
    }
    EXPECT_EQ(QDir(FDir).entryList({U("*trel-tmp*")}, QDir::Files | QDir::Hidden).size(), 0);
  }
  EXPECT_EQ(FileKindAt(At(U("to-file"))), TFileKind::Symlink) << "the link stays a link";
  EXPECT_EQ(FileKindAt(At(U("fifo"))), TFileKind::Fifo);
}

// A name is the plug-in's own only by its exact pattern: no user's file beside the log matches.
TEST(OwnNames, ExactPatterns) {
  const QString log = U("TrelIDENotifiers.log");
  EXPECT_TRUE(IsOwnTemporaryName(log, TemporaryNameFor(log)));
  EXPECT_TRUE(IsOwnSideName(log, SideNameFor(log)));
  int64_t pid = 0;
  EXPECT_TRUE(IsOwnTemporaryName(log, U(".TrelIDENotifiers.log.trel-tmp-4711-0a1b2c3d"), &pid));
  EXPECT_EQ(pid, 4711);
  struct {
    const char* FName;
  } const notOurs[] = {
      {"TrelIDENotifiers.log.backup"},
      {"TrelIDENotifiers.log.2026-1"},
      {"TrelIDENotifiers.log.AbC123"},
      {"TrelIDENotifiers.log.trel-tmp-4711-0a1b2c3d"},    // without the dot
      {".TrelIDENotifiers.log.trel-tmp-4711-0A1B2C3D"},   // not our digits
      {".TrelIDENotifiers.log.trel-tmp-0-0a1b2c3d"},      // no process
      {".TrelIDENotifiers.log.trel-tmp-4711-0a1b2c3d~"},  // an editor's backup of one
      {".TrelIDENotifiers.log.trel-tmp-4711-0a1b2c3"},
      {".Other.log.trel-tmp-4711-0a1b2c3d"},
  };
  for (const auto& c : notOurs) {
    SCOPED_TRACE(c.FName);
    EXPECT_FALSE(IsOwnTemporaryName(log, U(c.FName)));
    EXPECT_FALSE(IsOwnSideName(log, U(c.FName)));
  }
}

// Only temporary files of the exact name, regular, old and of a process that is gone are
// removed.
TEST_F(OwnFiles, OnlyDeadOwnTemporariesAreRemoved) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);  // a process that is gone
  const QString dead = QString::number(child), live = QString::number(::getpid());
  struct {
    QString FName;
    bool FOld;
    bool FRemoved;
  } const cases[] = {
      {U(".x.log.trel-tmp-%1-0a1b2c3d").arg(dead), true, true},
      {U(".x.log.trel-tmp-%1-0a1b2c3e").arg(dead), false, false},  // young: a save under way elsewhere?
      {U(".x.log.trel-tmp-%1-0a1b2c3f").arg(live), true, false},   // its process runs
      {U("x.log.AbC123"), true, false},                            // the user's
      {U(".x.log.trel-tmp-%1-0a1b2c3d.keep").arg(dead), true, false},
      // A side file's temporary file, left by a save killed while writing it.
      {U(".x.log.trel-side-%1-0a1b2c3d.trel-tmp-%1-0a1b2c3d").arg(dead), true, true},
      {U(".x.log.trel-side-%1-0a1b2c3d.trel-tmp-%2-0a1b2c3d").arg(dead, live), true, false},
      {U(".x.log.backup.trel-tmp-%1-0a1b2c3d").arg(dead), true, false},
  };
  for (const auto& c : cases) {
    Put(c.FName, "lines\n");
    if (c.FOld) {
      const struct timespec old[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
      ::utimensat(AT_FDCWD, Enc(c.FName).constData(), old, AT_SYMLINK_NOFOLLOW);
    }
  }
  // A link of our name is not ours.
  const QString link = U(".x.log.trel-tmp-%1-0a1b2c40").arg(dead);
  ::symlink(Enc(U("file")).constData(), Enc(link).constData());
  EXPECT_EQ(RemoveDeadTemporaries(FDir, U("x.log"), 600), 2);
  for (const auto& c : cases) EXPECT_EQ(QFileInfo::exists(At(c.FName)), !c.FRemoved) << c.FName.toStdString();
  EXPECT_EQ(FileKindAt(At(link)), TFileKind::Symlink);
}

// The .bad file only grows: the malformed lines of each start are added, as they were, after
// those of the starts before. A time stamp that is no date and a category the store cannot hold
// are malformed too (not shown as no date, not rewritten as another category).
TEST_F(LogSafety, MalformedLinesOfEveryStartAreKept) {
  const QString now = QString::number(QDateTime::currentDateTime().toMSecsSinceEpoch() / 86400000.0 + 25569.0, 'f', 6);
  struct {
    QByteArray FLine;
    bool FMalformed;
  } const starts[] = {
      {"MALFORMED-A", true},
      {"1e300|absurd time|2", true},
      {now.toUtf8() + "|category over 255|300", true},
      {now.toUtf8() + "|kept|2", false},
  };
  QDir().mkpath(DataFolder());
  QByteArray bad;
  for (const auto& c : starts) {
    SCOPED_TRACE(c.FLine.constData());
    {
      QFile f(LogFile());
      ASSERT_TRUE(f.open(QIODevice::Append));
      f.write(c.FLine + "\r\n");
    }
    Session();
    if (c.FMalformed) bad += c.FLine + "\r\n";
    QFile b(LogFile() + U(".bad"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), bad);
    EXPECT_EQ(ModeOf(LogFile() + U(".bad")), 0600);
  }
  QFile f(LogFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray log = f.readAll();
  EXPECT_TRUE(log.contains("|kept|2")) << log.constData();
  EXPECT_FALSE(log.contains("absurd") || log.contains("over 255") || log.contains("MALFORMED")) << log.constData();
}

}  // namespace
