// The log file's lines, encodings and retention, the window's settings, and what happens when
// either file cannot be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QLockFile>
#include <QSettings>
#include <QSpinBox>
#include <QSysInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>

#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogColumns.h"
#include "TrelLogFileFormat.h"
#include "TrelMsgNotificationList.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
// The code units of a UTF-16 literal, without its terminating NUL, as little-endian bytes.
template <size_t N>
QByteArray Utf16Le(const char16_t (&s)[N]) {
  QByteArray b;
  for (size_t i = 0; i + 1 < N; ++i) b.append(char(s[i] & 0xFF)).append(char(s[i] >> 8));
  return b;
}

// ---------------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------------

TEST(LogLine, Parse) {
  struct {
    const char* name;
    const char* line;
    TLogLineResult result;
    double dt;
    const char* msg;
    int cat;
  } cases[] = {
      {"valid", "43891.500000000000|IOTAIDENotifier.AfterSave|2", TLogLineResult::Record, 43891.5,
       "IOTAIDENotifier.AfterSave", 2},
      {"empty message", "43891.5||2", TLogLineResult::Record, 43891.5, "", 2},
      {"blanks around numbers", " 43891.25 |m| 3 ", TLogLineResult::Record, 43891.25, "m", 3},
      {"category outside the twelve", "43891.5|m|12", TLogLineResult::Record, 43891.5, "m", 12},
      {"one separator", "43891.5|m", TLogLineResult::Skipped, 0, "", 0},
      {"no separator", "43891.5", TLogLineResult::Skipped, 0, "", 0},
      {"three separators", "43891.5|a|b|2", TLogLineResult::Skipped, 0, "", 0},
      {"four separators", "43891.5|a|b|c|2", TLogLineResult::Skipped, 0, "", 0},
      {"empty", "", TLogLineResult::Skipped, 0, "", 0},
      {"time not a number", "abc|m|2", TLogLineResult::BadNumber, 0, "m", 2},
      {"time with a comma", "43891,5|m|2", TLogLineResult::BadNumber, 0, "m", 2},
      {"time nan", "nan|m|2", TLogLineResult::BadNumber, 0, "m", 2},
      {"category not a number", "43891.5|m|x", TLogLineResult::BadNumber, 43891.5, "m", 255},
      {"category too large", "43891.5|m|300", TLogLineResult::BadNumber, 43891.5, "m", 255},
      {"category negative", "43891.5|m|-1", TLogLineResult::BadNumber, 43891.5, "m", 255},
      {"escaped bar", "43891.5|a\\pb|2|\\", TLogLineResult::Record, 43891.5, "a|b", 2},
      {"escaped backslash", "43891.5|C:\\\\x\\\\n|2|\\", TLogLineResult::Record, 43891.5, "C:\\x\\n", 2},
      {"escaped CR and LF", "43891.5|a\\rb\\nc\\r\\n|2|\\", TLogLineResult::Record, 43891.5, "a\rb\nc\r\n", 2},
      {"escape not ours kept", "43891.5|a\\qb\\|2|\\", TLogLineResult::Record, 43891.5, "a\\qb\\", 2},
      {"unmarked line read plainly", "43891.5|a\\pb\\n|2", TLogLineResult::Record, 43891.5, "a\\pb\\n", 2},
      {"fourth field not the mark", "43891.5|a|2|x", TLogLineResult::Skipped, 0, "", 0},
      {"mark doubled", "43891.5|a|2|\\\\", TLogLineResult::Skipped, 0, "", 0},
      {"unicode", "43891.5|Ünït ✓ 😀|2", TLogLineResult::Record, 43891.5, "Ünït ✓ 😀", 2},
  };
  for (const auto& c : cases) {
    TLogLine l;
    const QString line = U(c.line);
    EXPECT_EQ(ParseLogLine(line, l), c.result) << c.name;
    if (c.result == TLogLineResult::Skipped) continue;
    EXPECT_EQ(l.FDateTime, c.dt) << c.name;
    EXPECT_EQ(l.FMessage.toString(), U(c.msg)) << c.name;
    EXPECT_EQ(int(l.FCategory), c.cat) << c.name;
  }
}

