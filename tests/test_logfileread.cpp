// The log file read straight into stores, part by part: it must see what ParseLogFile sees, line
// by line, whatever the parts, the threads and the sizes the reads come back in.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "TrelLogFileFormat.h"
#include "TrelLogFileRead.h"
#include "TrelLogKinds.h"
#include "TrelMsgNotificationList.h"
#include "TrelPrivateFiles.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// What a load takes from a file: its records, its malformed lines (with the records before each
// and whether it is a record too), its hashes, its line count, its legacy lines, its empty lines.
struct TSeen {
  std::vector<std::tuple<double, QString, int>> FRecords;
  std::vector<std::tuple<qsizetype, QByteArray, bool>> FMalformed;
  std::vector<uint64_t> FHashes;
  qsizetype FLines = 0, FLegacy = 0;
  std::vector<qsizetype> FEmpty;
  bool operator==(const TSeen&) const = default;
};

// The same file as ParseLogFile reads it, taken as the load took it before it read bytes.
TSeen Expected(const QByteArray& Bytes, double dCutoff) {
  TSeen s;
  for (const TLogPiece& p : ParseLogFile(Bytes, 1)) {
    s.FLegacy += p.FLegacyLines;
    s.FHashes.insert(s.FHashes.end(), p.FHashes.begin(), p.FHashes.end());
    for (const TParsedLogLine& l : p.FLines) {
      const qsizetype index = s.FLines++;
      if (l.FEmpty) {
        s.FEmpty.push_back(index);
        continue;
      }
      const bool boolInTime = !(dCutoff > l.FDateTime);
      const auto record = std::make_tuple(l.FDateTime, l.FMessage.toString(), int(l.FCategory));
      if (l.FResult == TLogLineResult::Record && PlausibleDateTime(l.FDateTime)) {
        if (boolInTime) s.FRecords.push_back(record);
        continue;
      }
      const bool boolStored = l.FResult == TLogLineResult::BadNumber && boolInTime;
      s.FMalformed.emplace_back(qsizetype(s.FRecords.size()), LogLineBytes(l), boolStored);
      if (boolStored) s.FRecords.push_back(record);
    }
  }
  return s;
}

// The parts of Bytes as a load reads them, iMaxRead bytes a read at the most.
std::vector<TLogFilePart> ReadParts(const QByteArray& Bytes, double dCutoff, unsigned iThreads, qsizetype iMaxRead) {
  const TLogByteSource source = [&](uint64_t iOffset, char* Buf, qsizetype iLen, QString&) {
    const qsizetype n = std::min({iLen, iMaxRead, Bytes.size() - qsizetype(iOffset)});
    std::memcpy(Buf, Bytes.constData() + iOffset, size_t(n));
    return n;
  };
  std::vector<TLogFilePart> parts;
  bool boolWhole = false;
  QString err;
  EXPECT_TRUE(ReadLogParts(source, Bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0, uint64_t(Bytes.size()), dCutoff, iThreads,
                           parts, boolWhole, err));
  EXPECT_TRUE(boolWhole);
  return parts;
}

TSeen Read(const QByteArray& Bytes, double dCutoff, unsigned iThreads, qsizetype iMaxRead) {
  std::vector<TLogFilePart> parts = ReadParts(Bytes, dCutoff, iThreads, iMaxRead);
  TSeen s;
  for (const TLogFilePart& p : parts) {
    for (qsizetype e : p.FEmpty) s.FEmpty.push_back(s.FLines + e);
    for (const auto& m : p.FMalformed)
      s.FMalformed.emplace_back(qsizetype(s.FRecords.size()) + m.FBefore, m.FBytes, m.FStored);
    s.FLines += p.FLines;
    s.FLegacy += p.FLegacyLines;
    s.FHashes.insert(s.FHashes.end(), p.FHashes.begin(), p.FHashes.end());
    const TMsgNotificationList& l = *p.FList;
    for (qsizetype i = 0; i < l.Count(); ++i)
      s.FRecords.emplace_back(l.DateTime(TRecordIndex(i)), l.Message(TRecordIndex(i)).toString(),
                              int(l.NotificationType(TRecordIndex(i))));
  }
  // The parts joined as a load joins them: each record of the kind of its message.
  TMsgNotificationList whole;
  for (TLogFilePart& p : parts) whole.Splice(*p.FList);
  for (qsizetype i = 0; i < whole.Count(); ++i)
    if (whole.Kinds().Kind(whole.KindOf(TRecordIndex(i))) != MessageKind(whole.Message(TRecordIndex(i))).toString()) {
      ADD_FAILURE() << "record " << i << " of another kind";
      break;
    }
  return s;
}

