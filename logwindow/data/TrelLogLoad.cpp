// The log read back at a start: the log's lines in parts side by side, straight into stores of
// their own, then joined in file order with the records of the side files beside it (each one
// once, in time order), the malformed lines kept aside in FILE.bad.
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "TrelLogCodecs.h"
#include "TrelLogFileFormat.h"
#include "TrelLogFileKeeper.h"
#include "TrelLogFileRead.h"
#include "TrelLogPersistence.h"
#include "TrelLogReader.h"
#include "TrelLogTexts.h"
#include "TrelLogging.h"
#include "TrelMemoryAdvice.h"
#include "TrelMsgNotificationList.h"
#include "TrelPrivateFiles.h"

namespace {

QString L1(const char* s) { return QString::fromLatin1(s); }

// The lines a load keeps aside in Bad (FILE.bad), in file order, after what it holds: each
// malformed line as it was, each line too long to be read whole copied from the file through
// Source, a block at a time; all of them or none.
bool KeepAside(const QString& strBad, const std::vector<TLogFilePart>& Parts, const TLogByteSource& Source,
               QString& strError) {
  TAppendFile bad;
  if (!bad.Open(strBad, strError)) return false;
  constexpr qsizetype iBlock = qsizetype(1) << 20;
  QByteArray buf;
  auto flush = [&] {
    const bool ok = bad.Write(buf, strError);
    buf.clear();
    return ok;
  };
  for (const TLogFilePart& p : Parts) {
    auto longLine = p.FLong.begin();
    for (auto m = p.FMalformed.begin();; ++m) {
      for (; longLine != p.FLong.end() && (m == p.FMalformed.end() || longLine->FLine < m->FLine); ++longLine) {
        if (!flush()) return false;
        buf.resize(iBlock);
        for (uint64_t done = 0; done < longLine->FLength;) {
          const qsizetype want = qsizetype(std::min<uint64_t>(uint64_t(iBlock), longLine->FLength - done));
          const qsizetype got = Source(longLine->FOffset + done, buf.data(), want, strError);
          if (got <= 0) {
            if (got == 0) strError = L1("the file was cut shorter while it was read");
            return false;
          }
          if (!bad.Write(buf.constData(), got, strError)) return false;
          done += uint64_t(got);
        }
        buf = "\r\n";
      }
      if (m == p.FMalformed.end()) break;
      buf += m->FBytes + "\r\n";
      if (buf.size() >= iBlock && !flush()) return false;
    }
  }
  return flush() && bad.Commit(strError);
}

// What a start read of the log: its parts, and what they held aside.
struct TLogRead {
  TLogRecordsRead FReading;
  std::vector<TLogFilePart>& FParts = FReading.FParts;
  qsizetype FLines = 0, FLegacy = 0, FMalformed = 0, FLong = 0;
  bool FAsideKept = false;  // the malformed lines are in FILE.bad
  QString FAsideError;
};

// Reads the log through the keeper (the keeper says why when it is not read) as any log is read
// (ReadLogRecords): its parts, and its malformed lines added to FILE.bad (which only grows) while
// the file is open, so that a line too long to be held is copied from it.
bool ReadLog(TLogFileKeeper& Keeper, double dCutoff, const QString& strBad, TLogRead& Log) {
  std::vector<TLogFilePart>& parts = Log.FParts;
  const auto parse = [&](const TRegularFile& File, QByteArrayView Head, std::vector<uint64_t>& Hashes, bool& boolWhole,
                         QString& strWhy) {
    TLogReadOptions options;
    options.FCutoff = dCutoff;
    if (!ReadLogRecords(File, Head, options, Log.FReading, strWhy)) return false;
    boolWhole = Log.FReading.FWhole;
    for (const TLogFilePart& p : parts) {
      Log.FLines += p.FLines;
      Log.FLegacy += p.FLegacyLines;
      Log.FMalformed += qsizetype(p.FMalformed.size() + p.FLong.size());
      Log.FLong += qsizetype(p.FLong.size());
    }
    if (Log.FMalformed > 0) Log.FAsideKept = KeepAside(strBad, parts, Log.FReading.FSource, Log.FAsideError);
    size_t n = 0;
    for (const TLogFilePart& p : parts) n += p.FHashes.size();
    Hashes.swap(parts.front().FHashes);
    Hashes.reserve(n);
    for (TLogFilePart& p : parts) {
      Hashes.insert(Hashes.end(), p.FHashes.begin(), p.FHashes.end());
      ReleaseBuffer(p.FHashes);
    }
    return true;
  };
  QString strError;
  return Keeper.Read(parse, strError) == TLogFileKeeper::TReadResult::Read;
}

// What a start read of the side files beside the log: their records the log does not hold,
// within the retention, in time order (FRecords); the lines of those the retention drops, as they
// were (FExpired); and the identities of both, which this instance knows from now on (a save then
// writes the one as its store holds them and leaves the other out). A line that is no record stays
// in its side file, for a merge to take in.
struct TSideRead {
  TMsgNotificationList FRecords;
  std::vector<QByteArray> FExpired;
  std::vector<uint64_t> FKnown, FExpiredKnown;
};

void ReadSideRecords(TLogFileKeeper& Keeper, double dCutoff, TSideRead& Sides) {
  struct TRecord {
    double FTime;
    QString FMessage;
    uint8_t FCategory;
  };
  std::vector<TRecord> records;
  for (const TLogFileKeeper::TSideLines& side : Keeper.ReadSideFiles())
    for (size_t j = 0; j < side.FLines.size(); ++j) {
      const QByteArrayView raw = side.FLines[j];
      const QString text = TLogCodecs::ValidUtf8(raw) ? TLogCodecs::DecodeUtf8(raw) : TLogCodecs::DecodeCp1252(raw);
      TLogLine line;
      if (ParseLogLine(text, line) != TLogLineResult::Record || !PlausibleDateTime(line.FDateTime)) continue;
      if (dCutoff > line.FDateTime) {
        Sides.FExpired.push_back(raw.toByteArray());
        Sides.FExpiredKnown.push_back(side.FHashes[j]);
        continue;
      }
      Sides.FKnown.push_back(side.FHashes[j]);
      records.push_back({line.FDateTime, line.FMessage.toString(), line.FCategory});
    }
  std::stable_sort(records.begin(), records.end(),
                   [](const TRecord& a, const TRecord& b) { return a.FTime < b.FTime; });
  for (const TRecord& r : records) Sides.FRecords.Add(r.FTime, r.FMessage, TTrelIDENotification(r.FCategory));
}

// The records a start drops by the retention, kept in Expired (FILE.expired, replaced: those of
// the most recent start that dropped any), in the log's format: the log's in file order, then the
// side files'. All of them or none; what stands there and is no regular file is never replaced.
bool KeepExpired(const QString& strExpired, const TLogRead& Log, const TSideRead& Sides, QString& strError) {
  TAtomicFile file(strExpired);
  if (!file.Open(strError)) return false;
  QByteArray buf;
  auto put = [&](const QByteArray& Line) {
    buf += Line;
    buf += "\r\n";
    if (buf.size() < (qsizetype(1) << 20)) return true;
    const bool ok = file.Write(buf, strError);
    buf.clear();
    return ok;
  };
  for (const TLogFilePart& p : Log.FParts)
    for (const TLogFilePart::TMalformed& e : p.FExpired)
      if (!put(e.FBytes)) return false;
  for (const QByteArray& e : Sides.FExpired)
    if (!put(e)) return false;
  return file.Write(buf, strError) && file.Commit(strError);
}

// The store: the log's records in file order, each side file's record before the first of them
// stamped later; where FILE.bad could not take the malformed lines (or FILE.expired the records
// the retention drops), they stay in the log, each after the records before it. A part that no
// side record goes into is joined whole.
void Assemble(TLogFileKeeper& Keeper, TLogRead& Log, bool boolKeepExpired, const TMsgNotificationList& Sides,
              TMsgNotificationList& List) {
  const bool boolKeepMalformed = Log.FMalformed > 0 && !Log.FAsideKept;
  qsizetype s = 0;  // the next side record
  auto sidesBefore = [&](double dTime) {
    for (; s < Sides.Count() && Sides.DateTime(TRecordIndex(s)) < dTime; ++s)
      List.Add(Sides.DateTime(TRecordIndex(s)), Sides.Message(TRecordIndex(s)),
               Sides.NotificationType(TRecordIndex(s)));
  };
  for (TLogFilePart& p : Log.FParts) {
    TMsgNotificationList& part = *p.FList;
    double latest = -HUGE_VAL;
    if (s < Sides.Count())
      for (qsizetype r = 0; r < part.Count(); ++r) latest = std::max(latest, part.DateTime(TRecordIndex(r)));
    const bool boolKeep = (boolKeepMalformed && !p.FMalformed.empty()) || (boolKeepExpired && !p.FExpired.empty());
    if (!boolKeep && (s == Sides.Count() || Sides.DateTime(TRecordIndex(s)) >= latest)) {
      if (part.Count()) sidesBefore(part.DateTime(TRecordIndex(0)));
      List.Splice(part);
      continue;
    }
    // The lines kept in the log, in file order.
    std::vector<const TLogFilePart::TMalformed*> kept;
    if (boolKeepMalformed)
      for (const auto& m : p.FMalformed) kept.push_back(&m);
    if (boolKeepExpired)
      for (const auto& e : p.FExpired) kept.push_back(&e);
    std::sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) { return a->FLine < b->FLine; });
    auto add = [&](qsizetype r) {
      sidesBefore(part.DateTime(TRecordIndex(r)));
      List.Add(part.DateTime(TRecordIndex(r)), part.Message(TRecordIndex(r)), part.NotificationType(TRecordIndex(r)));
    };
    qsizetype r = 0;
    for (const TLogFilePart::TMalformed* m : kept) {
      for (; r < m->FBefore; ++r) add(r);
      Keeper.KeepLine(List, m->FBytes);
      if (m->FStored) ++r;
    }
    for (; r < part.Count(); ++r) add(r);
    part.Clear();
  }
  sidesBefore(HUGE_VAL);
}

}  // namespace

