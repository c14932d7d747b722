// Messages kept at two widths: Latin-1 where every character fits, UTF-16 for the rest, mixed in
// one store and one chunk. Every reader gives what it gave when every message was UTF-16: the
// texts, the runs a scan reads, the expression's matches (the 8-bit code against the 16-bit one
// on the same characters), the filter pass, the kinds and the summary, the file written and read.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "TrelLogFileFormat.h"
#include "TrelLogFileRead.h"
#include "TrelLogFileWriter.h"
#include "TrelLogKinds.h"
#include "TrelLogSummary.h"
#include "TrelMsgNotificationList.h"
#include "TrelRegExFilter.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

bool FitsLatin1(const QString& s) {
  for (QChar c : s)
    if (c.unicode() >= 0x100) return false;
  return true;
}

// Latin-1 and wider messages side by side, empty ones and line breaks among them.
const char* const kMixed[] = {
    "IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: C:\\Src\\Unit1.pas",
    "IOTAEditorNotifier(caf\xC3\xA9.pas).ViewActivated = View: \xC3\x89t\xC3\xA9",  // Latin-1 beyond ASCII
    "IOTAModuleNotifier(\xE6\x97\xA5\xE6\x9C\xAC.pas).AfterSave",                   // CJK: UTF-16
    "",
    "\xC3\xBF\xC2\xB5\xC3\x9F",  // ÿ µ ß
    "\xE2\x82\xAC = 5",          // the euro sign
    "IOTAWizard.Execute",
    "\xF0\x9F\x98\x80 a pair",  // a surrogate pair
    "x",
};

std::vector<QString> MixedMessages(int iCopies) {
  std::vector<QString> out;
  for (int k = 0; k < iCopies; ++k)
    for (const char* m : kMixed) out.push_back(U(m) + (k ? QString::number(k) : QString()));
  return out;
}

}  // namespace

// Each message reads back as given, at the width that fits it, in one store and across chunks;
// a run goes on through the texts of the same width behind it and stops where the width does.
TEST(Latin1Store, MixedWidthsReadBackAsGiven) {
  TMsgNotificationList store;
  const std::vector<QString> msgs = MixedMessages(30000);  // some 2.5 MB of text: several chunks
  for (size_t i = 0; i < msgs.size(); ++i) store.Add(double(i), msgs[i], kivWizard);
  store.Add(0, QString(1500000, u'l'), kivWizard);  // longer than a chunk, each at its width
  store.Add(0, QString(800000, QChar(0x263A)), kivWizard);
  store.Add(0, u"last", kivWizard);
  ASSERT_EQ(store.Count(), qsizetype(msgs.size()) + 3);
  size_t chunk = 0;
  for (size_t i = 0; i < msgs.size(); ++i) {
    const TMsgText m = store.Message(TRecordIndex(i));
    ASSERT_EQ(m.ToString(), msgs[i]) << i;
    ASSERT_EQ(m.IsLatin1(), FitsLatin1(msgs[i])) << i;
    ASSERT_TRUE(m == msgs[i]) << i;
    // Every message here is distinct: record i's is text i.
    ASSERT_EQ(store.TextId(TRecordIndex(i)), i) << i;
    const TMsgTexts::TRun run = store.Texts().Run(store.TextId(TRecordIndex(qsizetype(i))), chunk);
    ASSERT_EQ(run.Text().ToString(), msgs[i]) << i;
    ASSERT_EQ(run.FLatin1, m.IsLatin1()) << i;
    ASSERT_EQ(run.FPos, store.Texts().Start(store.TextId(TRecordIndex(i)))) << i;
    // The texts behind it in the run are of its width, each where TextStart says.
    if (i + 1 < msgs.size()) {
      const TMsgTexts::TRun next = store.Texts().Run(store.TextId(TRecordIndex(qsizetype(i + 1))), chunk);
      if (next.FChunkEnd == run.FChunkEnd) {
        ASSERT_EQ(next.FLatin1, run.FLatin1) << i;
        ASSERT_EQ(next.FBegin, run.FEnd) << i;
      }
    }
  }
  EXPECT_EQ(store.Message(TRecordIndex(store.Count() - 3)).size(), 1500000);
  EXPECT_TRUE(store.Message(TRecordIndex(store.Count() - 3)).IsLatin1());
  EXPECT_EQ(store.Message(TRecordIndex(store.Count() - 2)).ToString(), QString(800000, QChar(0x263A)));
  EXPECT_EQ(store.Message(TRecordIndex(store.Count() - 1)).ToString(), U("last"));
}