TEST(LogLine, Format) {
  struct {
    double dt;
    const char* msg;
    int cat;
    const char* line;
  } cases[] = {
      {43891.5, "IOTAIDENotifier.AfterSave", 2, "43891.500000000000|IOTAIDENotifier.AfterSave|2"},
      {0, "", 0, "0.000000000000||0"},
      {45000.0078125, "x", 11, "45000.007812500000|x|11"},
      {43891.5, "C:\\Src\\a.pas\\n", 255, "43891.500000000000|C:\\Src\\a.pas\\n|255"},
      {43891.5, "a|b", 2, "43891.500000000000|a\\pb|2|\\"},
      {43891.5, "C:\\x|y\r\nz", 3, "43891.500000000000|C:\\\\x\\py\\r\\nz|3|\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLogLine(c.dt, U(c.msg), uint8_t(c.cat)), U(c.line)) << c.msg;
}

TEST(LogLine, EveryMessageSurvivesARoundTrip) {
  const char* msgs[] = {
      "",    "plain", "a|b",           "||",    "|",           "lone\rCR", "lone\nLF", "\r\n", "back\\slash", "\\",
      "\\p", "\\|\\", "text \\n kept", "end\\", "Ünïcödé ✓ 😀", "a|\\n|\r"};
  for (const char* m : msgs) {
    QByteArray b;
    AppendLogLine(b, 44000.25, U(m), 7);
    ASSERT_TRUE(b.endsWith("\r\n"));
    const QString text = DecodeLogFile(b);
    const auto lines = SplitLogLines(text);
    ASSERT_EQ(lines.size(), 1u) << m;
    TLogLine l;
    ASSERT_EQ(ParseLogLine(QStringView(text).mid(lines[0].first, lines[0].second), l), TLogLineResult::Record) << m;
    EXPECT_EQ(l.FMessage.toString(), U(m));
    EXPECT_EQ(l.FDateTime, 44000.25);
    EXPECT_EQ(l.FCategory, 7);
  }
}

// Whatever finite time stamp the writer writes, the reader reads back (found by fuzz_logfile:
// a field longer than 63 characters was taken for a bad number).
TEST(LogLine, EveryFiniteTimeStampSurvivesARoundTrip) {
  const double stamps[] = {0, -0.5, 1e-300, 1e20, 1e300, -1.7976931348623157e308, 1.7976931348623157e308};
  for (double d : stamps) {
    TLogLine l;
    ASSERT_EQ(ParseLogLine(FormatLogLine(d, u"m", 1), l), TLogLineResult::Record) << d;
    EXPECT_EQ(FormatLogLine(l.FDateTime, u"m", 1), FormatLogLine(d, u"m", 1)) << d;
  }
}

// The time stamp's twelve decimals are to_chars's bytes for every kind of value: the stamps of
// a century of days, ties that round to even, either sign, tiny, huge and subnormal values.
TEST(LogLine, TimeStampDigitsAsToChars) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.5,
                                1e-13,
                                5e-13,
                                5.000000000001e-13,
                                1e-300,
                                4.9e-324,
                                45000.123456789012,
                                9007199254740991.0,
                                4503599627370496.0,
                                1.8e7,
                                1.9e7,
                                2e7,
                                1e15,
                                1e300,
                                -46000.5,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                std::nextafter(1.0, 0.0)};
  for (int k = 1; k < 4000; k += 2) values.push_back(45000.0 + k / 8192.0);  // exact ties at the 13th decimal
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> days(0.0, 73000.0), any(-1e8, 1e8);
  for (int i = 0; i < 300000; ++i) values.push_back(days(rng));
  for (int i = 0; i < 100000; ++i) values.push_back(any(rng));
  for (int i = 0; i < 100000; ++i) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) values.push_back(d);
  }
  for (double d : values) {
    char mine[400], theirs[400];
    const char* end = FormatFixed12(mine, d);
    const auto r = std::to_chars(theirs, theirs + sizeof theirs - 1, d, std::chars_format::fixed, 12);
    ASSERT_TRUE(end != nullptr && r.ec == std::errc());
    ASSERT_EQ(std::string(mine, size_t(end - mine)), std::string(theirs, size_t(r.ptr - theirs))) << d;
  }
}

// A plain message's bytes are its UTF-8, a lone surrogate as U+FFFD; a message with "|", CR or
// LF is written escaped and reads back the same. Random texts of every kind of code unit.
TEST(LogLine, MessageBytesAsUtf8) {
  std::mt19937 rng(11);
  const char16_t units[] = {u'a',   u'Z',   u' ',   u'\\',  u'|', u'\r', u'\n', 0x00E9, 0x0645,
                            0x4E2D, 0xD83D, 0xDE00, 0xFFFD, 0x7F, 0x80,  0x7FF, 0x800};
  for (int k = 0; k < 20000; ++k) {
    std::u16string t;
    const int n = int(rng() % 40);
    for (int i = 0; i < n; ++i) t.push_back(units[rng() % std::size(units)]);
    const QString msg = QString::fromStdU16String(t);
    QByteArray line;
    AppendLogLine(line, 45000.5, msg, 3);
    const bool special = msg.contains(u'|') || msg.contains(u'\r') || msg.contains(u'\n');
    if (!special) {
      // What a UTF-8 encoder makes of it once each lone surrogate is U+FFFD.
      QString fixed;
      for (qsizetype i = 0; i < msg.size(); ++i) {
        const QChar c = msg[i];
        if (c.isHighSurrogate() && i + 1 < msg.size() && msg[i + 1].isLowSurrogate()) {
          fixed += c;
          fixed += msg[++i];
        } else {
          fixed += c.isSurrogate() ? QChar(0xFFFD) : c;
        }
      }
      ASSERT_EQ(line, "45000.500000000000|" + fixed.toUtf8() + "|3\r\n") << k;
    } else {
      ASSERT_TRUE(line.endsWith("|3|\\\r\n")) << k;
    }
  }
}

TEST(LogLine, PeriodWhateverTheLocale) {
  const QLocale old;
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_EQ(FormatLogLine(43891.5, u"m", 2), U("43891.500000000000|m|2"));
  TLogLine l;
  EXPECT_EQ(ParseLogLine(u"43891.500000000000|m|2", l), TLogLineResult::Record);
  EXPECT_EQ(l.FDateTime, 43891.5);
  QLocale::setDefault(old);
}