bool LoadLogRecords(TLogFileKeeper& Keeper, TMsgNotificationList& List, int iRetention, double (*Now)(),
                    const std::function<void(const QString&)>& Progress) {
  const QString& strFileName = Keeper.FileName();
  const QString strName = QFileInfo(strFileName).fileName();
  const QString strBad = strFileName + L1(".bad");
  // The moment of loading, taken once: a record stamped before it less the retention is expired.
  const double dCutoff = Now() - double(iRetention);
  TLogRead log;
  // A dangling link is something at the path too: it is refused, not taken for no file.
  const bool boolThere = FileKindAt(strFileName) != TFileKind::Missing;
  const bool boolProgress = bool(Progress) && boolThere;
  if (boolProgress) Progress(QString::fromLatin1("Loading log file: \"%1\"").arg(strName));
  // Read also when there is none: the keeper's start (the folder checked, the temporary files of
  // saves killed while they wrote removed) comes with it.
  const bool boolRead = ReadLog(Keeper, dCutoff, strBad, log);
  // When the malformed lines cannot be added to FILE.bad, they stay in the log as they are; a
  // line too long to be held cannot, so the log is then left as it is.
  if (log.FLong > 0 && !log.FAsideKept)
    Keeper.KeepAsItIs(
        QString::fromLatin1("it holds %1 line(s) too long to be read, which cannot be added to \"%2\" (%3)")
            .arg(log.FLong)
            .arg(strBad, log.FAsideError));
  // The side files of earlier sessions (and of instances still running), also when the log could
  // not be read: no session's records are hidden from the next.
  TSideRead sides;
  ReadSideRecords(Keeper, dCutoff, sides);
  // The records the retention drops are kept aside; when they cannot be, the log's stay in it and
  // the side files' in theirs.
  qsizetype iExpired = qsizetype(sides.FExpired.size());
  for (const TLogFilePart& p : log.FParts) iExpired += qsizetype(p.FExpired.size());
  const QString strExpired = strFileName + L1(".expired");
  QString strExpiredError;
  const bool boolExpiredKept = iExpired == 0 || KeepExpired(strExpired, log, sides, strExpiredError);
  Keeper.KnowLines(sides.FKnown);
  if (boolExpiredKept) Keeper.KnowLines(sides.FExpiredKnown);
  if (boolProgress) {
    // Every hundredth line that is not empty says how far the load is, counted in lines.
    qsizetype first = 0;  // the index of the part's first line in the file
    for (const TLogFilePart& p : log.FParts) {
      for (qsizetype i = (first + 99) / 100 * 100; i < first + p.FLines; i += 100) {
        if (std::binary_search(p.FEmpty.begin(), p.FEmpty.end(), i - first)) continue;
        Progress(QString::fromLatin1("Loading log file (%1%): \"%2\"")
                     .arg(QLocale().toString(double(i + 1) / double(log.FLines) * 100.0, 'f', 1), strName));
      }
      first += p.FLines;
    }
  }
  Assemble(Keeper, log, !boolExpiredKept, sides.FRecords, List);
  Keeper.Loaded(List);
  const size_t iParts = log.FParts.size();
  log.FParts.clear();
#if defined(__GLIBC__)
  // The parts' stores were filled on threads of their own, each from an arena of its own: what
  // they held and the joined store did not take (each part's own table of texts) is handed back
  // to the system, not kept for allocations that will not come. Worth its few milliseconds only
  // for many parts: two leave a few megabytes.
  if (iParts > 2) malloc_trim(0);
#endif
  if (boolProgress && boolRead)
    Progress(QString::fromLatin1("Log file \"%1\" Loaded! (%2 records)")
                 .arg(strName, TLogTexts::FormatCount(double(log.FLines))));
  if (log.FLegacy > 0)
    qCWarning(lcTrelIDENotifications,
              "the log file \"%s\" is not all UTF-8: %lld lines read in the legacy code page (Windows-1252)",
              qPrintable(strFileName), qlonglong(log.FLegacy));
  if (log.FMalformed > 0)
    qCWarning(lcTrelIDENotifications, "the log file \"%s\" has %lld malformed line(s); %s", qPrintable(strFileName),
              qlonglong(log.FMalformed),
              qPrintable(log.FAsideKept ? QString::fromLatin1("they are added to \"%1\"").arg(strBad)
                                        : QString::fromLatin1("they cannot be added to \"%1\" (%2); they stay in the "
                                                              "log as they are")
                                              .arg(strBad, log.FAsideError)));
  // Dropping them is what the retention is for: said only when they cannot be kept aside.
  if (!boolExpiredKept)
    qCWarning(lcTrelIDENotifications,
              "%lld record(s) older than the retention (%d days) cannot be kept in \"%s\" (%s); they stay in the log",
              qlonglong(iExpired), iRetention, qPrintable(strExpired), qPrintable(strExpiredError));
  return boolRead || sides.FRecords.Count() > 0;
}