// Recording a line and filling in place keep each width, and the CR LF pairs are replaced in both.
TEST(Latin1Store, RecordedAndFilledInPlace) {
  TMsgNotificationList store;
  struct {
    const char* given;
    const char* stored;
  } recorded[] = {
      {"a\r\nb", "a\\nb"}, {"\xC3\xA9\r\n\r", "\xC3\xA9\\n\r"}, {"\xE2\x82\xAC\r\n", "\xE2\x82\xAC\\n"}, {"", ""}};
  for (const auto& c : recorded) store.AddRecorded(1, U(c.given), kivWizard);
  // Room and Room8 asked for in turn before one commit: the last one counts.
  std::memcpy(store.Room(3), u"abc", 6);
  std::memcpy(store.Room8(2), "de", 2);
  store.Commit(2, 2, kivWizard);
  std::memcpy(store.Room8(2), "fg", 2);
  std::memcpy(store.Room(2), u"\u20ACh", 4);
  store.Commit(2, 2, kivWizard);
  const QStringList want = {U("a\\nb"),
                            U("\xC3\xA9\\n\r"),
                            U("\xE2\x82\xAC\\n"),
                            QString(),
                            U("de"),
                            U("\xE2\x82\xAC"
                              "h")};
  ASSERT_EQ(store.Count(), want.size());
  for (qsizetype i = 0; i < store.Count(); ++i) EXPECT_EQ(store.Message(TRecordIndex(i)).ToString(), want[i]) << i;
  EXPECT_TRUE(store.Message(TRecordIndex(4)).IsLatin1());
  EXPECT_FALSE(store.Message(TRecordIndex(5)).IsLatin1());
}

// A snapshot shares the texts of both widths and keeps them when the store is cleared or grows.
TEST(Latin1Store, SnapshotsShareBothWidths) {
  TMsgNotificationList store;
  const std::vector<QString> msgs = MixedMessages(3);
  for (const QString& m : msgs) store.Add(1, m, kivWizard);
  const auto all = store.Snapshot();
  const auto tail = store.Snapshot(5);
  store.Add(1, U("\xE2\x82\xAC after"), kivWizard);
  store.Add(1, U("after"), kivWizard);
  store.Clear();
  store.Add(1, U("new"), kivWizard);
  ASSERT_EQ(all->Count(), qsizetype(msgs.size()));
  ASSERT_EQ(tail->Count(), qsizetype(msgs.size()) - 5);
  for (size_t i = 0; i < msgs.size(); ++i) EXPECT_EQ(all->Message(TRecordIndex(i)).ToString(), msgs[i]) << i;
  for (size_t i = 5; i < msgs.size(); ++i) EXPECT_EQ(tail->Message(TRecordIndex(i - 5)).ToString(), msgs[i]) << i;
}

// The 8-bit code finds on Latin-1 text what the 16-bit code finds on the same characters: for
// every pattern, on each of the 256 characters alone and on a few texts, the same answer and the
// same matches. Patterns it cannot take as the same are matched on the text widened.
TEST(Latin1Store, ExpressionsMatchAsOnUtf16) {
  struct {
    const char* pattern;
    bool direct;  // matched on the Latin-1 text as it lies
  } cases[] = {
      {"\xC3\xA9", true},  // é, case ignored: É too
      {"\xC3\x89", true},  // É
      {"\xC3\xBF", true},  // ÿ (its capital is beyond Latin-1)
      {"\xC2\xB5", true},  // µ
      {"\xC3\x9F", true},  // ß
      {"[\xC3\xA0-\xC3\xBE]", true},
      {"[^a-z]", true},
      {"\\w", true},
      {"\\W", true},
      {"\\b.", true},
      {"\\B", true},
      {"\\d", true},
      {"\\s", true},
      {"\\h", true},
      {"\\R", true},
      {"[[:alpha:]]", true},
      {"[[:upper:]]", true},
      {"[[:punct:]]", true},
      {"[[:^print:]]", true},
      {".", true},
      {"^.$", true},
      {"\\xe9", true},
      {"\\x{C9}", true},
      {"\\p{L}", true},
      {"\\p{Lu}", true},
      {"\\X", true},
      {"k", true},
      {"S", true},
      {"(?-i)\xC3\xA9", true},
      {"", true},
      {"x*", true},
      {"\\Z", true},
      {"\xC5\xB8", false},      // Ÿ, beyond Latin-1: matches ÿ ignoring case
      {"\xE2\x84\xAA", false},  // the Kelvin sign: matches k
      {"\\x{17F}", false},      // the long s: matches s
      {"\\x{100}|a", false},
      {"(*UTF)\xC3\xA9", false},
      {"(*UCP)\\w", false},
  };
  std::vector<QString> subjects;
  for (int c = 0; c < 256; ++c) subjects.push_back(QString(QChar(char16_t(c))));
  for (const char* s : {"", "Caf\xC3\x89 au lait",
                        "x_\xC3\xA9"
                        "1 \xC3\x9F\xC3\xBF",
                        "KkSs\xC2\xB5\xC3\x97\xC3\xB7",
                        "a\r\nb\xC2\x85"
                        "c"})
    subjects.push_back(U(s));
  for (const auto& c : cases) {
    const TTrelRegEx re(U(c.pattern));
    EXPECT_EQ(re.MatchesLatin1Directly(), c.direct) << c.pattern;
    TTrelRegExMatcher matcher(re);
    for (const QString& s : subjects) {
      const QByteArray latin1 = s.toLatin1();
      const QLatin1StringView narrow(latin1.constData(), latin1.size());
      const bool wide = re.IsMatch(QStringView(s));
      ASSERT_EQ(re.IsMatch(narrow), wide) << c.pattern << " on U+" << std::hex << int(s.isEmpty() ? 0 : s[0].unicode());
      ASSERT_EQ(matcher.IsMatch(narrow), wide) << c.pattern;
      ASSERT_EQ(re.Matches(narrow), re.Matches(QStringView(s))) << c.pattern << " on " << s.toStdString();
      ASSERT_EQ(re.Matches(narrow, 3), re.Matches(QStringView(s), 3)) << c.pattern << " on " << s.toStdString();
    }
  }
}

