// Nothing lost, ever: a save that may not write the log (a live holder keeps its lock past the
// wait, the lock cannot be used, what stands at the log's path is no regular file, the log could
// not be read) writes a side file of its own instead, and the next save holding the lock takes
// every side file in; new records reach the file by appends within a second.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <functional>

#include "TestLogFile.h"
#include "TrelLogFileKeeper.h"
#include "TrelMsgNotificationList.h"
#include "TrelPrivateFiles.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// One instance of the window's log: a store and its keeper, and what the keeper said.
struct TInstance {
  TMsgNotificationList FList;
  TLogFileKeeper FKeeper;
  QStringList FNotices;
  explicit TInstance(const QString& strFile) : FKeeper(strFile) {
    FKeeper.OnNotice = [this](const QString& s) { FNotices << s; };
  }
  TLogFileKeeper::TReadResult Load() {
    std::deque<TLogPiece> pieces;
    QString err;
    const TLogFileKeeper::TReadResult r = FKeeper.Read(pieces, err);
    for (const TLogPiece& p : pieces)
      for (const TParsedLogLine& l : p.FLines)
        if (!l.FEmpty && l.FResult == TLogLineResult::Record)
          FList.Add(l.FDateTime, l.FMessage, TTrelIDENotification(l.FCategory));
    FKeeper.Loaded(FList);
    return r;
  }
  void Add(double dt, const char* msg) { FList.Add(dt, U(msg), kivWizard); }
  bool Save() {
    QString err;
    const bool ok = FKeeper.Save(FList, err);
    EXPECT_TRUE(ok) << err.toStdString();
    FKeeper.DeliverNotices();
    return ok;
  }
};

// The lines of every side file beside the log, by name.
QStringList SideFiles(const QString& strLog) {
  const QFileInfo log(strLog);
  return QDir(log.absolutePath()).entryList({log.fileName() + U(".trel-side-*")}, QDir::Files);
}

// Waits iLockWaitMs less for the tests.
struct TShortLockWait {
  int FOld = TLogFileKeeper::iLockWaitMs;
  TShortLockWait() { TLogFileKeeper::iLockWaitMs = 300; }
  ~TShortLockWait() { TLogFileKeeper::iLockWaitMs = FOld; }
};

