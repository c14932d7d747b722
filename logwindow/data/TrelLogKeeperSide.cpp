// The keeper's side files: this instance's own, appended to with what the log could not take, and
// those of other instances, claimed and read for a merge.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "TrelLogFileFormat.h"
#include "TrelLogFileKeeper.h"
#include "TrelLogHashBag.h"
#include "TrelLogMergePlan.h"
#include "TrelMemoryAdvice.h"
#include "TrelMsgNotificationList.h"
#include "TrelPrivateFiles.h"

int64_t TLogFileKeeper::iMaxSideBytes = int64_t(1) << 30;

namespace {
QString L1(const char* s) { return QString::fromLatin1(s); }

// How long an append waits for the lock of its own side file, which a merger holds only while it
// renames the file.
constexpr int iSideLockWaitMs = 1000;

}  // namespace

bool TLogFileKeeper::AppendSide(const TMsgNotificationList& Records, qsizetype iBase, uint64_t iGeneration,
                                const QString& strWhy, QString& strError, bool boolSay) {
  const qsizetype end = iBase + Records.Count();
  const qsizetype from = iGeneration == FKeptGeneration ? FKeptCount : 0;
  if (from < iBase) {
    strError = L1("the records to keep are not at hand");
    return false;
  }
  if (from < end) {
    TAppendFile side;
    if (!side.OpenLocked(FSideFileName, iSideLockWaitMs, nullptr, strError)) return false;
    // A side file begun afresh repeats the records of its first one's time stamp that came
    // before it (in the log now, or in a side file taken in): a merge takes each line of a side
    // file the log does not hold as often, so a burst of equal lines split between the two is
    // counted whole.
    qsizetype first = from;
    if (side.SizeBefore() == 0)
      while (first > iBase &&
             Records.DateTime(TRecordIndex(first - 1 - iBase)) == Records.DateTime(TRecordIndex(from - iBase)))
        --first;
    QByteArray buf;
    std::vector<uint64_t> hashes;
    hashes.reserve(size_t(end - from));
    for (qsizetype i = first; i < end; ++i) {
      const qsizetype start = buf.size();
      AppendLogLine(buf, Records.DateTime(TRecordIndex(i - iBase)), Records.Message(TRecordIndex(i - iBase)),
                    uint8_t(Records.NotificationType(TRecordIndex(i - iBase))));
      if (i >= from)
        hashes.push_back(TLogLineFormat::RawLineHash(QByteArrayView(buf).sliced(start, buf.size() - start - 2)));
    }
    // Whole lines, all of them or none.
    if (!side.Write(buf, strError) || !side.Commit(strError)) return false;
    // Its lines are this instance's: found in the log later (merged in by another), they are not
    // taken for another instance's.
    FKnown.insert(FKnown.end(), hashes.begin(), hashes.end());
    FKnownSorted = false;
    FSideHolds = true;
  }
  FKeptGeneration = iGeneration;
  FKeptCount = end;
  FNotKept = 0;
  FNotKeptReported = false;
  if (!boolSay) return true;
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

bool TLogFileKeeper::KeepInSide(const TMsgNotificationList& Records, qsizetype iBase, uint64_t iGeneration,
                                const QString& strWhy, QString& strError, bool boolSay) {
  QString sideError;
  if (AppendSide(Records, iBase, iGeneration, strWhy, sideError, boolSay)) return true;
  // Kept nowhere: said with both reasons, by count (the log's is the caller's to say).
  const qsizetype end = iBase + Records.Count();
  FNotKept = iGeneration == FKeptGeneration ? std::max<qsizetype>(0, end - FKeptCount) : end;
  FNotKeptWhy = QString::fromLatin1("the side file \"%1\" cannot take them either (%2)").arg(FSideFileName, sideError);
  strError = strWhy;
  if (FNotKept > 0 && !FNotKeptReported) {
    FNotKeptReported = true;
    Notice(QString::fromLatin1("%1 record(s) are kept nowhere yet: the log file \"%2\" is not written (%3), and %4; "
                               "they are tried again")
               .arg(FNotKept)
               .arg(FFileName, strWhy, FNotKeptWhy));
  }
  return false;
}

bool TLogFileKeeper::KeepInSide(const TMsgNotificationList& List, const QString& strWhy, QString& strError) {
  return KeepInSide(List, 0, List.Generation(), strWhy, strError);
}

std::vector<TLogFileKeeper::TSideFile> TLogFileKeeper::ClaimSideFiles() {
  std::vector<TSideFile> out;
  const QFileInfo log(FFileName);
  const int64_t bound = SideBytesBound();
  int64_t total = 0;
  for (const QString& path : OtherSidePaths()) {
    TRegularFile f;
    QString err;
    struct stat st {};
    // Only the user's own regular files; one its instance is appending to right now waits.
    if (!f.Open(path, err) || ::fstat(f.Handle(), &st) != 0 || st.st_uid != ::geteuid() ||
        ::flock(f.Handle(), LOCK_EX | LOCK_NB) != 0)
      continue;
    if (total + int64_t(st.st_size) > bound) {
      LeaveSide(path, int64_t(st.st_size), bound - total, uint64_t(st.st_dev), uint64_t(st.st_ino));
      continue;
    }
    // Claimed: from now on its instance appends to a new one, and a merge cut short leaves it as
    // a side file of this process's, taken in by the next.
    struct stat named {};
    const QString claimed = log.absolutePath() + u'/' + SideNameFor(log.fileName());
    if (::lstat(QFile::encodeName(path).constData(), &named) != 0 || named.st_ino != st.st_ino ||
        named.st_dev != st.st_dev ||
        ::rename(QFile::encodeName(path).constData(), QFile::encodeName(claimed).constData()) != 0)
      continue;
    ::flock(f.Handle(), LOCK_UN);
    TSideFile side;
    side.FPath = claimed;
    f.Restat();
    if (!f.Read(side.FBytes, err)) continue;  // left for a later merge, under its new name
    total += side.FBytes.size();
    out.push_back(std::move(side));
  }
  return out;
}

QStringList TLogFileKeeper::OtherSidePaths() const {
  const QFileInfo log(FFileName);
  const QString folder = log.absolutePath();
  QStringList out;
  for (const QString& name :
       QDir(folder).entryList({log.fileName() + L1(".trel-side-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
    const QString path = folder + u'/' + name;
    if (IsOwnSideName(log.fileName(), name) && path != FSideFileName) out << path;
  }
  return out;
}

int64_t TLogFileKeeper::SideBytesBound() {
  const int64_t free = MachineMemoryAvailable();
  return free > 0 ? std::min(iMaxSideBytes, free / 4) : iMaxSideBytes;
}

void TLogFileKeeper::LeaveSide(const QString& strPath, int64_t iSize, int64_t iBound, uint64_t iDev, uint64_t iIno) {
  const std::pair<uint64_t, uint64_t> id{iDev, iIno};
  if (std::find(FLeftSides.begin(), FLeftSides.end(), id) != FLeftSides.end()) return;
  FLeftSides.push_back(id);
  Notice(QString::fromLatin1("the side file \"%1\" (%2 bytes) is left as it is: it is larger than a save or a start "
                             "reads (%3 bytes now); its records are not taken in")
             .arg(strPath)
             .arg(qlonglong(iSize))
             .arg(qlonglong(iBound)));
}

bool TLogFileKeeper::AnySideFiles() const {
  for (const QString& path : OtherSidePaths()) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    if (std::find(FLeftSides.begin(), FLeftSides.end(), std::pair{uint64_t(st.st_dev), uint64_t(st.st_ino)}) ==
        FLeftSides.end())
      return true;
  }
  return false;
}

std::vector<TLogFileKeeper::TSideLines> TLogFileKeeper::ReadSideFiles() {
  const std::lock_guard<std::mutex> guard(FMutex);
  std::vector<TSideLines> out;
  const int64_t bound = SideBytesBound();
  int64_t total = 0;
  std::vector<std::vector<uint64_t>> hashes;
  for (const QString& path : OtherSidePaths()) {
    TRegularFile f;
    QString err;
    struct stat st {};
    if (!f.Open(path, err) || ::fstat(f.Handle(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    if (total + int64_t(st.st_size) > bound) {
      LeaveSide(path, int64_t(st.st_size), bound - total, uint64_t(st.st_dev), uint64_t(st.st_ino));
      continue;
    }
    TSideLines side;
    if (!f.Read(side.FBytes, err)) continue;
    total += side.FBytes.size();
    side.FLines = LogMergeLines(side.FBytes);
    hashes.push_back(LogLineHashes(side.FLines, 0));
    out.push_back(std::move(side));
  }
  if (out.empty()) return out;
  // What the log read holds already is no news, nor what an earlier side file holds as often.
  std::vector<uint64_t> log = FKnown;
  TLogHashes::Sort(log);
  const std::vector<std::vector<size_t>> fresh = NewSideLines(log, hashes);
  for (size_t s = 0; s < out.size(); ++s) {
    std::vector<QByteArrayView> lines;
    std::vector<uint64_t> ids;
    for (size_t j : fresh[s]) {
      lines.push_back(out[s].FLines[j]);
      ids.push_back(hashes[s][j]);
    }
    out[s].FLines = std::move(lines);
    out[s].FHashes = std::move(ids);
  }
  return out;
}

void TLogFileKeeper::KnowLines(const std::vector<uint64_t>& Hashes) {
  const std::lock_guard<std::mutex> guard(FMutex);
  FKnown.insert(FKnown.end(), Hashes.begin(), Hashes.end());
  FKnownSorted = false;
}
