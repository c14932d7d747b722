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
#include "TrelLogging.h"
#include "TrelMsgNotificationList.h"
#include "TrelParallel.h"
#include "TrelPrivateFiles.h"

using TLogCodecs::DecodeCp1252;
using TLogCodecs::DecodeUtf8;
using TLogCodecs::SplitLineBytes;
using TLogCodecs::ValidUtf8;
using TLogFileWriter::ReasonOf;
using TLogFileWriter::WriteLines;
using TLogLineFormat::LooksCanonical;
using TLogLineFormat::RawLineHash;

int TLogFileKeeper::iQuietMs = 2000;
int TLogFileKeeper::iMaxDelayMs = 30000;
int TLogFileKeeper::iLockWaitMs = 20000;

namespace {

QString L1(const char* s) { return QString::fromLatin1(s); }

// A lock older than this is taken for one left by an instance that hangs; a lock left by a
// process that is gone is taken over at once.
constexpr int iStaleLockMs = 120000;
constexpr int iStaleTemporarySeconds = 600;
constexpr qsizetype iTailBytes = 65536;

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A multiset of hashes: each Take takes one copy not yet taken. The copies of a hash lie side by
// side once sorted; the first of them counts those taken.
class THashBag {
 public:
  explicit THashBag(const std::vector<uint64_t>& Sorted) : FHashes(Sorted), FTaken(Sorted.size(), 0) {}
  bool Take(uint64_t h) {
    const auto it = std::lower_bound(FHashes.begin(), FHashes.end(), h);
    if (it == FHashes.end() || *it != h) return false;
    const size_t first = size_t(it - FHashes.begin());
    const size_t next = first + FTaken[first];
    if (next >= FHashes.size() || FHashes[next] != h) return false;
    ++FTaken[first];
    return true;
  }

 private:
  const std::vector<uint64_t>& FHashes;
  std::vector<uint32_t> FTaken;
};

}  // namespace

TLogFileKeeper::TLogFileKeeper(QString strFileName) : FFileName(std::move(strFileName)) {}

TLogFileKeeper::~TLogFileKeeper() { StopBackgroundSaves(); }

TLogFileKeeper::TIdentity TLogFileKeeper::IdentityOf() const {
  const QByteArray path = QFile::encodeName(FFileName);
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TIdentity();
  const TIdentity id = IdentityOf(fd);
  ::close(fd);
  return id;
}

TLogFileKeeper::TIdentity TLogFileKeeper::IdentityOf(int fd) {
  TIdentity id;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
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

TLogFileKeeper::TReadResult TLogFileKeeper::Read(std::deque<TLogPiece>& Pieces, QString& strError) {
  const std::lock_guard<std::mutex> guard(FMutex);
  Pieces.clear();
  QFile file(FFileName);
  if (!file.exists()) {
    FIdentity = TIdentity();
    FKnown.clear();
    return TReadResult::Missing;
  }
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    // Not known: at the next save every line found there is kept.
    strError = ReasonOf(file, errno);
    return TReadResult::Failed;
  }
  // The identity of the file as opened: one put in its place meanwhile is not taken for it.
  const TIdentity before = IdentityOf(file.handle());
  const QByteArray bytes = file.readAll();
  const TIdentity after = IdentityOf(file.handle());
  file.close();
  Pieces = ParseLogFile(bytes);
  FKnown.clear();
  for (const TLogPiece& p : Pieces) FKnown.insert(FKnown.end(), p.FHashes.begin(), p.FHashes.end());
  FKnownSorted = false;
  // Written to in place while being read: the next save reads it again.
  FIdentity = before == after && before.FSize == uint64_t(bytes.size()) ? before : TIdentity();
  return TReadResult::Read;
}

void TLogFileKeeper::KeepLine(const TMsgNotificationList& List, QByteArray Line) {
  const std::lock_guard<std::mutex> guard(FMutex);
  if (List.Generation() != FGeneration)
    for (TLogExtraLine& e : FExtra) e.FBefore = 0;
  FGeneration = List.Generation();
  const double order = List.Count() ? List.DateTime(List.Count() - 1) : -HUGE_VAL;
  FExtra.push_back(TLogExtraLine{List.Count(), std::move(Line), order});
}

bool TLogFileKeeper::Save(const TMsgNotificationList& List, QString& strError) {
  return SaveLocked(List, false, strError);
}

