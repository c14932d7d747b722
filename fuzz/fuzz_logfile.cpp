// The log file's reading and writing. Any bytes are decoded, cut into lines and parsed without a
// crash, every line lying within the text and holding no line end. And what the writer writes
// reads back as it was: the records built from the input (any UTF-16 message, any category, any
// time stamp) come back with the same category, the same message (a lone surrogate, which UTF-8
// cannot hold, as U+FFFD), and a finite time stamp equal to twelve decimals; a time stamp that is
// not finite comes back as a bad number, 0. And the bytes read straight into stores, in reads of
// a few bytes, give the records (each of its message's kind), malformed lines, hashes and counts
// the line reader gives.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TrelLogCodecs.h"
#include "TrelLogFileFormat.h"
#include "TrelLogFileRead.h"
#include "TrelLogKinds.h"
#include "TrelMsgNotificationList.h"

namespace {
[[noreturn]] void Fail(const char* what, qsizetype iRecord = -1) {
  std::fprintf(stderr, "fuzz_logfile: %s (record %lld)\n", what, qlonglong(iRecord));
  std::abort();
}

std::string Fixed12(double d) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 12);
  return std::string(buf, r.ptr);
}

// What a message becomes in UTF-8 and back: each lone surrogate U+FFFD.
QString Expected(const QString& s) {
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t u = s[i].unicode();
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < s.size() && s[i + 1].unicode() >= 0xDC00 && s[i + 1].unicode() < 0xE000) {
      out += s[i];
      out += s[++i];
    } else if (u >= 0xD800 && u < 0xE000) {
      out += QChar(0xFFFD);
    } else {
      out += s[i];
    }
  }
  return out;
}

void ReadAnyBytes(const uint8_t* data, size_t size) {
  const QString text = DecodeLogFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  qsizetype last = 0;
  TLogLine line;
  for (const auto& [s, n] : SplitLogLines(text)) {
    if (s < last || n < 0 || s + n > text.size()) Fail("a line out of order or out of bounds");
    const QStringView v = QStringView(text).mid(s, n);
    if (v.contains(u'\r') || v.contains(u'\n')) Fail("a line holds a line end");
    last = s + n;
    const TLogLineResult r = ParseLogLine(v, line);
    if (r == TLogLineResult::Record && !std::isfinite(line.FDateTime)) Fail("a record with a time stamp not finite");
  }
}

void ReadInParts(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  // As a load takes a file: one in UTF-16 as the same text in UTF-8.
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) bytes = DecodeLogFile(bytes).toUtf8();
  const qsizetype from = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  const double cutoff = size ? 45000.0 + data[0] : 0;
  const qsizetype step = size ? 1 + data[size - 1] % 13 : 1;
  const TLogByteSource source = [&](uint64_t iOffset, char* Buf, qsizetype iLen, QString&) {
    const qsizetype n = std::min({iLen, step, bytes.size() - qsizetype(iOffset)});
    std::memcpy(Buf, bytes.constData() + iOffset, size_t(n));
    return n;
  };
  std::vector<TLogFilePart> parts;
  bool whole = false;
  QString err;
  if (!ReadLogParts(source, uint64_t(from), uint64_t(bytes.size()), cutoff, 1, parts, whole, err) || !whole ||
      parts.size() != 1)
    Fail("the bytes were not read as one whole part");
  const TLogFilePart& part = parts[0];
  const TMsgNotificationList& list = *part.FList;
  std::vector<uint64_t> hashes;
  qsizetype lines = 0, legacy = 0, records = 0;
  size_t malformed = 0, empty = 0;
  for (const TLogPiece& p : ParseLogFile(bytes, 1)) {
    legacy += p.FLegacyLines;
    hashes.insert(hashes.end(), p.FHashes.begin(), p.FHashes.end());
    for (const TParsedLogLine& l : p.FLines) {
      const qsizetype index = lines++;
      if (l.FEmpty) {
        if (empty >= part.FEmpty.size() || part.FEmpty[empty++] != index) Fail("an empty line differs", index);
        continue;
      }
      const bool inTime = !(cutoff > l.FDateTime);
      bool stored = inTime;
      if (l.FResult != TLogLineResult::Record || !PlausibleDateTime(l.FDateTime)) {
        stored = l.FResult == TLogLineResult::BadNumber && inTime;
        if (malformed >= part.FMalformed.size()) Fail("a malformed line is missing", index);
        const auto& m = part.FMalformed[malformed++];
        if (m.FBefore != records || m.FBytes != LogLineBytes(l) || m.FStored != stored)
          Fail("a malformed line differs", index);
      }
      if (!stored) continue;
      if (records >= list.Count() || list.DateTime(TRecordIndex(records)) != l.FDateTime ||
          list.Message(TRecordIndex(records)) != l.FMessage ||
          uint8_t(list.NotificationType(TRecordIndex(records))) != l.FCategory)
        Fail("a record differs", index);
      if (!(MessageKind(list.Message(TRecordIndex(records))) == list.Kinds().Kind(list.KindOf(TRecordIndex(records)))))
        Fail("a record of another kind than its message's", index);
      ++records;
    }
  }
  if (records != list.Count() || malformed != part.FMalformed.size() || empty != part.FEmpty.size())
    Fail("more records or lines than the line reader reads");
  if (lines != part.FLines || legacy != part.FLegacyLines || hashes != part.FHashes)
    Fail("the line count, the legacy lines or the hashes differ");
}

