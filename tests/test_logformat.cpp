// The log file's lines: their format, their parse, and a large file read side by side.
#include <gtest/gtest.h>

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "TrelLogCodecs.h"
#include "TrelLogFileFormat.h"

namespace {

// Decodes explicitly as UTF-8, so the tables can hold accented letters and emoji as plain
// literals; inputs and expected texts both go through it.
QString U(const char* s) { return QString::fromUtf8(s); }

// ---------------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------------

TEST(LogLine, Parse) {
  // In a Skipped row the dt, msg and cat values are fillers that are never compared. In a
  // BadNumber row they count: a bad time must read as 0 and a bad category as 255, while the
  // fields that do parse keep their values. So "43891.5|m|x" still gives 43891.5 and "m".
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
      // A number the store cannot hold as written: malformed, kept as it is, not rewritten as 255.
      {"category too large", "43891.5|m|300", TLogLineResult::Skipped, 0, "", 0},
      {"category far too large", "43891.5|m|99999999999999999999", TLogLineResult::Skipped, 0, "", 0},
      {"category negative", "43891.5|m|-1", TLogLineResult::Skipped, 0, "", 0},
      {"category at the byte's end", "43891.5|m|255", TLogLineResult::Record, 43891.5, "m", 255},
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
    // A fresh record for each row, so nothing left by the row before can pass for this row's
    // result.
    TLogLine l;
    // Held in a named string, because a temporary would be gone by the time the fields of l are
    // compared below.
    const QString line = U(c.line);
    EXPECT_EQ(ParseLogLine(line, l), c.result) << c.name;
    if (c.result == TLogLineResult::Skipped) continue;
    // Exact comparison works here because the times in the table, such as 43891.5 and 43891.25,
    // are exact binary fractions.
    EXPECT_EQ(l.FDateTime, c.dt) << c.name;
    EXPECT_EQ(l.FMessage.toString(), U(c.msg)) << c.name;
    EXPECT_EQ(int(l.FCategory), c.cat) << c.name;
  }
  // Another file's start appended to the log: its byte-order mark spoils no record.
  TLogLine l;
  EXPECT_EQ(ParseLogLine(QChar(0xFEFF) + U("43891.5|m|2"), l), TLogLineResult::Record);
  EXPECT_EQ(l.FDateTime, 43891.5);
}

// Pins the exact text written. Backslashes alone leave a message plain, so C:\Src\a.pas\n goes out
// as it is. One bar, CR or LF switches the whole message to the escaped form: its backslashes are
// then doubled too, and a fourth field holding a single backslash marks the line for the parser.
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

// Takes each message through the full path: append to bytes, decode, split into lines, parse. The
// delicate ones are plain messages that look escaped, such as "\p" or "text \n kept": written
// without the mark, they must come back with their backslashes untouched.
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
    // A CR or LF left raw in the message would split the record here and give more than one line.
    // The test stops on that, since lines[0] is used next.
    ASSERT_EQ(lines.size(), 1u) << m;
    TLogLine l;
    // Each span is a start and a length within text, so it must be applied to that same string.
    ASSERT_EQ(ParseLogLine(QStringView(text).mid(lines[0].first, lines[0].second), l), TLogLineResult::Record) << m;
    EXPECT_EQ(l.FMessage.toString(), U(m));
    EXPECT_EQ(l.FDateTime, 44000.25);
    EXPECT_EQ(l.FCategory, 7);
  }
}