// Every kind of line the reader tells apart, and the line ends between them.
const char* const kLines[] = {
    "45000.500000000000|IOTAWizard.Execute|0\r\n",  // as written
    "45000.25|a\\pb\\nc|3|\\\r\n",                  // escaped
    "\r\n",
    "bad line\n",
    "45001|caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x82\xAC|2\r",  // two- to four-byte characters, a lone CR
    "\xEF\xBB\xBF"
    "45002|bom|1\n",
    "x|y|z|w\r\n",
    "45003||11\n",
    "45004|\xE9t\xE9|1\r\n",  // Windows-1252
    "4500\xE9|m|1\r\n",       // Windows-1252 in a number
    "\xC2\xA0"
    "45005.5|nbsp|1\r\n",  // a blank outside ASCII
    " 45006.5 |blanks| 2 \r\n",
    "+45007.5|plus|+3\r\n",
    "45008.500000000000|zero|03\r\n",
    "45009.5|out of range|300\r\n",
    "45010.5|negative|-1\r\n",
    "abc|no time|1\r\n",
    "45011.5|no category|x\r\n",
    "99999999|no date|1\r\n",
    "-0.500000000000|before 1900|4\r\n",
    "45012.5|a\r\r\n",      // a lone CR, then CR LF
    "45013.5|cut\xC3|1\n",  // a character cut short
    "45014.5|\xE2\x80\xA8 separator|1\r\n",
    "1e4|exponent|5\r\n",
    "45015.5|inf|nan\r\n",
    "99999999.123456789012|far past any date|1\r\n",
    "0.000000000001|a tiny one|1\r\n",
    "-0.000000000000|minus zero|1\r\n",
};

QByteArray Mixed(qsizetype iBytes) {
  QByteArray b;
  const int n = int(std::size(kLines));
  for (int i = 0; b.size() < iBytes; ++i) b += kLines[(i * 7 + i / 3) % n];
  return b;
}

}  // namespace

TEST(LogFileRead, SeesWhatTheLineReaderSees) {
  QByteArray small;
  for (const char* l : kLines) small += l;
  QByteArray big = Mixed(qsizetype(5) << 20);
  // One line longer than a block, and a last line without its end.
  big += "45020.5|" + QByteArray(qsizetype(3) << 19, 'x') + "|1\r\n" + Mixed(qsizetype(1) << 20) + "45021.5|last|2";
  // Time stamps of every size and sign, twelve decimals each: read exactly as from_chars reads
  // them.
  QByteArray stamps;
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const uint64_t whole = (seed >> 20) % (i % 3 == 0 ? 10 : i % 3 == 1 ? 100000 : 10000000);
    uint64_t frac = (seed >> 7) % 1000000000000ull;
    if (i % 2) frac = frac / 1000 * 1000 + 500;
    stamps += (i % 5 == 0 ? "-" : "") + QByteArray::number(whole) + "." +
              QByteArray::number(frac).rightJustified(12, '0') + "|m|1\r\n";
  }
  struct {
    const char* name;
    QByteArray bytes;
  } files[] = {
      {"time stamps", stamps},
      {"every kind", small},
      {"a byte-order mark first", "\xEF\xBB\xBF" + small},
      {"ends in a lone CR", small + "45030.5|end|1\r"},
      {"no line end at all", "45031.5|only|1"},
      {"empty", ""},
      {"only line ends", "\r\n\n\r\r\n"},
      {"large", big},
  };
  for (const auto& f : files) {
    for (double cutoff : {-HUGE_VAL, 45005.0}) {
      const TSeen want = Expected(f.bytes, cutoff);
      for (unsigned threads : {1u, 2u, 5u})
        for (qsizetype maxRead : {qsizetype(1) << 30, qsizetype(7)}) {
          if (maxRead == 7 && f.bytes.size() > 100000) continue;  // a few bytes a read: small files only
          EXPECT_TRUE(Read(f.bytes, cutoff, threads, maxRead) == want)
              << f.name << ", cutoff " << cutoff << ", " << threads << " threads, reads of " << maxRead;
        }
    }
  }
}