// The filter's pass over a store of both widths matches as the expression does message by
// message: the literal scan reads either width, and neither a literal nor a match reaches from
// one message into the next.
TEST(Latin1Store, FilterPassOverMixedWidths) {
  TMsgNotificationList store;
  std::vector<QString> msgs = MixedMessages(400);
  // Texts that hold a pattern's literal only across two messages, at each width.
  for (const char* pair : {"xfo|oy",
                           "\xC3\xA9"
                           "fo|o\xE2\x82\xAC",
                           "\xE2\x82\xAC"
                           "fo|oz",
                           "ab|cd"}) {
    const QStringList two = U(pair).split(u'|');
    msgs.push_back(two[0]);
    msgs.push_back(two[1]);
  }
  for (const QString& m : msgs) store.Add(1, m, kivWizard);
  std::vector<int32_t> rows(msgs.size());
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = int32_t(i);
  for (const char* pattern : {"foo", "fo+o", "b.?c", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "pas\\)", "notify|unit1",
                              "\xE2\x82\xAC", "\xE6\x97\xA5", "^$", "a pair", "\\d$", "save"}) {
    const TRegExFilterEngine engine(U(pattern));
    std::vector<int32_t> want;
    for (size_t i = 0; i < msgs.size(); ++i)
      if (engine.FRegEx.IsMatch(QStringView(msgs[i]))) want.push_back(int32_t(i));
    for (unsigned threads : {1u, 3u}) {
      const TRegExFilterResult r = MatchStoreRows(engine, store, rows, threads);
      EXPECT_EQ(r.FFailedRow, -1) << pattern;
      EXPECT_EQ(r.FMatched, want) << pattern << ", " << threads << " threads";
    }
  }
}

// Kinds are the same text at either width: hidden alike, counted together.
TEST(Latin1Store, KindsAtBothWidths) {
  TMsgNotificationList store;
  for (const char* m :
       {"caf\xC3\xA9 = 1", "caf\xC3\xA9 = \xE2\x82\xAC", "caf\xC3\xA9", "\xE2\x82\xAC = 2", "\xE2\x82\xAC", "tea = 3"})
    store.Add(1, U(m), kivWizard);
  EXPECT_TRUE(store.Message(TRecordIndex(0)).IsLatin1());
  EXPECT_FALSE(store.Message(TRecordIndex(1)).IsLatin1());
  TLogHiddenKinds kinds;
  kinds.Hide(U("caf\xC3\xA9"));
  kinds.Hide(U("\xE2\x82\xAC"));
  const bool hidden[] = {true, true, true, true, true, false};
  for (qsizetype i = 0; i < store.Count(); ++i) {
    EXPECT_EQ(kinds.Hides(store.Message(TRecordIndex(i))), hidden[i]) << i;
    EXPECT_EQ(kinds.HidesRecord(store, TRecordIndex(i)), hidden[i]) << i;
  }
  // One id a kind, whichever width its messages are kept in.
  const uint32_t ids[] = {0, 0, 0, 1, 1, 2};
  for (qsizetype i = 0; i < store.Count(); ++i) EXPECT_EQ(store.KindOf(TRecordIndex(i)), ids[i]) << i;
  std::vector<int32_t> records(size_t(store.Count()));
  for (size_t i = 0; i < records.size(); ++i) records[i] = int32_t(i);
  for (unsigned threads : {1u, 3u}) {
    const std::vector<TLogSummaryLine> lines = SummarizeRows(store, records, nullptr, threads);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].FKind, U("caf\xC3\xA9"));
    EXPECT_EQ(lines[0].FCount, 3);
    EXPECT_EQ(lines[1].FKind, U("\xE2\x82\xAC"));
    EXPECT_EQ(lines[1].FCount, 2);
  }
}

