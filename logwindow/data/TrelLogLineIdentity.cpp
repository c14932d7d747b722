// The identity of a line of the log, by which the keeper tells the lines one instance wrote from
// those another did: a record's is that of the line this writer writes for it; any other line's
// is its bytes', and a line too long to be read whole is known by its length and first bytes.
#include <QHashFunctions>
#include <algorithm>

#include "TrelLogCodecs.h"
#include "TrelLogFileFormat.h"

using TLogCodecs::DecodeCp1252;
using TLogCodecs::DecodeUtf8;
using TLogCodecs::ValidUtf8;

namespace {
constexpr size_t iHashSeed = 0x7e1d0c5a;
}  // namespace

uint64_t LogLineHash(QByteArrayView Bytes) { return uint64_t(qHash(Bytes, iHashSeed)); }

namespace TLogLineFormat {

qsizetype iMaxLineBytes = qsizetype(256) << 20;

uint64_t LongLineHash(uint64_t iLength, QByteArrayView Head) {
  // Its length and its first bytes: enough to tell it from any other line, without reading it.
  const QByteArrayView head =
      Head.first(qsizetype(std::min<uint64_t>(iLength, uint64_t(std::min<qsizetype>(Head.size(), iLongLineHead)))));
  return LogLineHash(head) ^ (iLength * 0x9E3779B97F4A7C15ull) ^ 0x4C4F4E474C494E45ull;
}

// Whether a record's line is already in the form AppendLogLine gives it: a time stamp with twelve
// decimals, a plain message and a category 0..255, all UTF-8. Lines another writer wrote
// differently (fewer decimals, blanks, escapes) are not.
bool LooksCanonical(QByteArrayView b) {
  const char* p = b.data();
  const qsizetype n = b.size();
  qsizetype i = 0;
  if (i < n && p[i] == '-') ++i;
  const qsizetype intFrom = i;
  while (i < n && p[i] >= '0' && p[i] <= '9') ++i;
  if (i == intFrom || (i - intFrom > 1 && p[intFrom] == '0') || i >= n || p[i] != '.') return false;
  ++i;
  for (int k = 0; k < 12; ++k, ++i)
    if (i >= n || p[i] < '0' || p[i] > '9') return false;
  if (i >= n || p[i] != '|') return false;
  const qsizetype last = b.lastIndexOf('|');
  if (last <= i || b.sliced(i + 1, last - i - 1).contains('|')) return false;
  const qsizetype catLen = n - last - 1;
  if (catLen < 1 || catLen > 3 || (catLen > 1 && p[last + 1] == '0')) return false;
  int cat = 0;
  for (qsizetype k = last + 1; k < n; ++k) {
    if (p[k] < '0' || p[k] > '9') return false;
    cat = cat * 10 + (p[k] - '0');
  }
  return cat <= 255;
}

// The identity of a line as read: a record's is that of the line this writer writes for it, so
// that a record reads the same whoever wrote it last; any other line's is its bytes'.
uint64_t ReadLineHash(QByteArrayView Raw, const TParsedLogLine& Line) {
  if (Raw.size() > iMaxLineBytes) return LongLineHash(uint64_t(Raw.size()), Raw);
  if (Line.FResult != TLogLineResult::Record) return LogLineHash(Raw);
  if (!Line.FLegacy && LooksCanonical(Raw)) return LogLineHash(Raw);
  QByteArray b;
  AppendLogLine(b, Line.FDateTime, Line.FMessage, Line.FCategory);
  return LogLineHash(QByteArrayView(b).chopped(2));
}

// The same for a line of bytes not yet read.
uint64_t RawLineHash(QByteArrayView Raw) {
  if (Raw.size() > iMaxLineBytes) return LongLineHash(uint64_t(Raw.size()), Raw);
  const bool boolUtf8 = ValidUtf8(Raw);
  if (boolUtf8 && LooksCanonical(Raw)) return LogLineHash(Raw);
  const QString text = boolUtf8 ? DecodeUtf8(Raw) : DecodeCp1252(Raw);
  TLogLine parsed;
  TParsedLogLine line;
  line.FLegacy = !boolUtf8;
  line.FResult = ParseLogLine(text, parsed);
  line.FDateTime = parsed.FDateTime;
  line.FMessage = parsed.FMessage;
  line.FCategory = parsed.FCategory;
  return ReadLineHash(Raw, line);
}

}  // namespace TLogLineFormat
