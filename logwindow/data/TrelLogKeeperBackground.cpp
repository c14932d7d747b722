// The keeper's saves while the window lives: the watch on the GUI thread, which hands a snapshot
// of the new records (or of the whole store) to a thread of its own, and that thread's appends
// (to the log, or to the side file while the log cannot take them) and whole rewrites.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QLockFile>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "TrelLogFileKeeper.h"
#include "TrelLogging.h"
#include "TrelMsgNotificationList.h"
#include "TrelPrivateFiles.h"

namespace {
QString L1(const char* s) { return QString::fromLatin1(s); }

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// How many records before the first new one a snapshot of new records may take along: those of
// its time stamp, which a side file begun afresh repeats (see AppendSide).
constexpr qsizetype iSameStampRecords = 4096;

// Whether the log's lock looks free: no lock file, or one a process that is gone left. Tried again
// unasked only then, while records wait in the side file.
bool LockLooksFree(const QString& strLock) {
  const TFileKind kind = FileKindAt(strLock);
  if (kind == TFileKind::Missing) return true;
  QByteArray bytes;
  QString err;
  if (kind != TFileKind::Regular || ReadRegularFile(strLock, bytes, err) != TFileKind::Regular) return false;
  bool ok = false;
  const qint64 pid = bytes.left(bytes.indexOf('\n')).toLongLong(&ok);
  return ok && pid > 0 && !ProcessRuns(pid);
}
}  // namespace

void TLogFileKeeper::StartBackgroundSaves(const TMsgNotificationList& List) {
  StopBackgroundSaves();
  FWatched = &List;
  FSeen = FSaved = {List.Count(), List.Generation()};
  FDirtySince = 0;
  FStop = false;
  FStopping = false;
  {
    const std::lock_guard<std::mutex> guard(FMutex);
    FReadGeneration = List.Generation();
  }
  FWorker = std::thread([this] { WorkerLoop(); });
  FTimer = std::make_unique<QTimer>();
  FTimer->setInterval(250);
  QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] { Tick(); });
  FTimer->start();
}

void TLogFileKeeper::StopBackgroundSaves() {
  FTimer.reset();
  // A save waiting for the lock gives up at once (its records go to the side file): the save at
  // the end is the one that waits.
  FStopping = true;
  if (FWorker.joinable()) {
    {
      const std::lock_guard<std::mutex> guard(FJobMutex);
      FStop = true;
    }
    FWake.notify_all();
    FWorker.join();
  }
  FJob.reset();
  FWatched = nullptr;
  FStopping = false;
}

void TLogFileKeeper::RecordsRestored() {
  const std::lock_guard<std::mutex> guard(FJobMutex);
  FNeedWhole = true;
}

int TLogFileKeeper::BackgroundSaves() const {
  const std::lock_guard<std::mutex> guard(const_cast<std::mutex&>(FJobMutex));
  return FBackgroundSaves;
}

int TLogFileKeeper::Appends() const {
  const std::lock_guard<std::mutex> guard(const_cast<std::mutex&>(FJobMutex));
  return FAppends;
}

