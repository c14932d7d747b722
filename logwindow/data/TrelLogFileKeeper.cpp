#include "TrelLogFileKeeper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "TrelLogCodecs.h"
#include "TrelLogHashBag.h"
#include "TrelLogMergePlan.h"
#include "TrelLogging.h"
#include "TrelMsgNotificationList.h"
#include "TrelParallel.h"
#include "TrelPrivateFiles.h"

using TLogFileWriter::ReasonOf;
using TLogFileWriter::WriteLines;

int TLogFileKeeper::iQuietMs = 2000;
int TLogFileKeeper::iMaxDelayMs = 30000;
int TLogFileKeeper::iAppendDelayMs = 500;
int TLogFileKeeper::iLockWaitMs = 20000;
int TLogFileKeeper::iBackgroundLockWaitMs = 1000;

namespace {

QString L1(const char* s) { return QString::fromLatin1(s); }

constexpr qsizetype iTailBytes = 65536;

}  // namespace

TLogFileKeeper::TLogFileKeeper(QString strFileName)
    : FFileName(std::move(strFileName)),
      FSideFileName(QFileInfo(FFileName).absolutePath() + u'/' + SideNameFor(QFileInfo(FFileName).fileName())) {}

TLogFileKeeper::~TLogFileKeeper() { StopBackgroundSaves(); }

TLogFileKeeper::TIdentity TLogFileKeeper::IdentityOf() const {
  // Never blocks (a FIFO put there), never follows a link: neither is the file this one wrote.
  const QByteArray path = QFile::encodeName(FFileName);
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return TIdentity();
  const TIdentity id = IdentityOf(fd);
  ::close(fd);
  return id;
}

TLogFileKeeper::TIdentity TLogFileKeeper::IdentityOf(int fd) {
  TIdentity id;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    id.FExists = true;
    id.FDev = uint64_t(st.st_dev);
    id.FIno = uint64_t(st.st_ino);
    id.FSize = uint64_t(st.st_size);
    id.FMtime = uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
    id.FCtime = uint64_t(st.st_ctim.tv_sec) * 1000000000u + uint64_t(st.st_ctim.tv_nsec);
    // The end of the file too: a file replaced within the clock's tick by one of the same size
    // in a reused inode still differs there.
    QByteArray tail(qsizetype(std::min<uint64_t>(id.FSize, iTailBytes)), Qt::Uninitialized);
    const ssize_t got = ::pread(fd, tail.data(), size_t(tail.size()), off_t(id.FSize - uint64_t(tail.size())));
    id.FTail = got == ssize_t(tail.size()) ? LogLineHash(tail) : ~uint64_t(0);
  }
  return id;
}

void TLogFileKeeper::Notice(const QString& strText) {
  qCWarning(lcTrelIDENotifications, "%s", qPrintable(strText));
  const std::lock_guard<std::mutex> guard(FNoticeMutex);
  FNotices << strText;
}

void TLogFileKeeper::DeliverNotices() {
  QStringList notices;
  {
    const std::lock_guard<std::mutex> guard(FNoticeMutex);
    if (!OnNotice) return;
    notices.swap(FNotices);
  }
  for (const QString& n : notices) OnNotice(n);
}

void TLogFileKeeper::KeepLine(const TMsgNotificationList& List, QByteArray Line) {
  const std::lock_guard<std::mutex> guard(FMutex);
  if (List.Generation() != FGeneration)
    for (TLogExtraLine& e : FExtra) e.FBefore = 0;
  FGeneration = FReadGeneration = List.Generation();
  const double order = List.Count() ? List.DateTime(TRecordIndex(List.Count() - 1)) : -HUGE_VAL;
  FExtra.push_back(TLogExtraLine{List.Count(), std::move(Line), order});
}

bool TLogFileKeeper::Save(const TMsgNotificationList& List, QString& strError) {
  return SaveLocked(List, TMode::AtEnd, strError);
}

