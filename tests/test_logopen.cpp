// A log read from any file, with no window, capture or keeper: the plug-in's own log in each of
// its encodings, the window's CSV and JSON Lines exports giving the same rows back, and each kind of
// file that is no log (a table of what the notice says).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <functional>

#include "TestHome.h"
#include "TrelLogExport.h"
#include "TrelLogFileFormat.h"
#include "TrelLogImport.h"
#include "TrelLogReader.h"
#include "TrelLogTexts.h"
#include "TrelMsgNotificationList.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
// Makes the folder on the first call; later calls find it there, which mkpath accepts. The tests
// share it, so a file name used twice means the same file.
QString Dir() {
  const QString d = TestHome() + QStringLiteral("/open");
  QDir().mkpath(d);
  return d;
}
// Removes what an earlier run or call left at the path, then writes the bytes untouched: no text
// mode, so CR LF, byte-order marks and NULs arrive as given. The file is closed when f goes out of
// scope, before a caller opens the path. The open is checked with EXPECT_TRUE because an ASSERT
// cannot stand in a function that returns a value.
QString Write(const char* strName, const QByteArray& Bytes) {
  const QString path = Dir() + u'/' + QString::fromLatin1(strName);
  QFile::remove(path);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Bytes);
  return path;
}

// One row as it must come back, whichever form it was written in. Fill() and LogBytes() both draw
// on these, so the expected rows and the log's bytes cannot drift apart.
struct TRecord {
  double FTime;
  TTrelIDENotification FCategory;
  QString FMessage;
};
// Messages that test each form: a comma, double quotes, a "|" (escaped in the log), a line feed,
// a stored CR LF, non-ASCII text, a category outside the twelve, a time before 1899.
std::vector<TRecord> Records() {
  // The steps of 0.00001 day below are 864 ms each, so the times fall on whole milliseconds: .125,
  // .989, 1.853 and so on. An export writes three decimals; a finer step would be lost there and
  // the rows would not compare equal.
  const double t = DateTimeToDays(QDateTime(QDate(2027, 3, 1), QTime(9, 0, 0, 125)));
  // "a\\nb" holds a backslash and an n, beside "first\nsecond" with a real line feed: a reader
  // that undoes escapes carelessly would turn the one into the other.
  return {
      {t, kivIDENotifier, U("IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: Main.pas")},
      {t + 0.00001, kivCompileNotifier, U("say \"hi\" | there")},
      {t + 0.00002, kivEditorNotifier, U("first\nsecond")},
      {t + 0.00003, kivModuleNotifier, U("a\\nb Grüße € 日本")},
      {t + 0.00004, TTrelIDENotification(200), U("")},
      {-1.25, kivWizard, U("before the epoch")},
  };
}
void Fill(TMsgNotificationList& Store) {
  for (const TRecord& r : Records()) Store.Add(r.FTime, r.FMessage, r.FCategory);
}
// AppendLogLine ends each line with CR LF itself, so nothing is put between the records.
QByteArray LogBytes() {
  QByteArray out;
  for (const TRecord& r : Records()) AppendLogLine(out, r.FTime, r.FMessage, uint8_t(r.FCategory));
  return out;
}
// Writes the records with the window's own exporter, so the test covers writer and reader as a
// pair. WriteFile asks for the rows by index through the callback, while the store is still in
// scope, and gives back an empty string when it has no error to tell.
QString Export(const char* strName, TLogExportFormat eFormat) {
  TMsgNotificationList store;
  Fill(store);
  const QString path = Dir() + u'/' + QString::fromLatin1(strName);
  EXPECT_EQ(
      TLogExport::WriteFile(path, eFormat, store.Count(),
                            [&](qsizetype i) {
                              const TRecordIndex r{int32_t(i)};
                              return TLogExportRow{store.DateTime(r), store.NotificationType(r), store.Message(r)};
                            }),
      QString());
  return path;
}