void TLogFileKeeper::Tick() {
  if (!FWatched) return;
  DeliverNotices();
  const int64_t now = MonotonicMs();
  const std::pair<qsizetype, uint64_t> state{FWatched->Count(), FWatched->Generation()};
  if (state != FSeen) {
    FSeen = state;
    FLastChange = now;
  }
  bool whole = false, retry = false;
  {
    const std::lock_guard<std::mutex> guard(FJobMutex);
    if (FBusy) return;
    if (FFailed) {
      // Tried again, whole, after a quiet period.
      FFailed = false;
      FNeedWhole = true;
      FSaved = {-1, 0};
      FRetryAt = now + iQuietMs;
    }
    whole = FNeedWhole;
    // Records wait in the side file: the lock is tried again once it looks free, and a second
    // after the last try at the most often.
    retry = FRetryLock && now - FLastRetry >= iBackgroundLockWaitMs;
  }
  if (state == FSaved) {
    // Nothing new: a whole rewrite only to take the side file in, once the lock looks free.
    if (!retry || !LockLooksFree(FFileName + L1(".lock"))) {
      FDirtySince = 0;
      return;
    }
    whole = true;
  } else {
    retry = false;
  }
  if (!FDirtySince) FDirtySince = now;
  // New records wait at most iAppendDelayMs (and a tick): a kill then costs a second or two.
  if (now < FRetryAt || (!retry && now - FDirtySince < iAppendDelayMs)) return;
  // Whole rewrites (the file not appendable, or the side file in use) of a large store come no
  // closer than twice the time the last one took (5 s at the most), so that they never keep the
  // disk busy; meanwhile new records go as they come (to the side file, when the log cannot
  // take them), so that a kill costs no more.
  if (whole) {
    const std::lock_guard<std::mutex> guard(FJobMutex);
    if (now < FWholeEnd + std::min<int64_t>(2 * FWholeMs, 5000)) {
      if (retry) return;
      whole = false;
    }
  }
  auto job = std::make_unique<TJob>();
  job->FGeneration = state.second;
  job->FWhole = whole;
  // Records are only appended: a snapshot of the new ones copies 16 bytes each and shares the
  // texts, so the GUI thread's part does not grow with the store.
  job->FFrom = whole ? 0 : FSaved.second == state.second && FSaved.first >= 0 ? FSaved.first : 0;
  job->FBase = job->FFrom;
  if (!whole && job->FFrom < state.first) {
    const double stamp = FWatched->DateTime(TRecordIndex(job->FFrom));
    while (job->FBase > 0 && job->FFrom - job->FBase < iSameStampRecords &&
           FWatched->DateTime(TRecordIndex(job->FBase - 1)) == stamp)
      --job->FBase;
  }
  job->FList = whole ? FWatched->Snapshot() : FWatched->Snapshot(job->FBase);
  FSaved = state;
  FDirtySince = 0;
  {
    const std::lock_guard<std::mutex> guard(FJobMutex);
    FJob = std::move(job);
    FBusy = true;
    if (retry) FLastRetry = now;
  }
  FWake.notify_all();
}