bool TLogFileKeeper::SaveLocked(const TMsgNotificationList& List, bool boolBackground, QString& strError) {
  const std::lock_guard<std::mutex> guard(FMutex);
  const QString folder = QFileInfo(FFileName).absolutePath();
  if (!MakePrivateFolder(folder)) {
    strError = QString::fromLatin1("cannot create the folder \"%1\"").arg(folder);
    return false;
  }
  // One instance at a time reads, merges and replaces the file. A lock that cannot be made (a
  // read-only or full folder) does not stop the save: the write itself says what is wrong.
  QLockFile lock(FFileName + L1(".lock"));
  lock.setStaleLockTime(iStaleLockMs);
  const bool boolLocked = lock.tryLock(iLockWaitMs);
  if (!boolLocked && lock.error() == QLockFile::LockFailedError && boolBackground) {
    strError = L1("another instance holds its lock");
    return false;
  }
  if (boolLocked) RemoveStaleTemporaries();
  const qsizetype n = List.Count();
  std::vector<TLogExtraLine> extra = FExtra;
  if (List.Generation() != FGeneration)
    for (TLogExtraLine& e : extra) e.FBefore = 0;  // the store was cleared: its records are gone
  for (TLogExtraLine& e : extra) e.FBefore = std::min(e.FBefore, n);
  // A line placed after the last record of an earlier save (a background save's snapshot) goes
  // after the records added since that are stamped no later than it: another instance's line
  // stamped later than the snapshot's end may be older than what this one recorded meanwhile.
  const qsizetype settled = List.Generation() != FGeneration ? 0 : FSettled;
  if (settled >= 0 && settled < n) {
    for (TLogExtraLine& e : extra)
      if (e.FBefore == settled)
        while (e.FBefore < n && List.DateTime(e.FBefore) <= e.FOrder) ++e.FBefore;
    std::stable_sort(extra.begin(), extra.end(),
                     [](const TLogExtraLine& x, const TLogExtraLine& y) { return x.FBefore < y.FBefore; });
  }

  const TIdentity current = IdentityOf();
  if (current.FExists && !(current == FIdentity)) {
    // Written by another instance since this one last read or wrote it: its lines that this one
    // never read nor wrote are kept; the lines kept before stay while the file still has them.
    QFile file(FFileName);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
      strError = L1("it cannot be read to keep what another instance wrote: ") + ReasonOf(file, errno);
      return false;
    }
    QByteArray bytes = file.readAll();
    file.close();
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) bytes = DecodeLogFile(bytes).toUtf8();
    const QByteArrayView body = bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : bytes;
    // The lines that are not empty, as views into the file's bytes.
    std::vector<QByteArrayView> lines;
    {
      const auto spans = SplitLineBytes(body);
      lines.reserve(spans.size());
      for (const auto& [from, len] : spans)
        if (len) lines.push_back(body.sliced(from, len));
    }
    std::vector<uint64_t> fileHashes(lines.size());
    constexpr size_t iHashBlock = 65536;
    ParallelFor(int64_t((lines.size() + iHashBlock - 1) / iHashBlock),
                boolBackground ? std::max(1u, UsableCores() - 1) : 0, [&](int64_t k, unsigned) {
                  const size_t to = std::min(lines.size(), size_t(k + 1) * iHashBlock);
                  for (size_t i = size_t(k) * iHashBlock; i < to; ++i) fileHashes[i] = RawLineHash(lines[i]);
                });
    if (!FKnownSorted) {
      std::sort(FKnown.begin(), FKnown.end());
      FKnownSorted = true;
    }
    THashBag known(FKnown);
    std::vector<size_t> foreign;
    for (size_t i = 0; i < lines.size(); ++i)
      if (!known.Take(fileHashes[i])) foreign.push_back(i);
    std::vector<TLogExtraLine> kept;
    if (!extra.empty()) {
      std::vector<uint64_t> sortedFile = fileHashes;
      std::sort(sortedFile.begin(), sortedFile.end());
      THashBag inFile(sortedFile);
      for (TLogExtraLine& e : extra)
        if (inFile.Take(RawLineHash(e.FLine))) kept.push_back(std::move(e));
    }
    // Each new line goes before the first record stamped later, in the order of the file.
    qsizetype at = 0;
    double order = kept.empty() ? -HUGE_VAL : kept.back().FOrder;
    for (size_t i : foreign) {
      QByteArray line = lines[i].toByteArray();
      // A record is written as this writer writes it, any other line as it was (in UTF-8).
      const QString text = ValidUtf8(line) ? DecodeUtf8(line) : DecodeCp1252(line);
      TLogLine parsed;
      const TLogLineResult r = ParseLogLine(text, parsed);
      if (r == TLogLineResult::Record) {
        while (at < n && List.DateTime(at) <= parsed.FDateTime) ++at;
        order = parsed.FDateTime;
        if (!LooksCanonical(line)) {
          line.clear();
          AppendLogLine(line, parsed.FDateTime, parsed.FMessage, parsed.FCategory);
          line.chop(2);
        }
      } else if (!ValidUtf8(line)) {
        line = text.toUtf8();
      }
      kept.push_back(TLogExtraLine{at, std::move(line), order});
    }
    // In time order where they go before the same record; ties keep the order they had.
    std::stable_sort(kept.begin(), kept.end(), [](const TLogExtraLine& x, const TLogExtraLine& y) {
      return x.FBefore != y.FBefore ? x.FBefore < y.FBefore : x.FOrder < y.FOrder;
    });
    extra = std::move(kept);
  }
  std::vector<uint64_t> written;
  // In the background one core is left to the GUI thread.
  const unsigned threads = boolBackground ? std::max(1u, UsableCores() - 1) : 0;
  if (!WriteLines(FFileName, List, extra, &written, strError, threads)) return false;
  FKnown = std::move(written);
  FKnownSorted = false;
  FExtra = std::move(extra);
  FGeneration = List.Generation();
  FSettled = n;
  FIdentity = IdentityOf();
  return true;
}