// A store's rows as the list shows them: the date cell, the category and the message.
QStringList Rows(const TMsgNotificationList& Store) {
  // The times are compared as texts, to the millisecond, and not as doubles: a time that went
  // through an export's three decimals may differ from the first one in its last bits.
  QStringList out;
  for (qsizetype i = 0; i < Store.Count(); ++i) {
    const TRecordIndex r{int32_t(i)};
    out << TLogExport::IsoTimeStamp(Store.DateTime(r)) + u' ' + TLogTexts::FormatDateTime(Store.DateTime(r)) + u' ' +
               QString::number(int(Store.NotificationType(r))) + u' ' + Store.Message(r).toString();
  }
  return out;
}
}  // namespace

TEST(LogOpen, ALogItsCsvAndItsJsonLinesOpenWithTheSameRows) {
  TMsgNotificationList written;
  Fill(written);
  const QByteArray log = LogBytes();
  // These encoders write no byte-order mark unless asked to, so the cases below put FF FE or FE FF
  // before the text by hand.
  QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
  const QString text = QString::fromUtf8(log);
  struct TCase {
    const char* FName;
    QString FPath;
    TLogFileForm FForm;
  } cases[] = {
      {"the plug-in's log", Write("plain.log", log), TLogFileForm::Log},
      {"with a UTF-8 byte-order mark", Write("bom8.log", "\xEF\xBB\xBF" + log), TLogFileForm::Log},
      {"in UTF-16 LE", Write("le.log", "\xFF\xFE" + QByteArray(le(text))), TLogFileForm::Log},
      {"in UTF-16 BE", Write("be.log", "\xFE\xFF" + QByteArray(be(text))), TLogFileForm::Log},
      {"a CSV export", Export("rows.csv", TLogExportFormat::Csv), TLogFileForm::Csv},
      {"a JSON Lines export", Export("rows.jsonl", TLogExportFormat::JsonLines), TLogFileForm::JsonLines},
  };
  // The files were all written while the table was built. An empty notice on an opened file means
  // that no line was left out; the rows then show that none was changed or moved.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FName);
    TMsgNotificationList store;
    const TLogOpened opened = OpenLogFile(c.FPath, store);
    EXPECT_TRUE(opened.FOpened) << opened.FNotice.toStdString();
    EXPECT_EQ(opened.FForm, c.FForm);
    EXPECT_EQ(opened.FNotice.toStdString(), "");
    EXPECT_EQ(Rows(store), Rows(written));
  }
}

TEST(LogOpen, LegacyLinesAndADurationColumnRead) {
  // A line that is not UTF-8 reads in the legacy code page, as the live load reads it.
  TMsgNotificationList store;
  // The literal is cut in two after \xDF because a hex escape takes in each hex digit that
  // follows: with the "e" joined on, it would be read as \xDFE, too large for a char.
  const QString legacy = Write("legacy.log",
                               "46447.375000000000|Gr\xFC\xDF"
                               "e|2\r\n");
  EXPECT_TRUE(OpenLogFile(legacy, store).FOpened);
  EXPECT_EQ(store.Message(TRecordIndex(0)).toString(), U("Grüße"));
  // The Duration column of an export is read past: the pairs give it again.
  const QString csv = Write("durations.csv",
                            "time,category,message,duration\r\n"
                            "2027-03-01T09:00:00.000,Compile Notifications,begin,\r\n"
                            "2027-03-01T09:00:02.350,Compile Notifications,end,2.350\r\n");
  const QString jsonl = Write("durations.jsonl",
                              "{\"time\": \"2027-03-01T09:00:00.000\", \"category\": \"Compile Notifications\", "
                              "\"message\": \"begin\"}\n"
                              "{\"time\": \"2027-03-01T09:00:02.350\", \"category\": \"Compile Notifications\", "
                              "\"message\": \"end\", \"duration\": 2.35}\n");
  for (const QString& path : {csv, jsonl}) {
    TMsgNotificationList s;
    const TLogOpened opened = OpenLogFile(path, s);
    EXPECT_TRUE(opened.FOpened) << opened.FNotice.toStdString();
    // Stops here if a row is missing, since the checks below read record 1.
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(TLogExport::IsoTimeStamp(s.DateTime(TRecordIndex(1))), U("2027-03-01T09:00:02.350"));
    EXPECT_EQ(s.NotificationType(TRecordIndex(1)), kivCompileNotifier);
    EXPECT_EQ(s.Message(TRecordIndex(1)).toString(), U("end"));
  }
}