// A line over the bound is never read whole: it is passed over, block by block, and known by its
// place, its length and its first bytes; every other line reads as it does without a bound,
// however the parts and the reads fall. Here the bound is 64 bytes; each long line is compared
// with a short malformed line standing in its place.
TEST(LogFileRead, ALineOverTheBoundIsPassedOverByItsLength) {
  const qsizetype old = TLogLineFormat::iMaxLineBytes;
  TLogLineFormat::iMaxLineBytes = 64;
  const QByteArray x100(100, 'x'), z3000(3000, '\0');
  struct {
    const char* FName;
    std::vector<std::pair<QByteArray, const char*>> FLines;  // each line and its end
  } const cases[] = {
      {"between records", {{"45000.5|a|1", "\r\n"}, {x100, "\r\n"}, {"45001.5|b|1", "\r\n"}}},
      {"a long record", {{"45000.5|" + x100 + "|1", "\n"}, {"45001.5|b|1", "\n"}}},
      {"ended by a lone CR, short lines after it", {{x100, "\r"}, {"45001.5|b|1", "\r"}, {"45002.5|c|1", "\r\n"}}},
      {"lone CRs only, no LF", {{"45001.5|b|1", "\r"}, {x100, "\r"}, {"45002.5|c|1", "\r"}, {"45003.5|d|1", "\r"}}},
      {"the last line, no line end", {{"45000.5|a|1", "\r\n"}, {z3000, ""}}},
      {"the whole file, NULs", {{z3000, ""}}},
      {"two in a row, an empty line after", {{x100, "\r\n"}, {z3000, "\n"}, {"", "\r\n"}, {"45001.5|b|1", ""}}},
      {"just over, just under", {{QByteArray(65, 'y'), "\n"}, {QByteArray(64, 'y'), "\n"}}},
  };
  for (const auto& c : cases) {
    QByteArray bytes, stand;
    std::vector<std::pair<uint64_t, uint64_t>> longs;  // where each long line lies
    for (const auto& [line, end] : c.FLines) {
      if (line.size() > 64) {
        longs.emplace_back(uint64_t(bytes.size()), uint64_t(line.size()));
        stand += "<long " + QByteArray::number(line.size()) + ">" + end;
      } else {
        stand += line + end;
      }
      bytes += line + end;
    }
    const TSeen want = Expected(stand, -HUGE_VAL);
    for (unsigned threads : {1u, 2u, 3u})
      for (qsizetype maxRead : {qsizetype(1) << 30, qsizetype(7), qsizetype(1)}) {
        SCOPED_TRACE(testing::Message() << c.FName << ", " << threads << " threads, reads of " << maxRead);
        std::vector<TLogFilePart> parts = ReadParts(bytes, -HUGE_VAL, threads, maxRead);
        // Each long line as its stand-in reads: a malformed line of its own.
        TSeen got;
        std::vector<std::pair<uint64_t, uint64_t>> gotLongs;
        for (TLogFilePart& p : parts) {
          size_t m = 0, l = 0, h = 0;
          qsizetype line = 0;
          for (; line < p.FLines; ++line) {
            const bool empty = std::binary_search(p.FEmpty.begin(), p.FEmpty.end(), line);
            if (empty) {
              got.FEmpty.push_back(got.FLines + line);
              continue;
            }
            uint64_t hash = p.FHashes[h++];
            if (l < p.FLong.size() && p.FLong[l].FLine == line) {
              const auto& L = p.FLong[l++];
              gotLongs.emplace_back(L.FOffset, L.FLength);
              const QByteArray standIn = "<long " + QByteArray::number(qulonglong(L.FLength)) + ">";
              EXPECT_EQ(hash,
                        TLogLineFormat::LongLineHash(L.FLength, QByteArrayView(bytes).sliced(qsizetype(L.FOffset))));
              got.FMalformed.emplace_back(qsizetype(got.FRecords.size()) + L.FBefore, standIn, false);
              hash = LogLineHash(standIn);
            } else if (m < p.FMalformed.size() && p.FMalformed[m].FLine == line) {
              const auto& M = p.FMalformed[m++];
              got.FMalformed.emplace_back(qsizetype(got.FRecords.size()) + M.FBefore, M.FBytes, M.FStored);
            }
            got.FHashes.push_back(hash);
          }
          got.FLines += p.FLines;
          got.FLegacy += p.FLegacyLines;
          for (qsizetype i = 0; i < p.FList->Count(); ++i)
            got.FRecords.emplace_back(p.FList->DateTime(TRecordIndex(i)), p.FList->Message(TRecordIndex(i)).toString(),
                                      int(p.FList->NotificationType(TRecordIndex(i))));
        }
        std::sort(got.FMalformed.begin(), got.FMalformed.end(),
                  [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
        EXPECT_TRUE(got == want);
        EXPECT_EQ(gotLongs, longs);
      }
  }
  TLogLineFormat::iMaxLineBytes = old;
}

// Reading takes time and memory linear in the file, whatever its lines: 64 MiB with no line end
// at all (a sparse file, NULs) passes through a buffer of a few blocks, and lines ended by lone
// CRs alone (two million of them) are each searched once, not the rest of the run again for each.
TEST(LogFileRead, AnyLineIsReadInLinearTimeAndBoundedMemory) {
  const QString dir = QDir::tempPath() + U("/trel-linear-") + QString::number(::getpid());
  QDir().mkpath(dir);
  const QString nuls = dir + U("/nuls.log");
  {
    QFile f(nuls);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(64) << 20));
  }
  // Read in a child, whose peak memory is its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    TLogLineFormat::iMaxLineBytes = qsizetype(1) << 20;
    TRegularFile file;
    QString err;
    if (!file.Open(nuls, err)) ::_exit(2);
    const TLogByteSource source = [&](uint64_t iOffset, char* Buf, qsizetype iLen, QString& strWhy) {
      return file.ReadAt(iOffset, Buf, iLen, strWhy);
    };
    std::vector<TLogFilePart> parts;
    bool boolWhole = false;
    if (!ReadLogParts(source, 0, file.SizeAtOpen(), -HUGE_VAL, 4, parts, boolWhole, err)) ::_exit(3);
    size_t longs = 0;
    for (const TLogFilePart& p : parts) longs += p.FLong.size();
    if (longs != 1 || parts[0].FLong[0].FLength != uint64_t(64) << 20) ::_exit(4);
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    ::_exit(after.ru_maxrss - before.ru_maxrss > 16 * 1024 ? 5 : 0);  // kilobytes
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
  QDir(dir).removeRecursively();

  QByteArray crs;
  for (int i = 0; i < 2000000; ++i) crs += "a\r";
  const TSeen seen = Read(crs, -HUGE_VAL, 1, qsizetype(1) << 30);
  EXPECT_EQ(seen.FLines, 2000000);
  EXPECT_EQ(seen.FMalformed.size(), size_t(2000000));
}