void TLogFileKeeper::RemoveStaleTemporaries() const {
  // A save killed while writing leaves its temporary file (the log's name and six characters)
  // beside the log. Under the lock no save of another instance is under way; one this old is
  // a dead one's.
  const QFileInfo log(FFileName);
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-iStaleTemporarySeconds);
  const QFileInfoList found =
      QDir(log.absolutePath()).entryInfoList({log.fileName() + L1(".??????")}, QDir::Files | QDir::Hidden);
  for (const QFileInfo& f : found)
    if (f.suffix() != L1("lock") && f.lastModified().toUTC() < before) QFile::remove(f.absoluteFilePath());
}

void TLogFileKeeper::StartBackgroundSaves(const TMsgNotificationList& List) {
  StopBackgroundSaves();
  FWatched = &List;
  FSeen = FSaved = {List.Count(), List.Generation()};
  FDirtySince = 0;
  FStop = false;
  FWorker = std::thread([this] { WorkerLoop(); });
  FTimer = std::make_unique<QTimer>();
  FTimer->setInterval(250);
  QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] { Tick(); });
  FTimer->start();
}

void TLogFileKeeper::StopBackgroundSaves() {
  FTimer.reset();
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
}

int TLogFileKeeper::BackgroundSaves() const {
  const std::lock_guard<std::mutex> guard(const_cast<std::mutex&>(FJobMutex));
  return FBackgroundSaves;
}

void TLogFileKeeper::Tick() {
  if (!FWatched) return;
  const int64_t now = MonotonicMs();
  const std::pair<qsizetype, uint64_t> state{FWatched->Count(), FWatched->Generation()};
  if (state != FSeen) {
    FSeen = state;
    FLastChange = now;
  }
  {
    const std::lock_guard<std::mutex> guard(FJobMutex);
    if (FBusy) return;
    if (FFailed) {
      // Tried again after another quiet period.
      FFailed = false;
      FSaved = {-1, 0};
      FLastChange = now;
      FDirtySince = now;
    }
  }
  if (state == FSaved) {
    FDirtySince = 0;
    return;
  }
  if (!FDirtySince) FDirtySince = now;
  if (now - FLastChange < iQuietMs && now - FDirtySince < iMaxDelayMs) return;
  // Records are only appended: the snapshot copies 16 bytes a record and shares the texts.
  std::unique_ptr<const TMsgNotificationList> job = FWatched->Snapshot();
  FSaved = state;
  FDirtySince = 0;
  {
    const std::lock_guard<std::mutex> guard(FJobMutex);
    FJob = std::move(job);
    FBusy = true;
  }
  FWake.notify_all();
}

void TLogFileKeeper::GiveWay() { setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10); }

void TLogFileKeeper::WorkerLoop() {
  GiveWay();
  std::unique_lock<std::mutex> lock(FJobMutex);
  for (;;) {
    FWake.wait(lock, [this] { return FStop || FJob; });
    if (FStop) return;
    std::unique_ptr<const TMsgNotificationList> job = std::move(FJob);
    lock.unlock();
    QString strError;
    const bool ok = SaveLocked(*job, true, strError);
    job.reset();
    lock.lock();
    FBusy = false;
    ++FBackgroundSaves;
    if (ok) {
      FFailReported = false;
      continue;
    }
    FFailed = true;
    // Said once until a save succeeds again; a lock held by another instance is only waited out.
    if (!FFailReported && strError != L1("another instance holds its lock")) {
      FFailReported = true;
      qCWarning(lcTrelIDENotifications, "cannot write the log file \"%s\" (%s); the file there is left as it was",
                qPrintable(FFileName), qPrintable(strError));
    }
  }
}