TEST(LogOpen, LinesThatDoNotReadAreLeftOutAndCounted) {
  struct TCase {
    const char* FName;
    const char* FFile;
    QByteArray FBytes;
    qsizetype FRecords;
    const char* FNotice;
  } cases[] = {
      {"log: fields, a number, a date", "bad.log",
       "46447.375000000000|one|2\r\n\r\nnot a record\r\n46447.375000000000|two|2\r\nx|three|2\r\n"
       "99999999.000000000000|far|2\r\n46447.375000000000|a|b|c\r\n",
       2, "4 lines left out, the first at bad.log:3"},
      {"CSV: a time, a category, a quote", "bad.csv",
       "time,category,message\r\n2027-03-01T09:00:00.000,Wizard Notifications,ok\r\n2027-03-01 09:00,Wizard "
       "Notifications,no\r\n"
       "2027-03-01T09:00:00.000,Nobody,no\r\n2027-03-01T09:00:00.000,Wizard "
       "Notifications,\"open\r\n2027-03-01T09:00:01.000,Wizard Notifications,"
       "\"multi\nline\"\r\n",
       2, "3 lines left out, the first at bad.csv:3"},
      {"JSON Lines: a key, not JSON", "bad.jsonl",
       "{\"time\": \"2027-03-01T09:00:00.000\", \"category\": \"Wizard Notifications\", \"message\": "
       "\"ok\"}\n{\"time\": 1}\n"
       "not json\n",
       1, "2 lines left out, the first at bad.jsonl:2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FName);
    TMsgNotificationList store;
    const TLogOpened opened = OpenLogFile(Write(c.FFile, c.FBytes), store);
    // Lines left out do not keep a file from opening; the notice alone tells of them.
    EXPECT_TRUE(opened.FOpened);
    EXPECT_EQ(store.Count(), c.FRecords);
    EXPECT_EQ(opened.FNotice.toStdString(), c.FNotice);
  }
}

// In notes.txt the empty first line is passed over and "Dear diary," decides, though a good record
// follows it. The byte arrays with a NUL are given their length (26 + 26 = 52 for nul.log), as a
// plain literal would end at the NUL. The UTF-32 file begins with the same FF FE as UTF-16 LE, so
// the two zero bytes after it must be looked at too.
TEST(LogOpen, AFileThatIsNoLogOpensNothingAndSaysWhy) {
  const QString fifo = Dir() + QStringLiteral("/fifo.log");
  // mkfifo fails on a name that is taken, and so does QFile::link below, so what an earlier run
  // left goes first. Opening a FIFO for reading waits for a writer: a reader that did not look at
  // the file's kind beforehand would hang here.
  QFile::remove(fifo);
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString link = Dir() + QStringLiteral("/link.log");
  QFile::remove(link);
  // The target is a good log, so the link itself is the one reason left to refuse it.
  ASSERT_TRUE(QFile::link(Write("target.log", LogBytes()), link));
  QDir().mkpath(Dir() + QStringLiteral("/folder.log"));
  struct TCase {
    const char* FName;
    QString FPath;
    const char* FNotice;
  } cases[] = {
      {"no file", Dir() + QStringLiteral("/none.log"), "\"none.log\" is not opened: there is no such file"},
      {"a FIFO", fifo, "\"fifo.log\" is not opened: it is a named pipe (FIFO), not a regular file"},
      {"a symbolic link", link, "\"link.log\" is not opened: it is a symbolic link, not a regular file"},
      {"a directory", Dir() + QStringLiteral("/folder.log"),
       "\"folder.log\" is not opened: it is a directory, not a regular file"},
      {"empty", Write("empty.log", ""), "\"empty.log\" is not opened: it is no log: it holds no line"},
      {"empty lines only", Write("blank.log", "\r\n\n\r"),
       "\"blank.log\" is not opened: it is no log: it holds no line"},
      {"text of another kind", Write("notes.txt", "\r\nDear diary,\r\n46447.375000000000|one|2\r\n"),
       "\"notes.txt\" is not opened: it is no log: its first line reads as a record of none of the forms a log is "
       "read in (the plug-in's log, the window's CSV or JSON Lines export)"},
      {"a NUL byte", Write("nul.log", QByteArray("46447.375000000000|one|2\r\n46447.375000000000|t\0o|2\r\n", 52)),
       "\"nul.log\" is not opened: it is no log: it holds a NUL byte"},
      {"a NUL byte in an export", Write("nul.csv", QByteArray("time,category,message\r\n\0\r\n", 26)),
       "\"nul.csv\" is not opened: it is no log: it holds a NUL byte"},
      {"UTF-32",
       Write("wide.log", QByteArray("\xFF\xFE\0\0"
                                    "4\0\0\0",
                                    8)),
       "\"wide.log\" is not opened: it is in UTF-32, which is not read"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FName);
    TMsgNotificationList store;
    const TLogOpened opened = OpenLogFile(c.FPath, store);
    EXPECT_FALSE(opened.FOpened);
    // Nothing of a refused file may stay in the store, not even the good record that nul.log has
    // before its NUL.
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(opened.FNotice.toStdString(), c.FNotice);
  }
}

TEST(LogOpen, AFileTooLargeForTheMemoryAvailableIsRefusedBeforeItIsRead) {
  const TRestore<int64_t (*)()> memory(TLogOpen::AvailableMemory, [] { return int64_t(100); });
  TMsgNotificationList store;
  const TLogOpened opened = OpenLogFile(Write("large.log", LogBytes()), store);
  EXPECT_FALSE(opened.FOpened);
  EXPECT_EQ(store.Count(), 0);
  EXPECT_TRUE(opened.FNotice.contains(U("its records would need about"))) << opened.FNotice.toStdString();
  // Memory that cannot be told refuses nothing.
  const TRestore<int64_t (*)()> unknown(TLogOpen::AvailableMemory, [] { return int64_t(0); });
  EXPECT_TRUE(OpenLogFile(Write("large.log", LogBytes()), store).FOpened);
}

// Each text that reads must come back as the same text, also before the epoch and for years below
// 1 or of five digits. Those refused differ from the written form in one thing each: a day that
// does not exist, hour 24, no milliseconds, a month of one digit, a zone letter.
TEST(LogOpen, ExportTimesAndCategoriesMapBackExactly) {
  struct TCase {
    const char* FText;
    bool FReads;
  } times[] = {
      {"2027-03-01T09:00:00.125", true},   {"1899-12-29T06:00:00.000", true},  {"0001-01-01T00:00:00.000", true},
      {"-0044-03-15T12:00:00.000", true},  {"12345-01-01T00:00:00.000", true}, {"2027-02-29T00:00:00.000", false},
      {"2027-03-01T24:00:00.000", false},  {"2027-03-01T09:00:00", false},     {"2027-3-01T09:00:00.000", false},
      {"2027-03-01T09:00:00.000Z", false},
  };
  for (const TCase& c : times) {
    SCOPED_TRACE(c.FText);
    const std::optional<double> t = TLogImport::ParseIsoTime(U(c.FText));
    // Compares whether it read with what the row expects, and stops the test on a difference; the
    // way back is tried just for the texts that did read.
    ASSERT_EQ(t.has_value(), c.FReads);
    if (t) {
      EXPECT_EQ(TLogExport::IsoTimeStamp(*t), U(c.FText));
    }
  }
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end. A
  // name that does not parse gives an empty optional, which equals no number, so it fails here as
  // well.
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(TLogImport::ParseCategory(TLogExport::CategoryName(TTrelIDENotification(c))), uint8_t(c)) << c;
  // 256 would become 0 if it were cut down to a byte, and "07" would be a second spelling of 7:
  // both must be refused, not mapped to a category.
  EXPECT_FALSE(TLogImport::ParseCategory(U("256")));
  EXPECT_FALSE(TLogImport::ParseCategory(U("07")));
  EXPECT_FALSE(TLogImport::ParseCategory(U("wizard")));
}
