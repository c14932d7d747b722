/*
 * Writes chosen records of a log, as lines in the log's format, to a file beside it, and reads
 * them back into a store. Both directions first ask Ours, which judges by the first line, so a
 * foreign file is neither overwritten nor loaded. A file of no bytes counts as a baseline of no
 * rows.
 */
#include "TrelLogBaseline.h"

#include "TrelLogFileFormat.h"
#include "TrelLogReader.h"
#include "TrelMsgNotificationList.h"
#include "TrelPrivateFiles.h"

namespace {
// Enough of a file's start to hold its first line.
constexpr qsizetype iHeadBytes = 64 * 1024;
}  // namespace

QString TLogBaseline::PathFor(const QString& strLogFile) { return strLogFile + QLatin1String(".baseline"); }

QByteArray TLogBaseline::Format(const TMsgNotificationList& Store, const std::vector<int32_t>& Records) {
  QByteArray out;
  for (int32_t r : Records) {
    const TRecordIndex rec(r);
    AppendLogLine(out, Store.DateTime(rec), Store.Message(rec), uint8_t(Store.NotificationType(rec)));
  }
  return out;
}

bool TLogBaseline::Ours(const QString& strPath, QString& strWhy) {
  TRegularFile file;
  TFileKind kind = TFileKind::Unknown;
  // Open also fails when nothing is there, and that counts as ours: the first Write of a baseline
  // must pass.
  if (!file.Open(strPath, strWhy, &kind)) return kind == TFileKind::Missing;
  if (file.SizeAtOpen() == 0) return true;  // a baseline of no rows
  QByteArray head(qsizetype(std::min<uint64_t>(file.SizeAtOpen(), iHeadBytes)), Qt::Uninitialized);
  const qsizetype got = file.ReadAt(0, head.data(), head.size(), strWhy);
  if (got < 0) return false;
  head.truncate(got);
  const qsizetype end = head.indexOf('\n');
  QByteArray first = end < 0 ? head : head.left(end);
  if (first.endsWith('\r')) first.chop(1);
  TLogLine line;
  // The NUL check covers all the bytes read, up to 64 KB, not just the first line.
  if (head.contains('\0') || ParseLogLine(QString::fromUtf8(first), line) != TLogLineResult::Record) {
    strWhy = QStringLiteral("it is no baseline (its first line is no record of the log's)");
    return false;
  }
  return true;
}

bool TLogBaseline::Write(const QString& strPath, const TMsgNotificationList& Store, const std::vector<int32_t>& Records,
                         QString& strError) {
  if (!Ours(strPath, strError)) return false;
  TAtomicFile file(strPath);
  // Each step runs only if the one before succeeded, so a failed Write is never committed.
  return file.Open(strError) && file.Write(Format(Store, Records), strError) && file.Commit(strError);
}

bool TLogBaseline::Read(const QString& strPath, TMsgNotificationList& Store, QString& strWhy) {
  // Asked before Ours, which returns true for a missing file.
  if (FileKindAt(strPath) == TFileKind::Missing) {
    strWhy = QStringLiteral("no baseline is set");
    return false;
  }
  if (!Ours(strPath, strWhy)) return false;
  const TLogOpened opened = OpenLogFile(strPath, Store);
  if (!opened.FOpened) {
    // An empty baseline reads as no log; it is one of no rows.
    if (Store.Count() == 0 && FileKindAt(strPath) == TFileKind::Regular) {
      // This reason is dropped: a failure here reports the notice from OpenLogFile.
      QString ignored;
      QByteArray bytes;
      if (ReadRegularFile(strPath, bytes, ignored) == TFileKind::Regular && bytes.trimmed().isEmpty()) return true;
    }
    strWhy = opened.FNotice;
    return false;
  }
  return true;
}