// Whatever finite time stamp the writer writes, the reader reads back (found by fuzz_logfile:
// a field longer than 63 characters was taken for a bad number).
TEST(LogLine, EveryFiniteTimeStampSurvivesARoundTrip) {
  // The largest double has 309 digits before the point; with the sign, the point and twelve
  // decimals its field is 323 characters long.
  const double stamps[] = {0, -0.5, 1e-300, 1e20, 1e300, -1.7976931348623157e308, 1.7976931348623157e308};
  for (double d : stamps) {
    TLogLine l;
    ASSERT_EQ(ParseLogLine(FormatLogLine(d, u"m", 1), l), TLogLineResult::Record) << d;
    // Compares the written lines and not the doubles, since twelve decimals cannot hold every
    // value: 1e-300 is written as 0.000000000000 and reads back as 0, yet both give the same line.
    EXPECT_EQ(FormatLogLine(l.FDateTime, u"m", 1), FormatLogLine(d, u"m", 1)) << d;
  }
}

// The time stamp's twelve decimals are to_chars's bytes for every kind of value: the stamps of
// a century of days, ties that round to even, either sign, tiny, huge and subnormal values.
TEST(LogLine, TimeStampDigitsAsToChars) {
  // Includes values on the edge of a rounding step. 5e-13 is about half of the last decimal, and
  // the double just below 1 has to carry through every digit to give 1.000000000000.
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
  // An odd k over 8192, which is 2^13, has exactly 13 decimals, the last a 5, and the sum is exact
  // in a double. For k = 1 the fraction .0001220703125 rounds down to the even .000122070312; for
  // k = 3 .0003662109375 rounds up to .000366210938. An even k would have fewer decimals and make
  // no tie, hence the step of 2.
  for (int k = 1; k < 4000; k += 2) values.push_back(45000.0 + k / 8192.0);  // exact ties at the 13th decimal
  // A fixed seed, so that a failing value turns up again on the next run.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> days(0.0, 73000.0), any(-1e8, 1e8);
  for (int i = 0; i < 300000; ++i) values.push_back(days(rng));
  for (int i = 0; i < 100000; ++i) values.push_back(any(rng));
  for (int i = 0; i < 100000; ++i) {
    // Random bit patterns reach every exponent, which the two ranges above do not. Patterns that
    // happen to be an infinity or a NaN are dropped, as only finite values are compared.
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) values.push_back(d);
  }
  for (double d : values) {
    // Room for the longest result, 323 characters for the lowest double. The texts are compared by
    // their end pointers, not by a closing zero.
    char mine[400], theirs[400];
    const char* end = FormatFixed12(mine, d);
    const auto r = std::to_chars(theirs, theirs + sizeof theirs - 1, d, std::chars_format::fixed, 12);
    ASSERT_TRUE(end != nullptr && r.ec == std::errc());
    ASSERT_EQ(std::string(mine, size_t(end - mine)), std::string(theirs, size_t(r.ptr - theirs))) << d;
  }
}