bool TLogFileKeeper::AppendLocked(const TMsgNotificationList& Tail, qsizetype iBase, qsizetype iFrom,
                                  uint64_t iGeneration, bool& boolWhole, QString& strError) {
  const std::lock_guard<std::mutex> guard(FMutex);
  boolWhole = true;
  // What the side file holds goes to the log with a whole rewrite, which takes the side file in.
  const qsizetype kept = iGeneration == FKeptGeneration ? FKeptCount : 0;
  if (kept < iBase) return false;
  if (!FRefused.isEmpty()) {
    boolWhole = false;
    return KeepInSide(Tail, iBase, iGeneration, FRefused, strError);
  }
  QString why;
  if (!LockUsable(why)) {
    boolWhole = false;
    return KeepInSide(Tail, iBase, iGeneration, L1("its lock cannot be used"), strError);
  }
  QLockFile lock(FFileName + L1(".lock"));
  lock.setStaleLockTime(0);
  // Once records wait in the side file, the lock is only tried: the new ones follow them at once.
  const int wait = std::min(iLockWaitMs, iBackgroundLockWaitMs);
  if (!TakeLock(lock, FSideHolds ? 0 : wait)) {
    boolWhole = false;
    return KeepInSide(
        Tail, iBase, iGeneration,
        lock.error() == QLockFile::LockFailedError
            ? QString::fromLatin1("another instance has held its lock for more than %1 s").arg(wait / 1000.0, 0, 'g', 3)
            : NoLockReason(),
        strError);
  }
  ::chmod(QFile::encodeName(FFileName + L1(".lock")).constData(), 0600);
  StopHereForTests("append");
  // Only onto the file this instance last wrote, right after what it wrote there, while its side
  // file holds nothing and no other instance's waits to be taken in. Else the log is to be
  // rewritten whole, and until then the new records wait in the side file (a rewrite may have to
  // wait for its turn): a kill costs no more than it would here.
  const auto keepForWhole = [&] {
    return KeepInSide(Tail, iBase, iGeneration, L1("it is to be rewritten whole first"), strError, false);
  };
  if (!FWroteLast || FSideHolds || iFrom != (iGeneration == FGeneration ? FSettled : 0) || kept != iFrom ||
      AnySideFiles())
    return keepForWhole();
  // Read and write: its identity, its end included, is read on the same descriptor.
  const int fd = ::open(QFile::encodeName(FFileName).constData(),
                        O_RDWR | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return keepForWhole();
  if (!(IdentityOf(fd) == FIdentity)) {
    ::close(fd);
    return keepForWhole();
  }
  QByteArray buf;
  std::vector<uint64_t> hashes;
  hashes.reserve(size_t(Tail.Count()));
  for (qsizetype i = iFrom - iBase; i < Tail.Count(); ++i) {
    const qsizetype start = buf.size();
    AppendLogLine(buf, Tail.DateTime(TRecordIndex(i)), Tail.Message(TRecordIndex(i)),
                  uint8_t(Tail.NotificationType(TRecordIndex(i))));
    hashes.push_back(TLogLineFormat::RawLineHash(QByteArrayView(buf).sliced(start, buf.size() - start - 2)));
  }
  // Whole lines, in one write: a kill leaves them all or none.
  boolWhole = false;
  qsizetype done = 0;
  while (done < buf.size()) {
    const ssize_t w = ::write(fd, buf.constData() + done, size_t(buf.size() - done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      const QString reason = QString::fromLocal8Bit(std::strerror(w < 0 ? errno : ENOSPC));
      // Nothing half: the file is cut back to what this instance wrote last.
      if (done > 0) (void)!::ftruncate(fd, off_t(FIdentity.FSize));
      ::close(fd);
      // The side file needs room for the same records: worth a try all the same.
      return KeepInSide(Tail, iBase, iGeneration, reason, strError);
    }
    done += w;
  }
  FIdentity = IdentityOf(fd);
  ::close(fd);
  if (iGeneration != FGeneration) {
    for (TLogExtraLine& e : FExtra) e.FBefore = 0;  // the records they stood before are cleared
    FGeneration = iGeneration;
  }
  FKnown.insert(FKnown.end(), hashes.begin(), hashes.end());
  FKnownSorted = false;
  FSettled = iBase + Tail.Count();
  FKeptGeneration = iGeneration;
  FKeptCount = FSettled;
  FNotKept = 0;
  FNotKeptReported = false;
  return true;
}

void TLogFileKeeper::GiveWay() { setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10); }

void TLogFileKeeper::WorkerLoop() {
  GiveWay();
  std::unique_lock<std::mutex> lock(FJobMutex);
  for (;;) {
    FWake.wait(lock, [this] { return FStop || FJob; });
    if (FStop) return;
    std::unique_ptr<TJob> job = std::move(FJob);
    lock.unlock();
    QString strError;
    bool ok = false, whole = false;
    const bool boolAppend = !job->FWhole;
    if (job->FWhole) ok = SaveLocked(*job->FList, TMode::Background, strError);
    else ok = AppendLocked(*job->FList, job->FBase, job->FFrom, job->FGeneration, whole, strError);
    const int64_t ended = MonotonicMs();
    job.reset();
    bool retry;
    {
      const std::lock_guard<std::mutex> guard(FMutex);
      retry = FSideHolds && FRefused.isEmpty();
    }
    lock.lock();
    FBusy = false;
    FRetryLock = retry;
    if (!boolAppend) {
      // What the rewrite itself took, not its wait for the lock.
      const std::lock_guard<std::mutex> guard(FMutex);
      FWholeMs = FMergeMs;
      FWholeEnd = ended;
    }
    if (whole) {
      // Not appendable: the next tick hands the whole store over (its new records are in the side
      // file meanwhile, unless they could not be kept: then they are handed over again).
      FNeedWhole = true;
      if (!ok) FSaved = {-1, 0};
      continue;
    }
    ++FBackgroundSaves;
    if (ok) {
      FNeedWhole = false;
      if (boolAppend) ++FAppends;
      FFailReported = false;
      continue;
    }
    FFailed = true;
    // Said once until a save succeeds again.
    if (!FFailReported) {
      FFailReported = true;
      qCWarning(lcTrelIDENotifications, "cannot write the log file \"%s\" (%s); the file there is left as it was",
                qPrintable(FFileName), qPrintable(strError));
    }
  }
}