TEST(LogText, Decode) {
  struct {
    const char* name;
    QByteArray bytes;
    const char* text;
  } cases[] = {
      {"empty", QByteArray(), ""},
      {"UTF-8", QByteArray("caf\xC3\xA9"), "café"},
      {"UTF-8 BOM",
       QByteArray("\xEF\xBB\xBF"
                  "caf\xC3\xA9"),
       "café"},
      {"UTF-16 LE BOM",
       QByteArray("\xFF\xFE"
                  "c\0a\0f\0\xE9\0",
                  10),
       "café"},
      {"UTF-16 BE BOM",
       QByteArray("\xFE\xFF"
                  "\0c\0a\0f\0\xE9",
                  10),
       "café"},
      {"Windows-1252", QByteArray("caf\xE9 \x80 \x93q\x94"), "café € “q”"},
      {"BOM only", QByteArray("\xEF\xBB\xBF"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeLogFile(c.bytes), U(c.text)) << c.name;
}

// Each line is UTF-8 when it is valid UTF-8; only a line that is not is read in the legacy code page.
TEST(LogText, EncodingDecidedPerLine) {
  struct {
    const char* name;
    QByteArray bytes;
    const char* text;
    qsizetype legacy;
  } cases[] = {
      {"all UTF-8", QByteArray("caf\xC3\xA9\r\n\xE2\x82\xAC\r\n"), "café\r\n€\r\n", 0},
      {"one legacy line", QByteArray("caf\xC3\xA9\r\ncaf\xE9\r\n\xE2\x82\xAC\n"), "café\r\ncafé\r\n€\n", 1},
      {"legacy lines at both ends, lone CR", QByteArray("\x80\rcaf\xC3\xA9\r\x93q\x94"), "€\rcafé\r“q”", 2},
      {"a cut UTF-8 character", QByteArray("caf\xC3\nok\n"), "cafÃ\nok\n", 1},
      {"UTF-8 BOM, then a legacy line",
       QByteArray("\xEF\xBB\xBF"
                  "caf\xC3\xA9\ncaf\xE9\n"),
       "café\ncafé\n", 1},
      {"empty lines between", QByteArray("\xE9\r\n\r\n\xC3\xA9"), "é\r\n\r\né", 1},
  };
  for (const auto& c : cases) {
    qsizetype legacy = -1;
    EXPECT_EQ(DecodeLogFile(c.bytes, &legacy), U(c.text)) << c.name;
    EXPECT_EQ(legacy, c.legacy) << c.name;
  }
}

// Reading a large file in pieces side by side sees what one thread sees.
TEST(LogText, ParallelReadSeesWhatASerialReadSees) {
  using TFlat = std::tuple<bool, int, double, int, QString>;
  auto flat = [](const std::deque<TLogPiece>& pieces) {
    std::vector<TFlat> out;
    for (const auto& p : pieces)
      for (const auto& l : p.FLines)
        out.emplace_back(l.FEmpty, int(l.FResult), l.FDateTime, int(l.FCategory), l.FMessage.toString());
    return out;
  };
  const char* const kinds[] = {"45000.5|IOTAWizard.Execute|0\r\n",
                               "45000.25|a\\pb\\nc|3|\\\r\n",
                               "\r\n",
                               "bad line\n",
                               "45001|caf\xC3\xA9 \xF0\x9F\x98\x80|2\r",
                               "\xEF\xBB\xBF"
                               "45002|bom|1\n",
                               "x|y|z|w\r\n",
                               "45003||11\n"};
  QByteArray utf8;
  for (int i = 0; utf8.size() < (qsizetype(6) << 20); ++i) utf8 += kinds[(i * 7 + i / 3) % 8];
  QByteArray cp1252 = utf8;
  cp1252 += "45004|\xE9\xE9|1\r\n";
  for (const QByteArray& b : {utf8, cp1252}) {
    const auto serial = flat(ParseLogFile(b, 1));
    for (unsigned threads : {2u, 5u, 16u}) EXPECT_TRUE(flat(ParseLogFile(b, threads)) == serial) << threads;
  }
}

// Formatting the lines on several threads writes the same bytes as formatting them in order.
TEST(LogText, ParallelSaveWritesTheSameBytes) {
  TMsgNotificationList list;
  const QString texts[] = {U("IOTAWizard.Execute"),   U("a|b"),  U("line\r\nbreak"),
                           U("caf\u00e9 \U0001F600"), QString(), U("back\\slash")};
  QByteArray expected;
  for (int i = 0; i < 100000; ++i) {
    const double dt = 45000.0 + i / 86400.0;
    const QString& t = texts[i % 6];
    list.Add(dt, t, TTrelIDENotification(i % 12));
    AppendLogLine(expected, dt, t, uint8_t(i % 12));
  }
  QTemporaryDir dir;
  for (unsigned threads : {1u, 3u, 8u}) {
    const QString name = dir.path() + QString::fromLatin1("/log%1.log").arg(threads);
    QString err;
    ASSERT_TRUE(WriteLogFile(name, list, err, threads)) << err.toStdString();
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == expected) << threads;
  }
}

TEST(LogText, SplitLines) {
  struct {
    const char* text;
    const char* lines;  // joined by "/"
    size_t count;
  } cases[] = {
      {"", "", 0},
      {"a", "a", 1},
      {"a\r\n", "a", 1},
      {"a\r\nb\rc\nd", "a/b/c/d", 4},
      {"\r\n\r\n", "/", 2},
      {"a\n\rb", "a//b", 3},
      {"a\r\r\nb\n", "a//b", 3},
      {"a\r", "a", 1},
      {"a\n\r", "a/", 2},
      {"\r", "", 1},
      {"ab\r\ncd\ref\r\n", "ab/cd/ef", 3},
  };
  for (const auto& c : cases) {
    const QString t = U(c.text);
    const auto spans = SplitLogLines(t);
    QStringList got;
    for (auto [s, n] : spans) got << t.mid(s, n);
    EXPECT_EQ(spans.size(), c.count) << c.text;
    if (c.count) {
      EXPECT_EQ(got.join(QLatin1Char('/')), U(c.lines)) << c.text;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Two instances on one log file
// ---------------------------------------------------------------------------------------------

// The records of a file, as "message" each, in file order.
QStringList FileMessages(const QString& strFile) {
  QFile f(strFile);
  QStringList out;
  if (!f.open(QIODevice::ReadOnly)) return {U("<missing>")};
  for (const TLogPiece& p : ParseLogFile(f.readAll()))
    for (const TParsedLogLine& l : p.FLines)
      if (!l.FEmpty)
        out << (l.FResult == TLogLineResult::Skipped ? U("bad:") + l.FLine.toString() : l.FMessage.toString());
  return out;
}

// One IDE's store and log file, as its window keeps them.
struct TInstance {
  TMsgNotificationList FList;
  TLogFileKeeper FKeeper;
  explicit TInstance(const QString& strFile) : FKeeper(strFile) {}
  // Reads the file, taking the records stamped at or after dtFrom (the retention).
  void Load(double dtFrom = 0) {
    std::deque<TLogPiece> pieces;
    QString err;
    FKeeper.Read(pieces, err);
    for (const TLogPiece& p : pieces)
      for (const TParsedLogLine& l : p.FLines)
        if (!l.FEmpty && l.FResult == TLogLineResult::Record && l.FDateTime >= dtFrom)
          FList.Add(l.FDateTime, l.FMessage, TTrelIDENotification(l.FCategory));
  }
  void Add(double dt, const char* msg) { FList.Add(dt, U(msg), kivWizard); }
  bool Save() {
    QString err;
    const bool ok = FKeeper.Save(FList, err);
    EXPECT_TRUE(ok) << err.toStdString();
    return ok;
  }
};

TEST(LogMerge, EachInstanceKeepsWhatTheOtherWrote) {
  QTemporaryDir dir;
  const QString file = dir.path() + U("/log.log");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0.5|expired|0\r\n1|r1|0\r\n2|r2|0\r\n");
  }
  TInstance a(file), b(file);
  a.Load(1);
  b.Load(1);
  const std::vector<std::tuple<const char*, std::function<void()>, QStringList>> steps = {
      {"A saves first", [&] { a.Add(10, "a1"), b.Add(11, "b1"), a.Save(); }, {U("r1"), U("r2"), U("a1")}},
      {"B keeps A's record", [&] { b.Save(); }, {U("r1"), U("r2"), U("a1"), U("b1")}},
      {"A keeps B's, in time order", [&] { a.Add(12, "a2"), a.Save(); }, {U("r1"), U("r2"), U("a1"), U("b1"), U("a2")}},
      {"and B A's again", [&] { b.Add(13, "b2"), b.Save(); }, {U("r1"), U("r2"), U("a1"), U("b1"), U("a2"), U("b2")}},
      {"A with nothing new", [&] { a.Save(); }, {U("r1"), U("r2"), U("a1"), U("b1"), U("a2"), U("b2")}},
      {"A cleared: its records go, B's stay",
       [&] { a.FList.Clear(), a.Add(14, "a3"), a.Save(); },
       {U("b1"), U("b2"), U("a3")}},
      {"B: A's cleared records do not come back", [&] { b.Save(); }, {U("r1"), U("r2"), U("b1"), U("b2"), U("a3")}},
      {"the same record in both",
       [&] { a.Add(20, "same"), b.Add(20, "same"), a.Save(), b.Save(); },
       {U("r1"), U("r2"), U("b1"), U("b2"), U("a3"), U("same"), U("same")}},
      {"a line another writer added by hand",
       [&] {
         QFile f(file);
         ASSERT_TRUE(f.open(QIODevice::Append));
         f.write("21|by hand \xE9|0\r\nnot a record\r\n");
         f.close();
         a.Save();
       },
       {U("r1"), U("r2"), U("b1"), U("b2"), U("a3"), U("same"), U("same"), U("by hand é"), U("bad:not a record")}},
      {"both again, nothing new",
       [&] { b.Save(), a.Save(), b.Save(); },
       {U("r1"), U("r2"), U("b1"), U("b2"), U("a3"), U("same"), U("same"), U("by hand é"), U("bad:not a record")}},
  };
  for (const auto& [name, step, want] : steps) {
    step();
    EXPECT_EQ(FileMessages(file), want) << name;
  }
  EXPECT_FALSE(QFile::exists(file + U(".lock"))) << "the lock goes with the save";
}

// A background save writes a snapshot; the other instance's lines it took in then go at the end of
// that snapshot. Records this one adds afterwards may be stamped earlier than those lines (both
// record at once): the next save puts them in time order, whether it reads the file again or not.
TEST(LogMerge, LinesTakenInByASnapshotStayInTimeOrder) {
  const std::vector<std::tuple<const char*, bool>> cases = {
      {"the file as the snapshot left it", false},
      {"the file written again by the other", true},
  };
  for (const auto& [name, boolOtherAgain] : cases) {
    QTemporaryDir dir;
    const QString file = dir.path() + U("/log.log");
    TInstance a(file), b(file);
    a.Add(1, "a1");
    b.Add(4, "b4");
    b.Save();
    {
      const std::unique_ptr<const TMsgNotificationList> snapshot = a.FList.Snapshot();
      QString err;
      ASSERT_TRUE(a.FKeeper.Save(*snapshot, err)) << err.toStdString();
    }
    EXPECT_EQ(FileMessages(file), QStringList({U("a1"), U("b4")})) << name;
    a.Add(2, "a2");
    a.Add(3, "a3");
    if (boolOtherAgain) b.Add(5, "b5"), b.Save();
    a.Save();
    QStringList want = {U("a1"), U("a2"), U("a3"), U("b4")};
    if (boolOtherAgain) want << U("b5");
    EXPECT_EQ(FileMessages(file), want) << name;
    b.Add(6, "b6");
    b.Save();
    want << U("b6");
    EXPECT_EQ(FileMessages(file), want) << name;
  }
}

// A save waits for another instance's lock, and takes over one left by a process that is gone.
TEST(LogMerge, Lock) {
  QTemporaryDir dir;
  const QString file = dir.path() + U("/log.log");
  TInstance a(file);
  a.Add(1, "a");
  {
    QLockFile held(file + U(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    const int old = TLogFileKeeper::iLockWaitMs;
    TLogFileKeeper::iLockWaitMs = 300;
    QElapsedTimer t;
    t.start();
    a.Save();  // at the end, the log is written even so
    EXPECT_GE(t.elapsed(), 250);
    TLogFileKeeper::iLockWaitMs = old;
  }
  {
    QFile stale(file + U(".lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("999999999\nidehost\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  }
  QElapsedTimer t;
  t.start();
  a.Add(2, "b");
  a.Save();
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(FileMessages(file), QStringList({U("a"), U("b")}));
}

// ---------------------------------------------------------------------------------------------
// The window's log file and settings
// ---------------------------------------------------------------------------------------------

QStringList GWarnings;
void Collect(QtMsgType t, const QMessageLogContext&, const QString& s) {
  if (t == QtWarningMsg) GWarnings << s;
}

constexpr double dtFixedNow = 44000.5;  // noon
double FixedNow() { return dtFixedNow; }

class Persist : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPluginFiles();
    GWarnings.clear();
    qInstallMessageHandler(Collect);
  }
  void TearDown() override {
    TfrmDockableIDENotifications::RemoveDockableBrowser();
    qInstallMessageHandler(nullptr);
    QFile::remove(DataFolder());  // a file some tests put in the folder's place
    QFile::remove(ConfigFolder());
    ResetPluginFiles();
  }
  static TfrmDockableIDENotifications* Form() { return TfrmDockableIDENotifications::Instance(); }
  // Every record is stamped, and retention measured, at one fixed noon.
  TRestore<double (*)()> FNow{TLogRows::NowFunction, FixedNow};
  static QString DataFolder() { return TestHome() + U("/.local/share/Ombrevale"); }
  static QString ConfigFolder() { return TestHome() + U("/.config/Ombrevale"); }
  static QString ConfigFile() { return ConfigFolder() + U("/TrelIDENotifications.conf"); }
  // The module here is the test program: its name with ".log".
  static QString LogFile() { return DataFolder() + U("/test_logfile.log"); }
  static void Open() { TfrmDockableIDENotifications::CreateDockableBrowser(); }
  static void Close() { TfrmDockableIDENotifications::RemoveDockableBrowser(); }
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  static QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  static void SetRetention(int days) {
    QSettings s(U("Ombrevale"), U("TrelIDENotifications"));
    s.setValue(U("Setup/RetensionPeriodInDays"), days);
  }
  static QStringList Messages() { return StoredMessages(); }
  static QSpinBox* Retention() { return Form()->findChild<QSpinBox*>(U("udLogRetention")); }
};

TEST_F(Persist, FileNamedAfterTheModuleAndAnEmptyStoreWritesAnEmptyFile) {
  Open();
  EXPECT_EQ(Form()->LogFileName(), DataFolder() + U("/test_logfile.log"));
  EXPECT_TRUE(QFileInfo(DataFolder()).isDir());
  Close();
  EXPECT_EQ(ReadFile(LogFile()), QByteArray()) << "an empty store writes an empty file";
  Open();
  EXPECT_EQ(Form()->RowCount(), 0);
}

TEST_F(Persist, RetentionBoundaries) {
  const double sec = 1.0 / 86400;
  struct {
    int days;
    double age;  // days before the moment of loading
    bool loaded;
  } cases[] = {
      {7, 7.0, true},       {7, 7.0 + sec, false}, {7, 6 + 23.0 / 24, true}, {7, 8 - 3.0 / 24, false},
      {0, 0.0, true},       {0, sec, false},       {0, -1.0, true},          {100, 100.0, true},
      {100, 100.01, false}, {1, 0.5, true},        {1, 1.5, false},
  };
  for (const auto& c : cases) {
    ResetPluginFiles();
    SetRetention(c.days);
    WriteFile(LogFile(), (FormatLogLine(dtFixedNow - c.age, u"m", 0) + U("\r\n")).toUtf8());
    Open();
    EXPECT_EQ(Form()->MessageList().Count(), c.loaded ? 1 : 0) << c.days << " days, age " << c.age;
    Close();
  }
}

TEST_F(Persist, LoadKeepsOrderSkipsBadLinesAndSelectsLast) {
  const QByteArray file = QByteArray("44000.125|first|0\r\n") + "\r\n" + "44000.2|one sep\r\n" + "44000.2|a|b|0\r\n" +
                          "44000.25||2\n" + "44000.375|hidden|3\r" + "44000.5|a\\pb|0|\\\r\n" +
                          "44000.4375|odd|12\r\n" + "44000.625|last|0\r\n";
  {
    QSettings s(U("Ombrevale"), U("TrelIDENotifications"));
    s.setValue(U("Notifications/Version Control Notifications"), 0);
  }
  WriteFile(LogFile(), file);
  Open();
  EXPECT_EQ(Messages(), QStringList({U("first"), U(""), U("hidden"), U("a|b"), U("odd"), U("last")}));
  EXPECT_EQ(Form()->RowCount(), 4) << "hidden and out-of-range categories get no row";
  EXPECT_EQ(Form()->LogView()->selectionModel()->currentIndex().row(), 3);
  ASSERT_EQ(GWarnings.size(), 1) << GWarnings.join(U("\n")).toStdString();
  EXPECT_TRUE(GWarnings[0].contains(U("2 malformed line(s)")));
  EXPECT_EQ(ReadFile(LogFile() + U(".bad")), file) << "the file as read is kept";
  Close();
  EXPECT_EQ(ReadFile(LogFile()),
            QByteArray("44000.125000000000|first|0\r\n44000.250000000000||2\r\n44000.375000000000|hidden|3\r\n"
                       "44000.500000000000|a\\pb|0|\\\r\n44000.437500000000|odd|12\r\n44000.625000000000|last|0\r\n"));
}

TEST_F(Persist, MessagesSurviveARestart) {
  Open();
  Form()->actCaptureExecute(nullptr);
  const QStringList msgs = {U("a|b"),      U("lone\rCR"), U("lone\nLF"), U("two\r\nparts"),
                            U("C:\\x\\n"), U("Ünï ✓ 😀"),  U("")};
  for (const QString& m : msgs) TfrmDockableIDENotifications::AddNotification(kivEditorNotifier, m);
  const QStringList stored = Messages();
  Close();
  Open();
  EXPECT_EQ(Messages(), stored);
  EXPECT_EQ(stored[3], U("two\\nparts"));
  EXPECT_TRUE(GWarnings.isEmpty()) << GWarnings.join(U("\n")).toStdString();
}

TEST_F(Persist, GermanLocaleStillWritesAPeriod) {
  const QLocale old;
  QLocale::setDefault(QLocale(QLocale::German));
  Open();
  Form()->actCaptureExecute(nullptr);
  TfrmDockableIDENotifications::AddNotification(kivWizard, U("m"));
  Close();
  EXPECT_EQ(ReadFile(LogFile()), QByteArray("44000.500000000000|m|0\r\n"));
  Open();
  EXPECT_EQ(Form()->MessageList().DateTime(0), dtFixedNow);
  QLocale::setDefault(old);
}

TEST_F(Persist, EncodingsOfOtherWriters) {
  struct {
    const char* name;
    QByteArray bytes;
    const char* msg;
  } cases[] = {
      {"UTF-8 BOM",
       QByteArray("\xEF\xBB\xBF"
                  "44000.5|caf\xC3\xA9|0\r\n"),
       "café"},
      {"UTF-16 LE", QByteArray("\xFF\xFE") + Utf16Le(u"44000.5|caf\u00e9|0\r\n"), "café"},
      {"ANSI", QByteArray("44000.5|caf\xE9 \x80|0\r\n"), "café €"},
  };
  for (const auto& c : cases) {
    ResetPluginFiles();
    WriteFile(LogFile(), c.bytes);
    Open();
    EXPECT_EQ(Messages(), QStringList({U(c.msg)})) << c.name;
    Close();
    EXPECT_EQ(ReadFile(LogFile()), (U("44000.500000000000|") + U(c.msg) + U("|0\r\n")).toUtf8()) << "UTF-8, no BOM";
  }
}

// One line in the legacy code page among many UTF-8 lines: only that line is read in it, the
// others keep their text, it is said once, and the next save writes every line as UTF-8.
TEST_F(Persist, OneLegacyLineLeavesTheOthersAlone) {
  QByteArray file;
  QByteArray saved;
  QStringList want;
  // Over a MiB, so that the file is read in pieces side by side.
  for (int i = 0; i < 30000; ++i) {
    const QByteArray msg =
        i == 20000 ? QByteArray("caf\xE9 \x80") : "Unit" + QByteArray::number(i) + " caf\xC3\xA9 \xE2\x9C\x93";
    file += "44000.5|" + msg + "|2\r\n";
    want << (i == 20000 ? U("café €") : QString::fromUtf8(msg));
    saved += "44000.500000000000|" + want.last().toUtf8() + "|2\r\n";
  }
  WriteFile(LogFile(), file);
  Open();
  EXPECT_EQ(Messages(), want);
  ASSERT_EQ(GWarnings.size(), 1) << GWarnings.join(U("\n")).toStdString();
  EXPECT_TRUE(GWarnings[0].contains(U(": 1 lines read in the legacy code page"))) << GWarnings[0].toStdString();
  Close();
  EXPECT_TRUE(ReadFile(LogFile()) == saved);
  Open();
  EXPECT_EQ(GWarnings.size(), 1) << "a file written as UTF-8 is read without a word";
}

// A retention below 0 is not taken as 0, which would drop every earlier record.
TEST_F(Persist, NegativeRetentionKeepsTheHistory) {
  SetRetention(-5);
  QByteArray file;
  for (double age : {6.5, 3.0, 0.25}) file += (FormatLogLine(dtFixedNow - age, u"kept", 0) + U("\r\n")).toUtf8();
  file += (FormatLogLine(dtFixedNow - 7.5, u"expired", 0) + U("\r\n")).toUtf8();
  WriteFile(LogFile(), file);
  Open();
  EXPECT_EQ(Retention()->value(), 7);
  EXPECT_EQ(Messages(), QStringList({U("kept"), U("kept"), U("kept")}));
  ASSERT_EQ(GWarnings.size(), 1);
  EXPECT_TRUE(GWarnings[0].contains(U("(-5 in")) && GWarnings[0].contains(U("lies outside 0 to 100; using 7")))
      << GWarnings[0].toStdString();
}

// When the copy of a file with malformed lines cannot be kept, those lines stay in the log as
// they were, in their places, and the next save writes them back.
TEST_F(Persist, MalformedLinesStayWhenNoCopyCanBeKept) {
  // A folder that is not empty in the copy's place: it can be neither removed nor replaced.
  QDir().mkpath(LogFile() + U(".bad/x"));
  const QByteArray file = QByteArray("44000.125|first|0\r\n") + "one separator|x\r\n" + "\r\n" +
                          "44000.25|second|1\r\n" + "44000.3|bad category|x\r\n" + "caf\xE9|a|b|c\r\n" +
                          "44000.375|third|2\r\n" + "truncated";
  WriteFile(LogFile(), file);
  Open();
  EXPECT_EQ(Messages(), QStringList({U("first"), U("second"), U("third")}));
  ASSERT_EQ(GWarnings.size(), 2) << GWarnings.join(U("\n")).toStdString();
  EXPECT_TRUE(
      GWarnings[1].contains(U("4 malformed line(s); no copy of it could be kept; they stay in the log as they are")))
      << GWarnings[1].toStdString();
  Form()->actCaptureExecute(nullptr);
  TfrmDockableIDENotifications::AddNotification(kivWizard, U("new"));
  Close();
  EXPECT_EQ(ReadFile(LogFile()),
            QByteArray("44000.125000000000|first|0\r\none separator|x\r\n44000.250000000000|second|1\r\n"
                       "44000.3|bad category|x\r\ncaf\xE9|a|b|c\r\n44000.375000000000|third|2\r\ntruncated\r\n"
                       "44000.500000000000|new|0\r\n"));
}

// Runs the event loop until Done() or 10 s.
bool Until(const std::function<bool()>& Done) {
  QElapsedTimer t;
  t.start();
  while (!Done()) {
    if (t.elapsed() > 10000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The background save writes, while the window lives, the bytes its end writes; it follows a
// clear; and a steady stream of lines still gets saved.
TEST_F(Persist, BackgroundSaves) {
  struct TDelays {
    int quiet, max;
    ~TDelays() { TLogFileKeeper::iQuietMs = 2000, TLogFileKeeper::iMaxDelayMs = 30000; }
  } delays{TLogFileKeeper::iQuietMs = 50, TLogFileKeeper::iMaxDelayMs = 60000};
  WriteFile(LogFile(), "44000.25|old|2\r\n");
  Open();
  Form()->actCaptureExecute(nullptr);
  for (const char* m : {"one", "two|bar", "three"}) TfrmDockableIDENotifications::AddNotification(kivWizard, U(m));
  ASSERT_TRUE(Until([&] { return FileMessages(LogFile()).size() == 4; }));
  const QByteArray background = ReadFile(LogFile());
  EXPECT_EQ(FileMessages(LogFile()), QStringList({U("old"), U("one"), U("two|bar"), U("three")}));
  Close();
  EXPECT_TRUE(ReadFile(LogFile()) == background) << "the same bytes as the save at the end";

  Open();  // capture stays on
  Form()->actClearExecute(nullptr);
  TfrmDockableIDENotifications::AddNotification(kivWizard, U("after the clear"));
  ASSERT_TRUE(Until([&] { return FileMessages(LogFile()) == QStringList({U("after the clear")}); }));
  Close();

  TLogFileKeeper::iQuietMs = 60000;
  TLogFileKeeper::iMaxDelayMs = 300;
  Open();
  int sent = 0;
  EXPECT_TRUE(Until([&] {
    TfrmDockableIDENotifications::AddNotification(kivWizard, U("stream %1").arg(++sent));
    return FileMessages(LogFile()).size() > 1;
  })) << "a line every 10 ms is never quiet, and is saved even so";
  EXPECT_GT(sent, 5);
  Close();
  EXPECT_EQ(FileMessages(LogFile()).size(), sent + 1);
  EXPECT_TRUE(GWarnings.isEmpty()) << GWarnings.join(U("\n")).toStdString();
}

// The splash screen as the IDE offers it while it starts: it keeps each status message.
class TSplashRecorder : public TImplements<TInterfacedObject, IOTASplashScreenServices> {
 public:
  void AddPluginBitmap(const QString&, const QImage&, bool, const QString&, const QString&) override {}
  void StatusMessage(const QString& Message) override { FMessages << Message; }
  QStringList FMessages;
};

TEST_F(Persist, SplashProgress) {
  struct {
    const char* name;
    int emptyAt;  // -1: none
    QStringList progress;
  } cases[] = {
      {"250 lines", -1, {U("0.4"), U("40.4"), U("80.4")}},
      {"line 201 empty", 200, {U("0.4"), U("40.4")}},
  };
  for (const auto& c : cases) {
    ResetPluginFiles();
    QByteArray file;
    for (int i = 0; i < 250; ++i)
      file += i == c.emptyAt ? QByteArray("\r\n")
              : i == 100     ? QByteArray("malformed\r\n")
                             : QByteArray("44000.5|m|0\r\n");
    WriteFile(LogFile(), file);
    TComPtr<TSplashRecorder> splash = MakeInterfaced<TSplashRecorder>();
    {
      TRestore<TComPtr<IInterface>> services(IDEServices,
                                             TComPtr<IInterface>(static_cast<IOTASplashScreenServices*>(splash.Get())));
      Open();
    }
    QStringList want = {U("Loading log file: \"test_logfile.log\"")};
    for (const QString& p : c.progress) want << U("Loading log file (%1%): \"test_logfile.log\"").arg(p);
    want << U("Log file \"test_logfile.log\" Loaded! (250 records)");
    EXPECT_EQ(splash->FMessages, want) << c.name;
    Close();
  }
  // Without the splash services (after start-up) the load goes on silently.
  Open();
  EXPECT_EQ(Form()->MessageList().Count(), 248) << "the last file, less its malformed and empty lines";
}

TEST_F(Persist, FailedSaveKeepsTheOldFile) {
  WriteFile(LogFile(), "44000.5|old|0\r\n");
  Open();
  Form()->actCaptureExecute(nullptr);
  for (int i = 0; i < 2000; ++i)
    TfrmDockableIDENotifications::AddNotification(kivWizard, U("a line long enough to pass the limit"));
  // A file size limit makes the write fail even for root, as a full disk would.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  Close();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(ReadFile(LogFile()), QByteArray("44000.5|old|0\r\n"));
  ASSERT_FALSE(GWarnings.isEmpty());
  EXPECT_TRUE(GWarnings.last().contains(U("cannot write the log file"))) << GWarnings.last().toStdString();
  EXPECT_TRUE(GWarnings.last().contains(U("(File too large)")))
      << "the system's reason: " << GWarnings.last().toStdString();
  const QStringList left = QDir(DataFolder()).entryList(QDir::Files);
  EXPECT_EQ(left, QStringList({U("test_logfile.log")})) << "no temporary file is left";
}

TEST_F(Persist, FoldersTakenByFilesAreReportedAndTheFilesKept) {
  QDir(ConfigFolder()).removeRecursively();
  WriteFile(DataFolder(), "not a folder");
  WriteFile(ConfigFolder(), "not a folder");
  Open();
  Form()->actCaptureExecute(nullptr);
  TfrmDockableIDENotifications::AddNotification(kivWizard, U("m"));
  Close();
  const QString all = GWarnings.join(U("\n"));
  EXPECT_TRUE(all.contains(U("cannot create the folder"))) << all.toStdString();
  EXPECT_TRUE(all.contains(U("cannot write the log file"))) << all.toStdString();
  EXPECT_TRUE(all.contains(U("settings cannot be written"))) << all.toStdString();
  EXPECT_EQ(ReadFile(DataFolder()), QByteArray("not a folder"));
}

TEST_F(Persist, SettingsDefaultsAndRoundTrip) {
  Open();
  EXPECT_FALSE(Form()->Capture());
  EXPECT_EQ(Form()->MessageFilter(), TTrelIDENotifications::All());
  EXPECT_EQ(Retention()->value(), 7);
  // The date column as wide as its text needs in the list's font, 175 at the least.
  const int dateWidth = TLogColumnWidths::DateColumnWidth(Form()->LogView()->font(), Form()->LogView());
  EXPECT_GE(dateWidth, 175);
  EXPECT_EQ(Form()->LogView()->horizontalHeader()->sectionSize(0), dateWidth);
  EXPECT_EQ(Form()->LogView()->horizontalHeader()->sectionSize(1), 500);
  Close();
  {
    QSettings s(U("Ombrevale"), U("TrelIDENotifications"));
    EXPECT_EQ(s.allKeys().size(), 18);
    EXPECT_EQ(s.value(U("LogView/KeepFilterWhileCapturing")).toString(), U("0"));
    EXPECT_EQ(s.value(U("LogView/PauseFollowing")).toString(), U("0"));
    EXPECT_EQ(s.value(U("Setup/Capture")).toString(), U("0"));
    for (int c = 0; c < iNotificationCount; ++c)
      EXPECT_EQ(s.value(U("Notifications/") + QString::fromLatin1(strNotificationLabel[c])).toString(), U("1"));
    EXPECT_EQ(s.value(U("Setup/RetensionPeriodInDays")).toString(), U("7"));
    EXPECT_EQ(s.value(U("LogView/DateTimeWidth")).toString(), QString::number(dateWidth));
    EXPECT_EQ(s.value(U("LogView/MessageWidth")).toString(), U("500"));
  }
  Open();
  Form()->actCaptureExecute(nullptr);
  Form()->findChild<QAction*>(U("actFilter10"))->trigger();
  Retention()->setValue(33);
  Form()->LogView()->horizontalHeader()->resizeSection(0, 210);
  Form()->LogView()->horizontalHeader()->resizeSection(1, 333);
  Close();
  Open();
  EXPECT_TRUE(Form()->Capture());
  EXPECT_FALSE(Form()->MessageFilter().Contains(kivModuleNotifier));
  EXPECT_TRUE(Form()->MessageFilter().Contains(kivProjectNotifier));
  EXPECT_EQ(Retention()->value(), 33);
  EXPECT_EQ(Form()->LogView()->horizontalHeader()->sectionSize(0), 210);
  EXPECT_EQ(Form()->LogView()->horizontalHeader()->sectionSize(1), 333);
  EXPECT_TRUE(GWarnings.isEmpty()) << GWarnings.join(U("\n")).toStdString();
}

// What the settings read as is TrelLogSettings' (test_logsettings); here the window takes the
// values, the header's own minimum width included.
TEST_F(Persist, BadSettingsFallBack) {
  ResetPluginFiles();
  {
    QSettings s(U("Ombrevale"), U("TrelIDENotifications"));
    s.setValue(U("Setup/Capture"), U("yes"));
    s.setValue(U("Setup/RetensionPeriodInDays"), U("500"));
    s.setValue(U("LogView/DateTimeWidth"), U("0"));
    s.setValue(U("LogView/MessageWidth"), U("wide"));
  }
  Open();
  EXPECT_FALSE(Form()->Capture());
  EXPECT_EQ(Retention()->value(), 7);
  EXPECT_EQ(Form()->LogView()->horizontalHeader()->sectionSize(0),
            Form()->LogView()->horizontalHeader()->minimumSectionSize());
  EXPECT_EQ(Form()->LogView()->horizontalHeader()->sectionSize(1), 500);
}

}  // namespace