TEST(LogFileRead, ReadFailureIsReported) {
  const QByteArray b = Mixed(qsizetype(3) << 20);
  const TLogByteSource source = [&](uint64_t iOffset, char* Buf, qsizetype iLen, QString& strError) -> qsizetype {
    if (iOffset > uint64_t(2) << 20) {
      strError = U("disk on fire");
      return -1;
    }
    const qsizetype n = std::min(iLen, b.size() - qsizetype(iOffset));
    std::memcpy(Buf, b.constData() + iOffset, size_t(n));
    return n;
  };
  std::vector<TLogFilePart> parts;
  bool boolWhole = true;
  QString err;
  EXPECT_FALSE(ReadLogParts(source, 0, uint64_t(b.size()), -HUGE_VAL, 2, parts, boolWhole, err));
  EXPECT_EQ(err, U("disk on fire"));
  EXPECT_TRUE(parts.empty());
}

TEST(LogFileRead, FileCutShorterWhileRead) {
  const QByteArray b = "45000.5|a|1\r\n45000.5|b|1\r\n";
  const TLogByteSource source = [&](uint64_t iOffset, char* Buf, qsizetype iLen, QString&) {
    const qsizetype n = std::min(iLen, b.size() - qsizetype(iOffset));
    std::memcpy(Buf, b.constData() + iOffset, size_t(n));
    return n;
  };
  std::vector<TLogFilePart> parts;
  bool boolWhole = true;
  QString err;
  ASSERT_TRUE(ReadLogParts(source, 0, uint64_t(b.size()) + 100, -HUGE_VAL, 1, parts, boolWhole, err));
  EXPECT_FALSE(boolWhole);
  EXPECT_EQ(parts.at(0).FList->Count(), 2);
}