bool TLogFileKeeper::LockUsable(QString& strWhy) const {
  // A lock another instance holds is a regular file holding its process id on the first line
  // (QLockFile's form). Anything else never goes away by itself: waiting for it is pointless.
  const QString lockPath = FFileName + L1(".lock");
  for (int attempt = 0;; ++attempt) {
    const TFileKind kind = FileKindAt(lockPath);
    if (kind == TFileKind::Missing) return true;
    if (kind != TFileKind::Regular) {
      strWhy = L1("it is ") + FileKindText(kind);
      return false;
    }
    QByteArray bytes;
    QString err;
    if (ReadRegularFile(lockPath, bytes, err) != TFileKind::Regular) {
      if (FileKindAt(lockPath) == TFileKind::Missing) return true;  // released meanwhile
      strWhy = L1("it cannot be read: ") + err;
      return false;
    }
    const QByteArray first = bytes.left(bytes.indexOf('\n'));
    bool ok = false;
    if (first.toLongLong(&ok) > 0 && ok) return true;
    // Made by an instance that has not written its id yet: a moment later it has.
    if (attempt < 10 && bytes.isEmpty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    strWhy = L1("it holds no process id");
    return false;
  }
}

namespace {
// What tells one side file from another, and from itself rewritten.
struct TSideIdentity {
  uint64_t FDev = 0, FIno = 0, FSize = 0, FMtime = 0;
  bool operator==(const TSideIdentity&) const = default;
};

// The side files of the log File in its folder, but Own, as they stand now (unread).
std::vector<TSideIdentity> SideIdentities(const QString& strFile, const QString& strOwn) {
  std::vector<TSideIdentity> out;
  const QFileInfo log(strFile);
  const QString folder = log.absolutePath();
  for (const QString& name :
       QDir(folder).entryList({log.fileName() + L1(".trel-side-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
    const QString path = folder + u'/' + name;
    struct stat st {};
    if (!IsOwnSideName(log.fileName(), name) || path == strOwn ||
        ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    out.push_back({uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
                   uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec)});
  }
  return out;
}

// Whether Now holds a side file that Before did not (one left unread stays in both).
bool NewSideFiles(const std::vector<TSideIdentity>& Before, const std::vector<TSideIdentity>& Now) {
  for (const TSideIdentity& s : Now)
    if (std::find(Before.begin(), Before.end(), s) == Before.end()) return true;
  return false;
}
}  // namespace

bool TLogFileKeeper::SaveLocked(const TMsgNotificationList& List, TMode eMode, QString& strError) {
  const std::lock_guard<std::mutex> guard(FMutex);
  const QString folder = QFileInfo(FFileName).absolutePath();
  if (!MakePrivateFolder(folder)) {
    // Nor can the side file, in a folder that is not there.
    return KeepInSide(List, QString::fromLatin1("cannot create the folder \"%1\"").arg(folder), strError);
  }
  // A path that held no regular file, or a file that could not be read, is never written over.
  if (!FRefused.isEmpty()) return KeepInSide(List, FRefused, strError);
  QString why;
  if (!LockUsable(why)) {
    if (!FLockReported) {
      FLockReported = true;
      Notice(QString::fromLatin1("the lock file \"%1.lock\" cannot be used (%2); remove it to let the log be "
                                 "written again")
                 .arg(FFileName, why));
    }
    return KeepInSide(List, L1("its lock cannot be used"), strError);
  }
  FLockReported = false;
  // One instance at a time reads, merges and replaces the file. The lock is never taken from a
  // live holder, however long it holds it (stopped, or a slow disk); one left by a process that
  // is gone is taken over at once. In the background the wait is short: the records go to the
  // side file meanwhile, and the lock is tried again.
  const int wait = eMode == TMode::Background ? std::min(iLockWaitMs, iBackgroundLockWaitMs) : iLockWaitMs;
  QLockFile lock(FFileName + L1(".lock"));
  lock.setStaleLockTime(0);
  // Once records wait in the side file, a save in the background only tries the lock: the new
  // ones follow them at once.
  if (!TakeLock(lock, eMode == TMode::Background && FSideHolds ? 0 : wait)) {
    if (lock.error() == QLockFile::LockFailedError)
      return KeepInSide(
          List,
          QString::fromLatin1("another instance has held its lock for more than %1 s").arg(wait / 1000.0, 0, 'g', 3),
          strError);
    // No lock can be made here (a read-only or full folder): nor can a side file, most likely,
    // but its failure says why.
    return KeepInSide(List, NoLockReason(), strError);
  }
  ::chmod(QFile::encodeName(FFileName + L1(".lock")).constData(), 0600);
  StopHereForTests(eMode == TMode::Background ? "whole" : "end");
  // Under the lock no other process writes the log: any temporary file of it is one a save that
  // was killed left, whatever its age.
  RemoveDeadTemporaries(folder, QFileInfo(FFileName).fileName(), 0);
  const TFileKind kind = FileKindAt(FFileName);
  if (kind != TFileKind::Regular && kind != TFileKind::Missing) {
    FRefused = L1("it is ") + FileKindText(kind) + L1(", not a regular file");
    Notice(QString::fromLatin1("the log file \"%1\" is not read nor written over: %2").arg(FFileName, FRefused));
    return KeepInSide(List, FRefused, strError);
  }
  // A side file written while this save held the lock (its instance gave up waiting meanwhile) is
  // taken in before the lock goes: else it would wait for some later save of some instance.
  for (int pass = 0;; ++pass) {
    const std::vector<TSideIdentity> before = SideIdentities(FFileName, FSideFileName);
    QString mergeError;
    if (!MergeAndWrite(List, eMode, mergeError)) {
      if (!FRefused.isEmpty()) return KeepInSide(List, FRefused, strError);
      // No new log could be written (a full disk): the records not kept yet go to the side file,
      // which needs room for them alone.
      return KeepInSide(List, mergeError, strError);
    }
    if (pass == 2 || !NewSideFiles(before, SideIdentities(FFileName, FSideFileName))) return true;
  }
}

bool TLogFileKeeper::UnderLock(int iWaitMs, const std::function<bool(QString&)>& Change, QString& strError) {
  if (!MakePrivateFolder(QFileInfo(FFileName).absolutePath())) {
    strError = QString::fromLatin1("cannot create the folder \"%1\"").arg(QFileInfo(FFileName).absolutePath());
    return false;
  }
  QString why;
  if (!LockUsable(why)) {
    // The keeper says so itself, once, with what to do about it.
    strError = QString::fromLatin1("the log's lock cannot be used (%1)").arg(why);
    return false;
  }
  QLockFile lock(FFileName + L1(".lock"));
  lock.setStaleLockTime(0);
  if (!TakeLock(lock, iWaitMs)) {
    strError = lock.error() == QLockFile::LockFailedError
                   ? QString::fromLatin1("another instance has held the log's lock for more than %1 s")
                         .arg(iWaitMs / 1000.0, 0, 'g', 3)
                   : NoLockReason();
    return false;
  }
  ::chmod(QFile::encodeName(FFileName + L1(".lock")).constData(), 0600);
  return Change(strError);
}

bool TLogFileKeeper::TakeLock(QLockFile& Lock, int iWaitMs) const {
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    if (Lock.tryLock(0)) return true;
    if (Lock.error() != QLockFile::LockFailedError) return false;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    if (FStopping.load()) return false;
    if (waited >= iWaitMs) {
      ++FLockTimeouts;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(20, iWaitMs - waited)));
  }
}

void TLogFileKeeper::StopHereForTests(const char* strSave) {
  static const QByteArray wanted = qgetenv("TREL_TEST_STOP_WITH_LOCK");
  static std::atomic<bool> stopped{false};
  if (!wanted.isEmpty() && wanted == strSave && !stopped.exchange(true)) ::raise(SIGSTOP);
}

QString TLogFileKeeper::NoLockReason() const {
  // The system's reason, found as the lock file would be made: a small file, written.
  const QFileInfo log(FFileName);
  const QByteArray probe = QFile::encodeName(log.absolutePath() + u'/' + TemporaryNameFor(log.fileName()));
  QString why = L1("no lock can be made beside it");
  const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return why + L1(" (") + QString::fromLocal8Bit(std::strerror(errno)) + u')';
  const char pid[64] = {};
  if (::write(fd, pid, sizeof pid) != ssize_t(sizeof pid) || ::fsync(fd) != 0)
    why += L1(" (") + QString::fromLocal8Bit(std::strerror(errno ? errno : ENOSPC)) + u')';
  ::close(fd);
  ::unlink(probe.constData());
  return why;
}

qsizetype TLogFileKeeper::RecordsNotKept(QString* strWhy) const {
  const std::lock_guard<std::mutex> guard(FMutex);
  if (strWhy) *strWhy = FNotKeptWhy;
  return FNotKept;
}

bool TLogFileKeeper::MergeAndWrite(const TMsgNotificationList& List, TMode eMode, QString& strError) {
  const auto started = std::chrono::steady_clock::now();
  struct TTook {
    int64_t& FMs;
    std::chrono::steady_clock::time_point FFrom;
    ~TTook() {
      FMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FFrom).count();
    }
  } took{FMergeMs, started};
  const bool boolBackground = eMode == TMode::Background;
  // In the background one core is left to the GUI thread.
  const unsigned threads = boolBackground ? std::max(1u, UsableCores() - 1) : 0;
  const qsizetype n = List.Count();
  TLogMergeInput in;
  in.FStore = &List;
  in.FKept = FExtra;
  in.FSettled = FSettled;
  in.FStoreCleared = List.Generation() != FGeneration;
  // Records cleared from the store stay on disk until the save at the end: a background save
  // then keeps every line of the file that is not one of the store's records.
  in.FKeepCleared = boolBackground && List.Generation() != FReadGeneration;
  in.FThreads = threads;
  in.FKnown = &FKnown;
  std::vector<TSideFile> sides = ClaimSideFiles();
  const TIdentity current = IdentityOf();
  QByteArray bytes;
  if (!current.FExists) {
    in.FLogState = TLogMergeInput::TLog::Missing;
  } else if (!(current == FIdentity) || !sides.empty() || in.FKeepCleared) {
    // Written by another instance since this one last read or wrote it (or side files to take
    // in, which the log may hold already): read again.
    if (ReadRegularFile(FFileName, bytes, strError) != TFileKind::Regular) {
      strError = L1("it cannot be read to keep what another instance wrote: ") + strError;
      return false;
    }
    if (TLogCodecs::IsUtf32(bytes)) {
      FRefused = L1("it is in UTF-32, which is not read");
      Notice(QString::fromLatin1("the log file \"%1\" is not read nor written over: %2").arg(FFileName, FRefused));
      strError = FRefused;
      return false;
    }
    in.FLogState = TLogMergeInput::TLog::Read;
    in.FLog = LogMergeLines(bytes);
  }
  for (TSideFile& side : sides) in.FSides.push_back(LogMergeLines(side.FBytes));
  // What this instance knows is compared only with what was read, in the order it was last read
  // or written (the plan takes the lines of a log that starts with them in step), or sorted, once,
  // when its records cleared are told apart.
  if (!FKnownSorted && in.FKeepCleared) {
    TLogHashes::Sort(FKnown);
    FKnownSorted = true;
  }
  in.FKnownSorted = FKnownSorted;
  std::vector<TLogExtraLine> extra = PlanMerge(in).FLines;
  std::vector<uint64_t> written;
  // A file as this instance last read or wrote it may hold what is written already (nothing
  // recorded since a load, or since the last save), and one another instance wrote since mostly
  // does up to where its lines were added: it is then compared, not written again, or written
  // from where it differs.
  const bool boolMayBeSame = in.FLogState != TLogMergeInput::TLog::Missing && in.FSides.empty();
  if (!WriteLines(FFileName, List, extra, &written, strError, threads, boolMayBeSame)) return false;
  // The side files taken in, and this instance's own, hold nothing the log does not have now.
  for (const TSideFile& side : sides) ::unlink(QFile::encodeName(side.FPath).constData());
  if (FileKindAt(FSideFileName) == TFileKind::Regular) ::unlink(QFile::encodeName(FSideFileName).constData());
  FSideReported = false;
  FSideHolds = false;
  FKeptGeneration = List.Generation();
  FKeptCount = n;
  FNotKept = 0;
  FNotKeptReported = false;
  FKnown = std::move(written);
  FKnownSorted = false;
  // Lines cleared are kept by background saves alone: the save at the end leaves them out.
  extra.erase(std::remove_if(extra.begin(), extra.end(), [](const TLogExtraLine& e) { return e.FCleared; }),
              extra.end());
  FExtra = std::move(extra);
  FGeneration = List.Generation();
  FSettled = n;
  FIdentity = IdentityOf();
  FWroteLast = true;
  return true;
}
