// The log file's encodings: byte-order marks, and UTF-8 or the legacy code page line by line.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "TrelLogCodecs.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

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

}  // namespace