// Parts filled in bulk over several chunks (the later ones mapped, one cut into both widths),
// spliced one behind the other: the room each part's last chunk did not use is given back, and
// no text of any part, nor of a snapshot taken before, changes; a record added after the splice
// goes behind them all.
TEST(LogFileRead, SplicedPartsGiveBackTheirLastRoomOnly) {
  auto fill = [](TMsgNotificationList& s, char c) {
    for (int k = 0; k < 4; ++k) {
      const size_t n = 700000 + size_t(k);
      std::memset(s.Room8(n + 16), c + k, n);
      s.Commit(k, n, kivWizard);
    }
    // A UTF-16 part cut from the last chunk, a few pages long.
    char16_t* const d = s.Room(20000);
    std::fill(d, d + 20000, u'\u263A');
    s.Commit(9, 20000, kivWizard);
  };
  auto expect = [](const TMsgNotificationList& s, qsizetype iFirst, char c) {
    for (int k = 0; k < 4; ++k) {
      const QString m = s.Message(TRecordIndex(iFirst + k)).ToString();
      ASSERT_EQ(m.size(), 700000 + k) << iFirst + k;
      EXPECT_EQ(m.count(QChar::fromLatin1(char(c + k))), m.size()) << iFirst + k;
    }
    EXPECT_EQ(s.Message(TRecordIndex(iFirst + 4)).ToString(), QString(20000, QChar(0x263A)));
  };
  TMsgNotificationList whole, a, b;
  fill(whole, 'a');
  fill(a, 'f');
  fill(b, 'k');
  const auto before = whole.Snapshot();
  whole.Splice(a);
  whole.Splice(b);
  whole.Add(10, u"last", kivWizard);
  ASSERT_EQ(whole.Count(), 16);
  expect(whole, 0, 'a');
  expect(whole, 5, 'f');
  expect(whole, 10, 'k');
  EXPECT_EQ(whole.Message(TRecordIndex(15)).ToString(), U("last"));
  expect(*before, 0, 'a');
}

// Stores filled in place and spliced: each message where it was, the records after them added
// as before.
TEST(LogFileRead, SplicedStoresKeepTheirMessages) {
  TMsgNotificationList list, part, empty;
  list.Add(1, u"one", kivWizard);
  for (const char16_t* m : {u"two", u"", u"three"}) {
    const size_t n = std::char_traits<char16_t>::length(m);
    std::memcpy(part.Room(n + 5), m, n * sizeof(char16_t));
    part.Commit(2, n, TTrelIDENotification(3));
  }
  part.Room(4);  // asked for, never committed
  list.Splice(part);
  list.Splice(empty);
  list.Add(3, u"four", kivWizard);
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(part.Count(), 0);
  const QStringList want = {U("one"), U("two"), U(""), U("three"), U("four")};
  for (qsizetype i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Message(TRecordIndex(i)).toString(), want[i]) << i;
  EXPECT_EQ(list.CountOf(TTrelIDENotification(3)), 3);
  EXPECT_EQ(list.NotificationType(TRecordIndex(2)), TTrelIDENotification(3));
  EXPECT_EQ(list.Categories()[4], uint8_t(kivWizard));
  // Spliced into an empty store, and read as one run.
  TMsgNotificationList whole;
  whole.Splice(list);
  size_t chunk = 0;
  EXPECT_EQ(whole.Texts().Run(whole.TextId(TRecordIndex(1)), chunk).Text().ToString(), U("two"));
  EXPECT_EQ(whole.Message(TRecordIndex(4)).toString(), U("four"));
}