// A store of both widths saves the bytes it saved when every message was UTF-16, and loads back
// each message at the width that fits it.
TEST(Latin1Store, SaveAndLoadRoundTrip) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TMsgNotificationList store;
  std::vector<QString> msgs = MixedMessages(2000);
  msgs.push_back(U("with | a bar \xC3\xA9"));  // written escaped
  msgs.push_back(U("line\nbreak \xE2\x82\xAC"));
  QByteArray want;
  for (size_t i = 0; i < msgs.size(); ++i) {
    const double dt = 45000.25 + double(i) / 86400000.0;
    store.Add(dt, msgs[i], TTrelIDENotification(i % 12));
    AppendLogLine(want, dt, QStringView(msgs[i]), uint8_t(i % 12));
  }
  const QString path = dir.filePath(QString::fromLatin1("log.log"));
  QString err;
  ASSERT_TRUE(WriteLogFile(path, store, err, 3)) << err.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_EQ(bytes, want);
  for (unsigned threads : {1u, 4u}) {
    const TLogByteSource source = [&](uint64_t iOffset, char* Buf, qsizetype iLen, QString&) {
      const qsizetype n = std::min(iLen, bytes.size() - qsizetype(iOffset));
      std::memcpy(Buf, bytes.constData() + iOffset, size_t(n));
      return n;
    };
    std::vector<TLogFilePart> parts;
    bool whole = false;
    ASSERT_TRUE(ReadLogParts(source, 0, uint64_t(bytes.size()), -1e300, threads, parts, whole, err));
    size_t i = 0;
    for (const TLogFilePart& p : parts)
      for (qsizetype r = 0; r < p.FList->Count(); ++r, ++i) {
        ASSERT_LT(i, msgs.size());
        ASSERT_EQ(p.FList->Message(TRecordIndex(r)).ToString(), msgs[i]) << i;
        ASSERT_EQ(p.FList->Message(TRecordIndex(r)).IsLatin1(), FitsLatin1(msgs[i])) << i;
      }
    EXPECT_EQ(i, msgs.size());
  }
}

// A line that is not UTF-8 is read in Windows-1252, and kept in Latin-1 where its characters fit.
TEST(Latin1Store, LegacyLinesAtTheWidthTheyFit) {
  const QByteArray bytes("45000.5|caf\xE9|1\r\n45000.5|\x80 5 \xE9|1\r\n45000.5|plain|1\r\n");
  const TLogByteSource source = [&](uint64_t iOffset, char* Buf, qsizetype iLen, QString&) {
    const qsizetype n = std::min(iLen, bytes.size() - qsizetype(iOffset));
    std::memcpy(Buf, bytes.constData() + iOffset, size_t(n));
    return n;
  };
  std::vector<TLogFilePart> parts;
  bool whole = false;
  QString err;
  ASSERT_TRUE(ReadLogParts(source, 0, uint64_t(bytes.size()), -1e300, 1, parts, whole, err));
  ASSERT_EQ(parts.size(), 1u);
  const TMsgNotificationList& l = *parts[0].FList;
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(parts[0].FLegacyLines, 2);
  EXPECT_EQ(l.Message(TRecordIndex(0)).ToString(), U("caf\xC3\xA9"));
  EXPECT_TRUE(l.Message(TRecordIndex(0)).IsLatin1());
  EXPECT_EQ(l.Message(TRecordIndex(1)).ToString(), U("\xE2\x82\xAC 5 \xC3\xA9"));
  EXPECT_FALSE(l.Message(TRecordIndex(1)).IsLatin1());
  EXPECT_EQ(l.Message(TRecordIndex(2)).ToString(), U("plain"));
}
