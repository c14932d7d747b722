#include "TrelLogFileKeeper.h"

#include <fcntl.h>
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

namespace {

QString L1(const char* s) { return QString::fromLatin1(s); }

// A temporary file younger than this may be a save under way on another machine sharing the
// folder, whose process this one cannot see.
constexpr int iStaleTemporarySeconds = 600;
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
  const double order = List.Count() ? List.DateTime(List.Count() - 1) : -HUGE_VAL;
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

bool TLogFileKeeper::WriteSide(const TMsgNotificationList& List, const QString& strWhy, QString& strError) {
  const qsizetype n = List.Count();
  std::vector<TLogExtraLine> extra = FExtra;
  if (List.Generation() != FGeneration)
    for (TLogExtraLine& e : extra) e.FBefore = 0;
  for (TLogExtraLine& e : extra) e.FBefore = std::min(e.FBefore, n);
  std::vector<uint64_t> written;
  if (!WriteLines(FSideFileName, List, extra, &written, strError, 0)) return false;
  // Its lines are this instance's: found in the log later (merged in by another), they are not
  // taken for another instance's.
  FKnown = TLogHashes::UnionOf(std::move(FKnown), std::move(written));
  FKnownSorted = true;
  const QString text =
      QString::fromLatin1("the log file \"%1\" is not written: %2; the records are kept in \"%3\"%4")
          .arg(FFileName, strWhy, FSideFileName,
               FRefused.isEmpty() ? L1(", and a later save holding the lock takes them in") : QString());
  if (!FSideReported || (strWhy != FSideReason && text != FSideReason)) {
    FSideReported = true;
    FSideReason = text;
    Notice(text);
  }
  return true;
}

bool TLogFileKeeper::SaveLocked(const TMsgNotificationList& List, TMode eMode, QString& strError) {
  const std::lock_guard<std::mutex> guard(FMutex);
  const QString folder = QFileInfo(FFileName).absolutePath();
  if (!MakePrivateFolder(folder)) {
    strError = QString::fromLatin1("cannot create the folder \"%1\"").arg(folder);
    return false;
  }
  // A path that held no regular file, or a file that could not be read, is never written over.
  if (!FRefused.isEmpty()) return WriteSide(List, FRefused, strError);
  QString why;
  if (!LockUsable(why)) {
    if (!FLockReported) {
      FLockReported = true;
      Notice(QString::fromLatin1("the lock file \"%1.lock\" cannot be used (%2); remove it to let the log be "
                                 "written again")
                 .arg(FFileName, why));
    }
    return WriteSide(List, L1("its lock cannot be used"), strError);
  }
  FLockReported = false;
  // One instance at a time reads, merges and replaces the file. The lock is never taken from a
  // live holder, however long it holds it (stopped, or a slow disk); one left by a process that
  // is gone is taken over at once.
  QLockFile lock(FFileName + L1(".lock"));
  lock.setStaleLockTime(0);
  if (!lock.tryLock(iLockWaitMs)) {
    if (lock.error() == QLockFile::LockFailedError)
      return WriteSide(List,
                       QString::fromLatin1("another instance has held its lock for more than %1 s")
                           .arg(iLockWaitMs / 1000.0, 0, 'g', 3),
                       strError);
    // No lock can be made here (a read-only or full folder): nor can a side file, but its
    // failure says why.
    QString sideError;
    if (WriteSide(List, L1("no lock can be made beside it"), sideError)) return true;
    strError = sideError;
    return false;
  }
  ::chmod(QFile::encodeName(FFileName + L1(".lock")).constData(), 0600);
  RemoveDeadTemporaries(folder, QFileInfo(FFileName).fileName(), iStaleTemporarySeconds);
  const TFileKind kind = FileKindAt(FFileName);
  if (kind != TFileKind::Regular && kind != TFileKind::Missing) {
    FRefused = L1("it is ") + FileKindText(kind) + L1(", not a regular file");
    Notice(QString::fromLatin1("the log file \"%1\" is not read nor written over: %2").arg(FFileName, FRefused));
    return WriteSide(List, FRefused, strError);
  }
  // A side file written while this save held the lock (its instance gave up waiting meanwhile) is
  // taken in before the lock goes: else it would wait for some later save of some instance.
  for (int pass = 0;; ++pass) {
    const std::vector<TSideIdentity> before = SideIdentities(FFileName, FSideFileName);
    if (!MergeAndWrite(List, eMode, strError)) return false;
    if (pass == 2 || !NewSideFiles(before, SideIdentities(FFileName, FSideFileName))) return true;
  }
}

namespace {
// A side file another instance left (or keeps) beside the log, as read for a merge.
struct TSideFile {
  QString FPath;
  QByteArray FBytes;
  uint64_t FDev = 0, FIno = 0, FSize = 0, FMtime = 0;
};

// The side files of the log File in its folder, but Own: regular files of this user of the exact
// name, read as they are.
std::vector<TSideFile> OtherSideFiles(const QString& strFile, const QString& strOwn) {
  std::vector<TSideFile> out;
  const QFileInfo log(strFile);
  const QString folder = log.absolutePath();
  for (const QString& name :
       QDir(folder).entryList({log.fileName() + L1(".trel-side-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
    if (!IsOwnSideName(log.fileName(), name)) continue;
    TSideFile side;
    side.FPath = folder + u'/' + name;
    if (side.FPath == strOwn) continue;
    TRegularFile f;
    QString err;
    if (!f.Open(side.FPath, err)) continue;
    struct stat st {};
    if (::fstat(f.Handle(), &st) != 0 || st.st_uid != ::geteuid() || !f.Read(side.FBytes, err)) continue;
    side.FDev = uint64_t(st.st_dev), side.FIno = uint64_t(st.st_ino), side.FSize = uint64_t(st.st_size);
    side.FMtime = uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
    out.push_back(std::move(side));
  }
  return out;
}

// Removes a side file merged in, unless it was replaced since it was read (its instance lives and
// saved again: that newer one is merged next time).
void RemoveMerged(const TSideFile& Side) {
  struct stat st {};
  const QByteArray path = QFile::encodeName(Side.FPath);
  if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const uint64_t mtime = uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
  if (uint64_t(st.st_dev) == Side.FDev && uint64_t(st.st_ino) == Side.FIno && uint64_t(st.st_size) == Side.FSize &&
      mtime == Side.FMtime)
    ::unlink(path.constData());
}

}  // namespace

bool TLogFileKeeper::MergeAndWrite(const TMsgNotificationList& List, TMode eMode, QString& strError) {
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
  if (!FKnownSorted) {
    TLogHashes::Sort(FKnown);
    FKnownSorted = true;
  }
  in.FKnown = &FKnown;
  std::vector<TSideFile> sides = OtherSideFiles(FFileName, FSideFileName);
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
      return WriteSide(List, FRefused, strError);
    }
    in.FLogState = TLogMergeInput::TLog::Read;
    in.FLog = LogMergeLines(bytes);
  }
  for (TSideFile& side : sides) in.FSides.push_back(LogMergeLines(side.FBytes));
  std::vector<TLogExtraLine> extra = PlanMerge(in).FLines;
  std::vector<uint64_t> written;
  if (!WriteLines(FFileName, List, extra, &written, strError, threads)) return false;
  for (const TSideFile& side : sides) RemoveMerged(side);
  // This instance's own side file holds nothing the log does not have now.
  if (FileKindAt(FSideFileName) == TFileKind::Regular) ::unlink(QFile::encodeName(FSideFileName).constData());
  FSideReported = false;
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
