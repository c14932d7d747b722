#include "TrelLogReader.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "TrelLogCodecs.h"
#include "TrelLogFileFormat.h"
#include "TrelLogImport.h"
#include "TrelMemoryAdvice.h"
#include "TrelMsgNotificationList.h"
#include "TrelPrivateFiles.h"

namespace {
QString L1(const char* s) { return QString::fromLatin1(s); }

// How much of a file is looked at for its first line, at most.
constexpr qsizetype iSniffBytes = qsizetype(1) << 20;

// Up to iLen bytes at iOffset, read whole unless the file ends first; false and why on an error.
bool ReadRange(const TLogByteSource& Source, uint64_t iOffset, qsizetype iLen, QByteArray& Out, QString& strError) {
  Out.resize(iLen);
  qsizetype got = 0;
  while (got < iLen) {
    const qsizetype n = Source(iOffset + uint64_t(got), Out.data() + got, iLen - got, strError);
    if (n < 0) return false;
    if (n == 0) break;
    got += n;
  }
  Out.truncate(got);
  return true;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The form of a file by its first non-empty line (bytes [iFrom, iSize) of Source): the line read as
// a record of the log, an object of JSON Lines, or the start of CSV (its header or a record).
bool SniffForm(const TLogByteSource& Source, uint64_t iFrom, uint64_t iSize, TLogFileForm& eForm, QString& strError) {
  // The first byte of the first line that is not empty.
  uint64_t at = iFrom;
  QByteArray window;
  for (;;) {
    if (at >= iSize) {
      strError = L1("it is no log: it holds no line");
      return false;
    }
    if (!ReadRange(Source, at, qsizetype(std::min<uint64_t>(uint64_t(iSniffBytes), iSize - at)), window, strError))
      return false;
    if (window.isEmpty()) {
      strError = L1("it is no log: it holds no line");
      return false;
    }
    const auto first = std::find_if(window.cbegin(), window.cend(), [](char c) { return !IsLineEnd(c); });
    if (first != window.cend()) {
      const qsizetype skip = first - window.cbegin();
      if (skip > 0 && !ReadRange(Source, at + uint64_t(skip), iSniffBytes, window, strError)) return false;
      break;
    }
    at += uint64_t(window.size());
  }
  const qsizetype end = std::find_if(window.cbegin(), window.cend(), IsLineEnd) - window.cbegin();
  const QByteArrayView line(window.constData(), end);
  const QString text = TLogCodecs::ValidUtf8(line) ? TLogCodecs::DecodeUtf8(line) : TLogCodecs::DecodeCp1252(line);
  TLogLine record;
  if (ParseLogLine(text, record) == TLogLineResult::Record && PlausibleDateTime(record.FDateTime)) {
    eForm = TLogFileForm::Log;
    return true;
  }
  if (TLogImport::StartsJsonLine(line)) {
    eForm = TLogFileForm::JsonLines;
    return true;
  }
  qsizetype legacy = 0;
  if (TLogImport::StartsCsv(TLogCodecs::DecodeLines(window, nullptr, legacy))) {
    eForm = TLogFileForm::Csv;
    return true;
  }
  strError =
      L1("it is no log: its first line reads as a record of none of the forms a log is read in (the "
         "plug-in's log, the window's CSV or JSON Lines export)");
  return false;
}

QString NulReason() { return L1("it is no log: it holds a NUL byte"); }
}  // namespace

int64_t (*TLogOpen::AvailableMemory)() = MachineMemoryAvailable;

int64_t TLogOpen::NeededMemory(uint64_t iBytes, TLogFileForm eForm, bool boolUtf16) {
  // The log's form: texts no larger than their bytes, and for each record 13 bytes in the store and
  // 8 of its line's identity while it is read (a line is 21 bytes at the least). An export is held
  // whole as bytes and as text as well. A UTF-16 file is read as UTF-8 first.
  const double bytes = double(iBytes);
  double need = eForm == TLogFileForm::Log ? 2.0 * bytes : 5.0 * bytes;
  if (boolUtf16) need += 1.5 * bytes;
  return int64_t(need);
}

bool ReadLogRecords(const TRegularFile& File, QByteArrayView Head, const TLogReadOptions& Options,
                    TLogRecordsRead& Reading, QString& strError) {
  Reading.FParts.clear();
  Reading.FForm = TLogFileForm::Log;
  Reading.FWhole = true;
  Reading.FUtf8.clear();
  uint64_t from = 0, size = File.SizeAtOpen();
  if (Head.startsWith("\xFF\xFE") || Head.startsWith("\xFE\xFF")) {
    // A file in UTF-16 is read as the same text in UTF-8.
    QByteArray bytes;
    if (!File.Read(bytes, strError)) return false;
    Reading.FWhole = uint64_t(bytes.size()) == File.SizeAtOpen();
    Reading.FUtf8 = DecodeLogFile(bytes).toUtf8();
    bytes = QByteArray();
    const QByteArray* utf8 = &Reading.FUtf8;
    Reading.FSource = [utf8](uint64_t iOffset, char* Buf, qsizetype iLen, QString&) {
      const qsizetype n = std::max<qsizetype>(0, std::min<qsizetype>(iLen, utf8->size() - qsizetype(iOffset)));
      if (n > 0) std::memcpy(Buf, utf8->constData() + iOffset, size_t(n));
      return n;
    };
    size = uint64_t(Reading.FUtf8.size());
  } else {
    Reading.FSource = [&File](uint64_t iOffset, char* Buf, qsizetype iLen, QString& strReason) {
      return File.ReadAt(iOffset, Buf, iLen, strReason);
    };
    from = Head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  }
  if (Options.FAnyForm && !SniffForm(Reading.FSource, from, size, Reading.FForm, strError)) return false;
  if (Options.FAdmit)
    if (const QString why = Options.FAdmit(Reading.FForm); !why.isEmpty()) {
      strError = why;
      return false;
    }
  if (Reading.FForm == TLogFileForm::Log) {
    TLogPartOptions part;
    part.FStoreBadNumbers = !Options.FAnyForm;
    part.FFindNul = Options.FAnyForm;
    bool boolWhole = true;
    if (!ReadLogParts(Reading.FSource, from, size, Options.FCutoff, Options.FThreads, Reading.FParts, boolWhole,
                      strError, part))
      return false;
    Reading.FWhole = Reading.FWhole && boolWhole;
    if (std::any_of(Reading.FParts.begin(), Reading.FParts.end(), [](const TLogFilePart& p) { return p.FNul; })) {
      Reading.FParts.clear();
      strError = NulReason();
      return false;
    }
    return true;
  }
  // An export is read whole.
  QByteArray bytes;
  if (size - from > uint64_t(std::numeric_limits<qsizetype>::max() / 4)) {
    strError = L1("it is too large to be read");
    return false;
  }
  if (!ReadRange(Reading.FSource, from, qsizetype(size - from), bytes, strError)) return false;
  Reading.FWhole = Reading.FWhole && uint64_t(bytes.size()) == size - from;
  if (std::memchr(bytes.constData(), 0, size_t(bytes.size()))) {
    strError = NulReason();
    return false;
  }
  Reading.FParts.resize(1);
  TLogFilePart& part = Reading.FParts.front();
  if (Reading.FForm == TLogFileForm::JsonLines) {
    TLogImport::ReadJsonLines(bytes, part);
  } else {
    qsizetype legacy = 0;
    const QString text = TLogCodecs::DecodeLines(bytes, nullptr, legacy);
    bytes = QByteArray();
    TLogImport::ReadCsv(text, part);
  }
  return true;
}

TLogOpened OpenLogFile(const QString& strPath, TMsgNotificationList& Store) {
  TLogOpened opened;
  const QString name = QFileInfo(strPath).fileName();
  auto refuse = [&](const QString& strWhy) {
    opened.FNotice = QString::fromLatin1("\"%1\" is not opened: %2").arg(name, strWhy);
    return opened;
  };
  TRegularFile file;
  QString why;
  TFileKind kind = TFileKind::Unknown;
  if (!file.Open(strPath, why, &kind)) return refuse(kind == TFileKind::Missing ? L1("there is no such file") : why);
  char head[4];
  qsizetype headLen = 0;
  while (headLen < qsizetype(sizeof head)) {
    const qsizetype n = file.ReadAt(uint64_t(headLen), head + headLen, qsizetype(sizeof head) - headLen, why);
    if (n < 0) return refuse(why);
    if (n == 0) break;
    headLen += n;
  }
  const QByteArrayView headView(head, headLen);
  if (TLogCodecs::IsUtf32(headView)) return refuse(L1("it is in UTF-32, which is not read"));
  // The most any form needs, before a byte past the first line is read.
  const bool utf16 = headView.startsWith("\xFF\xFE") || headView.startsWith("\xFE\xFF");
  const int64_t available = TLogOpen::AvailableMemory();
  auto tooLarge = [&](TLogFileForm eForm) {
    const int64_t need = TLogOpen::NeededMemory(file.SizeAtOpen(), eForm, utf16);
    if (available <= 0 || need <= available) return QString();
    return QString::fromLatin1("its records would need about %1 MB, and the machine has %2 MB available")
        .arg(need / 1000000)
        .arg(available / 1000000);
  };
  if (const QString why = tooLarge(utf16 ? TLogFileForm::Csv : TLogFileForm::Log); !why.isEmpty()) return refuse(why);
  TLogRecordsRead reading;
  TLogReadOptions options;
  options.FAnyForm = true;
  options.FAdmit = tooLarge;
  if (!ReadLogRecords(file, headView, options, reading, why)) return refuse(why);
  opened.FForm = reading.FForm;
  qsizetype first = 0;  // the index of the part's first line in the file
  for (TLogFilePart& p : reading.FParts) {
    opened.FLeftOut += qsizetype(p.FMalformed.size() + p.FLong.size());
    auto note = [&](qsizetype iLine) {
      const qsizetype line = first + iLine + 1;
      if (opened.FFirstLeftOut == 0 || line < opened.FFirstLeftOut) opened.FFirstLeftOut = line;
    };
    if (!p.FMalformed.empty()) note(p.FMalformed.front().FLine);
    if (!p.FLong.empty()) note(p.FLong.front().FLine);
    first += p.FLines;
    opened.FDurationsGiven = opened.FDurationsGiven || p.FDurationsGiven;
    for (const auto& [record, ms] : p.FDurations) opened.FDurations.emplace_back(int32_t(Store.Count() + record), ms);
    Store.Splice(*p.FList);
  }
  opened.FOpened = true;
  if (opened.FLeftOut > 0)
    opened.FNotice = QString::fromLatin1("%1 lines left out, the first at %2:%3")
                         .arg(opened.FLeftOut)
                         .arg(name)
                         .arg(opened.FFirstLeftOut);
  return opened;
}