// A plain message's bytes are its UTF-8, a lone surrogate as U+FFFD; a message with "|", CR or
// LF is written escaped and reads back the same. Random texts of every kind of code unit, and
// ASCII runs of every length up to 70 with one unit of another kind at each position (the runs
// are narrowed many units a step).
TEST(LogLine, MessageBytesAsUtf8) {
  std::mt19937 rng(11);
  // The two surrogate halves 0xD83D and 0xDE00 are drawn independently, so true pairs, reversed
  // pairs and lone halves all occur. 0x7F and 0x80, and 0x7FF and 0x800, lie on either side of the
  // points where UTF-8 needs one more byte.
  const char16_t units[] = {u'a',   u'Z',   u' ',   u'\\',  u'|', u'\r', u'\n', 0x00E9, 0x0645,
                            0x4E2D, 0xD83D, 0xDE00, 0xFFFD, 0x7F, 0x80,  0x7FF, 0x800};
  std::vector<std::u16string> texts;
  for (int k = 0; k < 20000; ++k) {
    std::u16string t;
    const int n = int(rng() % 40);
    for (int i = 0; i < n; ++i) t.push_back(units[rng() % std::size(units)]);
    texts.push_back(t);
  }
  for (int n = 1; n <= 70; ++n)
    for (int at = 0; at < n; ++at)
      for (char16_t u : {u'|', u'\r', u'\n', char16_t(0x7F), char16_t(0x80), char16_t(0xE9), char16_t(0xD83D)}) {
        std::u16string t(size_t(n), u'x');
        t[size_t(at)] = u;
        texts.push_back(t);
      }
  for (size_t k = 0; k < texts.size(); ++k) {
    const QString msg = QString::fromStdU16String(texts[k]);
    QByteArray line;
    AppendLogLine(line, 45000.5, msg, 3);
    // These three units alone call for escaping; a backslash does not, so texts with backslashes
    // stay in the plain branch and are compared byte for byte.
    const bool special = msg.contains(u'|') || msg.contains(u'\r') || msg.contains(u'\n');
    if (!special) {
      // What a UTF-8 encoder makes of it once each lone surrogate is U+FFFD.
      QString fixed;
      // A high half followed by a low one is copied as a pair, and the inner ++i steps over the
      // low half so that it is not taken for a lone one. For D83D D83D DE00 the first unit becomes
      // U+FFFD and the other two are kept.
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
  // German writes a decimal comma, so any use of the default locale in the format or the parse
  // would show up here.
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_EQ(FormatLogLine(43891.5, u"m", 2), U("43891.500000000000|m|2"));
  TLogLine l;
  EXPECT_EQ(ParseLogLine(u"43891.500000000000|m|2", l), TLogLineResult::Record);
  EXPECT_EQ(l.FDateTime, 43891.5);
  // The default locale is shared by the whole process, so it must be put back for later tests. The
  // checks above are EXPECT and not ASSERT, which would return before this line.
  QLocale::setDefault(old);
}

// Reading a large file in pieces side by side sees what one thread sees.
TEST(LogText, ParallelReadSeesWhatASerialReadSees) {
  using TFlat = std::tuple<bool, int, double, int, QString>;
  // Joins the pieces into one list in file order, because where the file was cut may depend on the
  // thread count; just the lines, their order and their results have to agree.
  auto flat = [](const std::deque<TLogPiece>& pieces) {
    std::vector<TFlat> out;
    for (const auto& p : pieces)
      for (const auto& l : p.FLines)
        out.emplace_back(l.FEmpty, int(l.FResult), l.FDateTime, int(l.FCategory), l.FMessage.toString());
    return out;
  };
  // Mixes the three line ends with plain, escaped, empty and malformed lines, and one with a
  // byte-order mark. That literal is split in two because a hex escape takes in every hex digit
  // after it: joined, \xBF would swallow the 45002.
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
  // Fills at least 6 MiB. The i / 3 term shifts the order at every third line, so the kinds run 0,
  // 7, 6, 6, 5, 4, 4 and not in a plain cycle of eight.
  for (int i = 0; utf8.size() < (qsizetype(6) << 20); ++i) utf8 += kinds[(i * 7 + i / 3) % 8];
  QByteArray cp1252 = utf8;
  // 0xE9 followed by 0xE9 is not valid UTF-8, while all the bytes before it are. The file thus
  // shows that it is not UTF-8 only in its last line, and the earlier pieces must still be decoded
  // as the one-thread read decodes them.
  cp1252 += "45004|\xE9\xE9|1\r\n";
  for (const QByteArray& b : {utf8, cp1252}) {
    const auto serial = flat(ParseLogFile(b, 1));
    for (unsigned threads : {2u, 5u, 16u}) EXPECT_TRUE(flat(ParseLogFile(b, threads)) == serial) << threads;
  }
}

// CR LF counts as one line end, and a lone CR or a lone LF as one each. An end closes its line and
// opens no further one: "a\r" is one line, but "a\n\r" is two, the second empty.
TEST(LogText, SplitLines) {
  struct {
    const char* text;
    const char* lines;  // joined by "/"
    // Needed beside the joined text, which is empty both for no line at all and for one empty
    // line, as with "\r".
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

}  // namespace