// A live holder keeps its lock past the wait: the new records go to a side file (those the log
// holds already do not), the log is left as it is, and the next save that gets the lock takes them
// in and removes the side file.
TEST(SideFiles, ALiveHolderIsNeverOverridden) {
  QTemporaryDir dir;
  const QString file = dir.path() + U("/log.log");
  TShortLockWait wait;
  TInstance a(file), b(file);
  b.Add(1, "b1");
  b.Save();
  a.Load();
  a.Add(2, "a2");
  {
    QLockFile held(file + U(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    a.Save();
    EXPECT_EQ(FileMessages(file), QStringList({U("b1")})) << "the holder's file is left as it is";
    ASSERT_EQ(SideFiles(file).size(), 1);
    EXPECT_EQ(FileMessages(a.FKeeper.SideFileName()), QStringList({U("a2")})) << "only what the log lacks";
    ASSERT_EQ(a.FNotices.size(), 1);
    EXPECT_TRUE(a.FNotices[0].contains(U("another instance has held its lock for more than 0.3 s")))
        << a.FNotices[0].toStdString();
    EXPECT_TRUE(a.FNotices[0].contains(a.FKeeper.SideFileName()));
  }
  // The other instance's next save holds the lock: it takes a's side file in.
  b.Add(3, "b3");
  b.Save();
  EXPECT_EQ(FileMessages(file), QStringList({U("b1"), U("a2"), U("b3")}));
  EXPECT_TRUE(SideFiles(file).isEmpty());
  // a's own later save writes no record twice.
  a.Add(4, "a4");
  a.Save();
  EXPECT_EQ(FileMessages(file), QStringList({U("b1"), U("a2"), U("b3"), U("a4")}));
}

// A lock file that never goes away by itself is no reason to wait: it is said once, and every
// save goes to the side file at once until it is removed.
TEST(SideFiles, AnUnusableLockIsReportedOnceAndSavesGoOn) {
  struct {
    const char* FName;
    std::function<void(const QString&)> FMake;
    const char* FWhy;
  } const cases[] = {
      {"a directory", [](const QString& p) { QDir().mkpath(p); }, "(it is a directory)"},
      {"no process id",
       [](const QString& p) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("garbage\n");
       },
       "(it holds no process id)"},
      {"a link", [](const QString& p) { ASSERT_EQ(::symlink("/nowhere", QFile::encodeName(p).constData()), 0); },
       "(it is a symbolic link)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    QTemporaryDir dir;
    const QString file = dir.path() + U("/log.log");
    c.FMake(file + U(".lock"));
    TInstance a(file);
    QElapsedTimer t;
    t.start();
    for (const char* m : {"one", "two"}) {
      a.Add(1, m);
      a.Save();
    }
    EXPECT_LT(t.elapsed(), 5000) << "no wait for a lock that never goes";
    EXPECT_EQ(FileMessages(a.FKeeper.SideFileName()), QStringList({U("one"), U("two")}));
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(a.FNotices.size(), 2) << a.FNotices.join(U("\n")).toStdString();
    EXPECT_TRUE(a.FNotices[0].contains(U("cannot be used ") + U(c.FWhy))) << a.FNotices[0].toStdString();
    EXPECT_TRUE(a.FNotices[1].contains(a.FKeeper.SideFileName()));
    // Removed, the lock works again: the next save writes the log and takes the side file in.
    QFile::remove(file + U(".lock"));
    QDir().rmdir(file + U(".lock"));
    a.Add(2, "three");
    a.Save();
    EXPECT_EQ(FileMessages(file), QStringList({U("one"), U("two"), U("three")}));
    EXPECT_TRUE(SideFiles(file).isEmpty());
  }
}

// What stands at the log's path and is no regular file is neither read (nothing blocks, nothing
// is read without end) nor written over; the records go to the side file, which says why.
TEST(SideFiles, ALogThatIsNoRegularFileIsLeftAsItIs) {
  struct {
    const char* FName;
    std::function<void(const QString&, const QString&)> FMake;
    TLogFileKeeper::TReadResult FRead;
    const char* FWhy;
  } const cases[] = {
      {"a FIFO", [](const QString& p, const QString&) { ::mkfifo(QFile::encodeName(p).constData(), 0600); },
       TLogFileKeeper::TReadResult::Refused, "it is a named pipe (FIFO), not a regular file"},
      {"a link to /dev/zero",
       [](const QString& p, const QString&) { ::symlink("/dev/zero", QFile::encodeName(p).constData()); },
       TLogFileKeeper::TReadResult::Refused, "it is a symbolic link, not a regular file"},
      {"a link to a user's file",
       [](const QString& p, const QString& user) {
         QFile f(user);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("the user's own\n");
         ::symlink(QFile::encodeName(user).constData(), QFile::encodeName(p).constData());
       },
       TLogFileKeeper::TReadResult::Refused, "it is a symbolic link, not a regular file"},
      {"a directory", [](const QString& p, const QString&) { QDir().mkpath(p); }, TLogFileKeeper::TReadResult::Refused,
       "it is a directory, not a regular file"},
      // A text this reader does not read is not one to replace with its own either.
      {"a file in UTF-32",
       [](const QString& p, const QString&) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(
             QByteArray("\xFF\xFE\0\0"
                        "4\0\0\0",
                        8));
       },
       TLogFileKeeper::TReadResult::Refused, "it is in UTF-32, which is not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    QTemporaryDir dir;
    const QString file = dir.path() + U("/log.log"), user = dir.path() + U("/user.txt");
    c.FMake(file, user);
    const TFileKind kind = FileKindAt(file);
    TInstance a(file);
    EXPECT_EQ(a.Load(), c.FRead);
    EXPECT_EQ(a.FList.Count(), 0);
    a.Add(1, "kept");
    a.Save();
    EXPECT_EQ(FileKindAt(file), kind) << "left as it is";
    if (kind == TFileKind::Regular) {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), QByteArray("\xFF\xFE\0\0"
                                        "4\0\0\0",
                                        8));
    }
    EXPECT_EQ(FileMessages(a.FKeeper.SideFileName()), QStringList({U("kept")}));
    ASSERT_EQ(a.FNotices.size(), 1) << a.FNotices.join(U("\n")).toStdString();
    EXPECT_TRUE(a.FNotices[0].contains(U(c.FWhy)) && a.FNotices[0].contains(a.FKeeper.SideFileName()))
        << a.FNotices[0].toStdString();
    if (QFile::exists(user)) {
      QFile f(user);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), QByteArray("the user's own\n"));
    }
  }
}