struct TRecord {
  double FDateTime;
  uint8_t FCategory;
  QString FMessage;
};

// Records from the input: 8 bytes of time stamp, a flag byte, a category byte, a length byte, then
// that many UTF-16 code units (little-endian). With bit 0 of the flag byte the time stamp's bytes
// are a double as they stand (NaN, infinities, huge values), otherwise a plausible date (days
// since 1899 with a fraction).
std::vector<TRecord> Records(const uint8_t* data, size_t size) {
  std::vector<TRecord> out;
  size_t i = 0;
  while (i + 10 <= size) {
    TRecord r;
    uint64_t bits;
    std::memcpy(&bits, data + i, 8);
    const uint8_t flags = data[i + 8];
    if (flags & 1) std::memcpy(&r.FDateTime, &bits, 8);
    else r.FDateTime = double(bits % 100000000000000ull) / 1e9;  // 0 .. 100000 days
    r.FCategory = data[i + 9];
    i += 10;
    const size_t len = i < size ? std::min<size_t>(data[i], (size - i - 1) / 2) : 0;
    if (i < size) ++i;
    for (size_t k = 0; k < len; ++k, i += 2) r.FMessage += QChar(char16_t(data[i] | (data[i + 1] << 8)));
    out.push_back(std::move(r));
  }
  return out;
}

void RoundTrip(const uint8_t* data, size_t size) {
  const std::vector<TRecord> records = Records(data, size);
  QByteArray file;
  for (const TRecord& r : records) AppendLogLine(file, r.FDateTime, r.FMessage, r.FCategory);
  const QString text = DecodeLogFile(file);
  const auto lines = SplitLogLines(text);
  if (lines.size() != records.size()) Fail("the line count differs from the record count");
  TLogLine line;
  for (size_t k = 0; k < records.size(); ++k) {
    const TRecord& r = records[k];
    const QStringView v = QStringView(text).mid(lines[k].first, lines[k].second);
    if (v.toString() != FormatLogLine(r.FDateTime, r.FMessage, r.FCategory))
      Fail("the line differs from FormatLogLine", qsizetype(k));
    const TLogLineResult res = ParseLogLine(v, line);
    if (line.FCategory != r.FCategory) Fail("the category differs", qsizetype(k));
    if (line.FMessage != Expected(r.FMessage)) Fail("the message differs", qsizetype(k));
    if (std::isfinite(r.FDateTime)) {
      if (res != TLogLineResult::Record) Fail("a record written is not read as one", qsizetype(k));
      if (Fixed12(line.FDateTime) != Fixed12(r.FDateTime)) Fail("the time stamp differs", qsizetype(k));
    } else if (res != TLogLineResult::BadNumber || line.FDateTime != 0) {
      Fail("a time stamp not finite is not read as a bad number, 0", qsizetype(k));
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadAnyBytes(data, size);
  ReadInParts(data, size);
  RoundTrip(data, size);
  return 0;
}
