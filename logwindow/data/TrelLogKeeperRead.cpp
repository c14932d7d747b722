// The keeper's reading of the log file: opened as a regular file only, refused in UTF-32, read
// by the caller's parser (or whole, into pieces), and remembered as read.
#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QString>
#include <limits>

#include "TrelLogCodecs.h"
#include "TrelLogFileKeeper.h"
#include "TrelMsgNotificationList.h"
#include "TrelPrivateFiles.h"

namespace {
QString L1(const char* s) { return QString::fromLatin1(s); }
}  // namespace

TLogFileKeeper::TReadResult TLogFileKeeper::Read(std::deque<TLogPiece>& Pieces, QString& strError) {
  Pieces.clear();
  return Read(
      [&Pieces](const TRegularFile& File, QByteArrayView, std::vector<uint64_t>& Hashes, bool& boolWhole,
                QString& strWhy) {
        QByteArray bytes;
        if (!File.Read(bytes, strWhy)) return false;
        boolWhole = uint64_t(bytes.size()) == File.SizeAtOpen();
        Pieces = ParseLogFile(bytes);
        for (const TLogPiece& p : Pieces) Hashes.insert(Hashes.end(), p.FHashes.begin(), p.FHashes.end());
        return true;
      },
      strError);
}

TLogFileKeeper::TReadResult TLogFileKeeper::Read(const TParse& Parse, QString& strError) {
  const std::lock_guard<std::mutex> guard(FMutex);
  const QString folder = QFileInfo(FFileName).absolutePath();
  if (const QString why = FolderNotPrivate(folder); !why.isEmpty())
    Notice(QString::fromLatin1("the folder \"%1\" of the log is not yours alone: %2; others may read, change or "
                               "remove what is kept there (what the plug-in writes there is made private, 0600)")
               .arg(folder, why));
  {
    // A save killed while it wrote left its temporary file: under the lock, when it is free now,
    // every one of a process that is gone goes, whatever its age (no save of another runs).
    QLockFile lock(FFileName + QLatin1String(".lock"));
    lock.setStaleLockTime(0);
    QString why;
    if (LockUsable(why) && lock.tryLock(0)) {
      ::chmod(QFile::encodeName(FFileName + QLatin1String(".lock")).constData(), 0600);
      RemoveDeadTemporaries(QFileInfo(FFileName).absolutePath(), QFileInfo(FFileName).fileName(), 0);
    }
  }
  TRegularFile file;
  TFileKind kind = TFileKind::Unknown;
  if (!file.Open(FFileName, strError, &kind)) {
    if (kind == TFileKind::Missing) {
      FIdentity = TIdentity();
      FKnown.clear();
      return TReadResult::Missing;
    }
    // Not ours to replace: whatever stands there stays, and the records go to the side file.
    const bool boolFailed = kind == TFileKind::Regular || kind == TFileKind::Unknown;
    FRefused = boolFailed ? L1("it could not be read (") + strError + L1(")") : strError;
    Notice(boolFailed ? QString::fromLatin1("cannot read the log file \"%1\": %2; it is not written over: this "
                                            "session's records are kept in \"%3\"")
                            .arg(FFileName, strError, FSideFileName)
                      : QString::fromLatin1("the log file \"%1\" is not read: %2; it is left as it is, and this "
                                            "session's records are kept in \"%3\"")
                            .arg(FFileName, strError, FSideFileName));
    FSideReported = true;  // said already, with where the records go
    FSideReason = FRefused;
    return boolFailed ? TReadResult::Failed : TReadResult::Refused;
  }
  // The identity of the file as opened: one put in its place meanwhile is not taken for it.
  const TIdentity before = IdentityOf(file.Handle());
  auto failed = [&] {
    FRefused = L1("it could not be read (") + strError + L1(")");
    Notice(QString::fromLatin1("cannot read the log file \"%1\": %2; it is not written over: this session's records "
                               "are kept in \"%3\"")
               .arg(FFileName, strError, FSideFileName));
    FSideReported = true;
    return TReadResult::Failed;
  };
  if (file.SizeAtOpen() > uint64_t(std::numeric_limits<qsizetype>::max() / 2)) {
    strError = L1("it is too large to be read");
    return failed();
  }
  char head[4];
  qsizetype headLen = 0;
  while (headLen < qsizetype(sizeof head)) {
    const qsizetype n = file.ReadAt(uint64_t(headLen), head + headLen, qsizetype(sizeof head) - headLen, strError);
    if (n < 0) return failed();
    if (n == 0) break;
    headLen += n;
  }
  if (TLogCodecs::IsUtf32(QByteArrayView(head, headLen))) {
    // Not a text this reader reads, nor one to replace with its own: left as it is.
    FRefused = L1("it is in UTF-32, which is not read");
    Notice(QString::fromLatin1("the log file \"%1\" is not read: %2; it is left as it is, and this session's "
                               "records are kept in \"%3\"")
               .arg(FFileName, FRefused, FSideFileName));
    FSideReported = true;
    FSideReason = FRefused;
    return TReadResult::Refused;
  }
  std::vector<uint64_t> hashes;
  bool boolWhole = false;
  if (!Parse(file, QByteArrayView(head, headLen), hashes, boolWhole, strError)) return failed();
  const TIdentity after = IdentityOf(file.Handle());
  file.Close();
  FKnown = std::move(hashes);
  FKnownSorted = false;
  // Written to in place while being read: the next save reads it again.
  FIdentity = before == after && boolWhole && before.FSize == file.SizeAtOpen() ? before : TIdentity();
  FWroteLast = false;
  return TReadResult::Read;
}

void TLogFileKeeper::KeepAsItIs(const QString& strWhy) {
  const std::lock_guard<std::mutex> guard(FMutex);
  FRefused = strWhy;
  Notice(QString::fromLatin1("the log file \"%1\" is not written over: %2; this session's records are kept in \"%3\"")
             .arg(FFileName, strWhy, FSideFileName));
  FSideReported = true;
  FSideReason = FRefused;
}

void TLogFileKeeper::Loaded(const TMsgNotificationList& List) {
  const std::lock_guard<std::mutex> guard(FMutex);
  FKeptGeneration = List.Generation();
  FKeptCount = List.Count();
}