// A log that can be written but not read is never written over.
TEST(SideFiles, AnUnreadableLogIsNeverWrittenOver) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  QTemporaryDir dir;
  const QString file = dir.path() + U("/log.log");
  {
    TInstance b(file);
    b.Add(1, "old");
    b.Save();
  }
  ::chmod(QFile::encodeName(file).constData(), 0200);
  TInstance a(file);
  EXPECT_EQ(a.Load(), TLogFileKeeper::TReadResult::Failed);
  a.Add(2, "new");
  a.Save();
  ::chmod(QFile::encodeName(file).constData(), 0600);
  EXPECT_EQ(FileMessages(file), QStringList({U("old")}));
  EXPECT_EQ(FileMessages(a.FKeeper.SideFileName()), QStringList({U("new")}));
}

// Runs the event loop until Done() or 10 s.
bool Until(const std::function<bool()>& Done) {
  QElapsedTimer t;
  t.start();
  while (!Done()) {
    if (t.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// While another instance holds the lock, new records reach this one's side file within a second
// or two (appended, only the new ones), the log is left to its holder, and once the lock is free
// again a background rewrite takes the side file in unasked: each record once.
TEST(SideFiles, WhileAnotherHoldsTheLockNewRecordsGoToTheSideFileAtOnce) {
  QTemporaryDir dir;
  const QString file = dir.path() + U("/log.log");
  TInstance a(file);
  a.Add(1, "before");
  a.Save();
  a.FKeeper.StartBackgroundSaves(a.FList);
  {
    QLockFile held(file + U(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    a.Add(2, "one");
    EXPECT_TRUE(Until([&] { return FileMessages(a.FKeeper.SideFileName()) == QStringList({U("one")}); }));
    a.Add(3, "two");
    EXPECT_TRUE(Until([&] { return FileMessages(a.FKeeper.SideFileName()) == QStringList({U("one"), U("two")}); }));
    EXPECT_EQ(FileMessages(file), QStringList({U("before")})) << "the holder's file is left as it is";
  }
  EXPECT_TRUE(Until([&] { return SideFiles(file).isEmpty(); })) << "taken in once the lock is free";
  EXPECT_EQ(FileMessages(file), QStringList({U("before"), U("one"), U("two")}));
  a.FKeeper.StopBackgroundSaves();
  a.Save();
  EXPECT_EQ(FileMessages(file), QStringList({U("before"), U("one"), U("two")}));
}

// Closing while another instance holds the lock waits once: a background save waiting for the
// lock gives up at once, and the save at the end waits its time, then keeps the records in the
// side file.
TEST(SideFiles, ClosingWhileAnotherHoldsTheLockWaitsOnce) {
  struct TWaits {
    int FEnd = TLogFileKeeper::iLockWaitMs, FBackground = TLogFileKeeper::iBackgroundLockWaitMs;
    ~TWaits() { TLogFileKeeper::iLockWaitMs = FEnd, TLogFileKeeper::iBackgroundLockWaitMs = FBackground; }
  } waits;
  TLogFileKeeper::iLockWaitMs = TLogFileKeeper::iBackgroundLockWaitMs = 3000;
  QTemporaryDir dir;
  const QString file = dir.path() + U("/log.log");
  TInstance a(file);
  QLockFile held(file + U(".lock"));
  ASSERT_TRUE(held.tryLock(0));
  a.FKeeper.StartBackgroundSaves(a.FList);
  a.Add(1, "one");
  // Long enough for the background save to be waiting for the lock.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 1200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  const int before = a.FKeeper.LockTimeouts();
  a.FKeeper.StopBackgroundSaves();
  a.Save();
  EXPECT_EQ(a.FKeeper.LockTimeouts() - before, 1) << "one wait at close";
  EXPECT_EQ(FileMessages(a.FKeeper.SideFileName()), QStringList({U("one")}));
}

// Another instance takes a side file in while its instance goes on appending: the side file is
// claimed (renamed under its lock), its instance begins a new one, repeating the records of its
// time stamp that came before (a burst of equal lines split between the log and the side file),
// and every record ends in the log once.
TEST(SideFiles, ASideFileTakenInWhileItsInstanceGoesOnCountsEveryRecordOnce) {
  QTemporaryDir dir;
  const QString file = dir.path() + U("/log.log");
  TShortLockWait wait;
  TInstance a(file), b(file);
  for (int i = 0; i < 3; ++i) a.Add(7, "p");  // a burst: the same line thrice
  a.Save();
  {
    QLockFile held(file + U(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    a.Add(7, "p"), a.Add(7, "p");  // two more of the burst, kept in the side file
    a.Save();
    EXPECT_EQ(FileMessages(a.FKeeper.SideFileName()).size(), 5) << "the burst repeated: the log holds three";
  }
  b.Add(8, "b");
  b.Save();  // takes a's side file in
  EXPECT_TRUE(SideFiles(file).isEmpty());
  EXPECT_EQ(FileMessages(file), QStringList({U("p"), U("p"), U("p"), U("p"), U("p"), U("b")}));
  {
    QLockFile held(file + U(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    a.Add(9, "q");
    a.Save();  // a side file begun afresh
  }
  b.Save();
  a.Add(10, "r");
  a.Save();
  EXPECT_EQ(FileMessages(file), QStringList({U("p"), U("p"), U("p"), U("p"), U("p"), U("b"), U("q"), U("r")}));
  EXPECT_TRUE(SideFiles(file).isEmpty());
}

// A side file larger than a save or a start reads (1 GiB, or a quarter of the memory free; here a
// sparse file of 2 GiB, all NULs) is left as it is with a notice: never read whole into memory,
// nor its NULs taken into the log; the saves go on.
TEST(SideFiles, ASideFileOverTheBoundIsLeftAsItIs) {
  QTemporaryDir dir;
  const QString file = dir.path() + U("/log.log");
  const QString huge = file + U(".trel-side-999999993-0c0c0c0c");
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(2) << 30));
  }
  TInstance a(file);
  a.Add(1, "one");
  a.Save();
  EXPECT_EQ(FileMessages(file), QStringList({U("one")}));
  EXPECT_EQ(QFileInfo(huge).size(), qint64(2) << 30) << "left as it is";
  EXPECT_TRUE(a.FNotices.join(U("\n")).contains(U("is left as it is: it is larger than a save or a start reads")))
      << a.FNotices.join(U("\n")).toStdString();
  // A start leaves it too, and says so once.
  TInstance b(file);
  b.Load();
  EXPECT_TRUE(b.FKeeper.ReadSideFiles().empty());
  b.Add(2, "two");
  b.Save();
  EXPECT_EQ(FileMessages(file), QStringList({U("one"), U("two")}));
  EXPECT_EQ(b.FNotices.filter(U("is left as it is")).size(), 1);
}

// While a window lives new records are appended (within a second: the kill test measures it),
// whole lines, with the bytes a save writes; a file another instance wrote meanwhile is rewritten
// whole instead.
TEST(SideFiles, NewRecordsAreAppendedWithinASecond) {
  QTemporaryDir dir;
  const QString file = dir.path() + U("/log.log");
  TInstance a(file);
  a.FKeeper.StartBackgroundSaves(a.FList);
  a.Add(1, "first");
  ASSERT_TRUE(Until([&] { return FileMessages(file) == QStringList({U("first")}); }));
  for (int round = 0; round < 3; ++round) {
    a.Add(2 + round, "more");
    ASSERT_TRUE(Until([&] { return FileMessages(file).size() == 2 + round; }));
  }
  EXPECT_TRUE(Until([&] { return a.FKeeper.Appends() >= 3; })) << a.FKeeper.Appends();
  // Another instance writes the file: the next save is whole, and keeps its line.
  {
    TInstance b(file);
    b.Load();
    b.Add(10, "other");
    b.Save();
  }
  a.Add(11, "after");
  ASSERT_TRUE(Until([&] { return FileMessages(file).size() == 6; }));
  EXPECT_EQ(FileMessages(file), QStringList({U("first"), U("more"), U("more"), U("more"), U("other"), U("after")}));
  a.FKeeper.StopBackgroundSaves();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray appended = f.readAll();
  a.Save();
  QFile g(file);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  EXPECT_EQ(g.readAll(), appended) << "the same bytes as a save writes";
}

}  // namespace
