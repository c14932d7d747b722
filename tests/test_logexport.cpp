// Export of the visible rows (CSV and JSON Lines, exact texts, all or nothing) and the clipboard
// text of selected rows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "TrelLogExport.h"
#include "TrelLogTexts.h"

namespace {
// A time on one fixed day, as the day count the log stores. The expected texts below spell that
// day out, so changing the date here means changing them too.
double At(int h, int m, int s, int ms) { return DateTimeToDays(QDateTime(QDate(2026, 12, 21), QTime(h, m, s, ms))); }

// Gives one record alone: the append functions add to the end of a buffer and write no header,
// which is WriteFile's part.
QByteArray Csv(const TLogExportRow& r) {
  QByteArray out;
  TLogExport::AppendCsvRecord(out, r);
  return out;
}
QByteArray Json(const TLogExportRow& r) {
  QByteArray out;
  TLogExport::AppendJsonLine(out, r);
  return out;
}

// Returns a marker instead of nothing when the file cannot be opened. Otherwise a missing file
// would pass for an empty one in the test that expects an export with no bytes.
QByteArray ReadAll(const QString& strFileName) {
  QFile f(strFileName);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// One message and its form in both formats. FCsvField has quotes around it only where CSV needs
// them, FJsonValue always. FMessage owns its text, which the export row only refers to.
struct TQuotingCase {
  const char* FName;
  QString FMessage;
  const char* FCsvField;   // the message field of the CSV record
  const char* FJsonValue;  // the message value of the JSON line
};
}  // namespace

TEST(LogExport, MessagesAreQuotedAsEachFormatRequires) {
  // In CSV a comma, a double quote, a line feed or a lone CR puts the field in quotes, and a quote
  // inside is doubled: say "hi" becomes "say ""hi""". A tab or another control character is
  // written as it is. JSON escapes quotes, backslashes and control characters. A backslash
  // followed by the letter n is two ordinary characters, so CSV leaves it alone and JSON doubles
  // the backslash, which keeps it apart from a real line feed.
  const TQuotingCase cases[] = {
      {"plain", QStringLiteral("IOTAIDENotifier.FileNotification"), "IOTAIDENotifier.FileNotification",
       "\"IOTAIDENotifier.FileNotification\""},
      {"empty", QString(), "", "\"\""},
      {"comma", QStringLiteral("a, b"), "\"a, b\"", "\"a, b\""},
      {"double quotes", QStringLiteral("say \"hi\""), "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
      {"only a quote", QStringLiteral("\""), "\"\"\"\"", "\"\\\"\""},
      {"tab", QStringLiteral("a\tb"), "a\tb", "\"a\\tb\""},
      {"line feed", QStringLiteral("a\nb"), "\"a\nb\"", "\"a\\nb\""},
      {"lone CR", QStringLiteral("a\rb"), "\"a\rb\"", "\"a\\rb\""},
      {"stored CR LF as backslash n", QStringLiteral("a\\nb"), "a\\nb", "\"a\\\\nb\""},
      {"control character", QString(QChar(0x01)), "\x01", "\"\\u0001\""},
      {"non-ASCII", QStringLiteral("Grüße € 日本 😀"), "Grüße € 日本 😀", "\"Grüße € 日本 😀\""},
      {"lone surrogate kept as an escape", QString(QChar(0xD800)) + QLatin1Char('x'), "?x", "\"\\ud800x\""},
      {"everything at once", QStringLiteral("Name: \"Ünit, 1\"\tline\nnext"), "\"Name: \"\"Ünit, 1\"\"\tline\nnext\"",
       "\"Name: \\\"Ünit, 1\\\"\\tline\\nnext\""},
  };
  // Hour, minute, second and millisecond are all short of their full width, so each has to be
  // padded with zeros: 09:05:07.042.
  const double t = At(9, 5, 7, 42);
  for (const TQuotingCase& c : cases) {
    SCOPED_TRACE(c.FName);
    const TLogExportRow row{t, kivEditorNotifier, c.FMessage};
    // The case is picked by the start of its name, so renaming it in the table sends it to the
    // exact comparison below. Here only the time and category are compared, and the message field
    // is left open.
    if (QByteArray(c.FName).startsWith("lone surrogate")) {
      // CSV has no way to hold half a character: UTF-8 gets the replacement, not a byte error.
      EXPECT_TRUE(Csv(row).startsWith("2026-12-21T09:05:07.042,Editor Notifications,"));
    } else {
      EXPECT_EQ(Csv(row), QByteArray("2026-12-21T09:05:07.042,Editor Notifications,") + c.FCsvField + "\r\n");
    }
    // A JSON line ends in LF alone, a CSV record in CR LF.
    EXPECT_EQ(Json(row), QByteArray("{\"time\": \"2026-12-21T09:05:07.042\", \"category\": \"Editor Notifications\", "
                                    "\"message\": ") +
                             c.FJsonValue + "}\n");
  }
}

TEST(LogExport, TimeStampsAndCategoryNames) {
  EXPECT_EQ(TLogExport::IsoTimeStamp(At(0, 0, 0, 0)), QStringLiteral("2026-12-21T00:00:00.000"));
  EXPECT_EQ(TLogExport::IsoTimeStamp(At(23, 59, 59, 999)), QStringLiteral("2026-12-21T23:59:59.999"));
  EXPECT_EQ(TLogExport::IsoTimeStamp(At(13, 4, 5, 7)), QStringLiteral("2026-12-21T13:04:05.007"));
  EXPECT_EQ(TLogExport::CategoryName(kivWizard), QStringLiteral("Wizard Notifications"));
  EXPECT_EQ(TLogExport::CategoryName(kivProjectNotifier), QStringLiteral("Project Notifications"));
  // A log file may carry a category number the window does not know.
  EXPECT_EQ(TLogExport::CategoryName(TTrelIDENotification(40)), QStringLiteral("40"));
  // A format's name must be in lower case, as "CSV" gives none. A file's extension is taken in
  // either case, so "run.JSONL" is still JSON Lines.
  EXPECT_EQ(TLogExport::FormatFromName(u"csv"), TLogExportFormat::Csv);
  EXPECT_EQ(TLogExport::FormatFromName(u"jsonl"), TLogExportFormat::JsonLines);
  EXPECT_FALSE(TLogExport::FormatFromName(u"CSV").has_value());
  EXPECT_EQ(TLogExport::FormatFromFileName(QStringLiteral("/x/run.JSONL")), TLogExportFormat::JsonLines);
  EXPECT_EQ(TLogExport::FormatFromFileName(QStringLiteral("/x/run.csv")), TLogExportFormat::Csv);
}

namespace {
// The strings are static along with the rows because a row only refers to its message; with local
// strings the rows would point at freed text after the first call. The second message has quotes,
// a comma, a tab, a line feed and a non-ASCII letter at once.
const std::vector<TLogExportRow>& SampleRows() {
  static const QString m0 = QStringLiteral("IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened");
  static const QString m1 = QStringLiteral("Build \"Debug\", 2 errors\tsee\nbelow: Ü");
  static const std::vector<TLogExportRow> rows = {
      {At(8, 0, 0, 1), kivIDENotifier, m0},
      {At(8, 0, 1, 250), kivCompileNotifier, m1},
  };
  return rows;
}
// Has the shape WriteFile and CopyText ask for: a row for an index from 0 to the count less one.
// There are two sample rows, so callers must not give a count above 2.
auto SampleAt = [](qsizetype i) { return SampleRows()[size_t(i)]; };
}  // namespace

TEST(LogExport, FilesHoldExactlyTheRows) {
  QTemporaryDir dir;
  const QString csv = dir.filePath(QStringLiteral("rows.csv"));
  const QString jsonl = dir.filePath(QStringLiteral("rows.jsonl"));
  // An empty string means success; a failure comes back as the text to show.
  EXPECT_EQ(TLogExport::WriteFile(csv, TLogExportFormat::Csv, 2, SampleAt), QString());
  EXPECT_EQ(TLogExport::WriteFile(jsonl, TLogExportFormat::JsonLines, 2, SampleAt), QString());
  EXPECT_EQ(ReadAll(csv), QByteArray("time,category,message\r\n"
                                     "2026-12-21T08:00:00.001,IDE Notifications,"
                                     "IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened\r\n"
                                     "2026-12-21T08:00:01.250,Compile Notifications,"
                                     "\"Build \"\"Debug\"\", 2 errors\tsee\nbelow: \xC3\x9C\"\r\n"));
  EXPECT_EQ(ReadAll(jsonl),
            QByteArray("{\"time\": \"2026-12-21T08:00:00.001\", \"category\": \"IDE Notifications\", \"message\": "
                       "\"IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened\"}\n"
                       "{\"time\": \"2026-12-21T08:00:01.250\", \"category\": \"Compile Notifications\", \"message\": "
                       "\"Build \\\"Debug\\\", 2 errors\\tsee\\nbelow: \xC3\x9C\"}\n"));
  // No rows: a CSV file with its header only, an empty JSON Lines file.
  EXPECT_EQ(TLogExport::WriteFile(csv, TLogExportFormat::Csv, 0, SampleAt), QString());
  // The same file held two records before. Only the header is left, so a new export replaces the
  // old contents and neither appends to them nor leaves a tail behind.
  EXPECT_EQ(ReadAll(csv), QByteArray("time,category,message\r\n"));
  EXPECT_EQ(TLogExport::WriteFile(jsonl, TLogExportFormat::JsonLines, 0, SampleAt), QString());
  EXPECT_EQ(ReadAll(jsonl), QByteArray());
}

TEST(LogExport, AFailedWriteSaysSoAndLeavesNoFile) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("no/such/folder/rows.csv"));
  const QString err = TLogExport::WriteFile(missing, TLogExportFormat::Csv, 2, SampleAt);
  // The reason after the colon comes from the system and can differ between machines, so only the
  // fixed part and the path are compared.
  EXPECT_TRUE(err.startsWith(QStringLiteral("Cannot export to ") + missing + QStringLiteral(": ")))
      << err.toStdString();
  EXPECT_FALSE(QFile::exists(missing));
  // A folder in the file's place: it stays a folder, and nothing is left beside it.
  const QString folder = dir.filePath(QStringLiteral("taken"));
  ASSERT_TRUE(QDir().mkdir(folder));
  EXPECT_FALSE(TLogExport::WriteFile(folder, TLogExportFormat::JsonLines, 2, SampleAt).isEmpty());
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // The folder is the one entry listed: the refused write put no partial file beside it, and the
  // first write did not create the missing folders of its path.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("taken")});
  // With no name there is no path to put into the message, so this case has a text of its own.
  EXPECT_EQ(TLogExport::WriteFile(QString(), TLogExportFormat::Csv, 2, SampleAt),
            QStringLiteral("Cannot export: no file name given"));
}

// Only a regular file (or a new name) is written over: a FIFO, a device, a directory or a link in
// the file's place is refused with a message and left as it was (the link's target too).
TEST(LogExport, OnlyARegularFileOrANewNameIsWrittenOver) {
  QTemporaryDir dir;
  // Stands for a file outside the export that the symbolic link will point to. Its contents are
  // checked again after all the cases.
  const QString target = dir.filePath(QStringLiteral("target.txt"));
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the user's own\n");
  }
  struct {
    const char* FName;
    // Puts the thing in the export's place before the write. A false result skips the case, which
    // covers a file that cannot be made as well: close fails on the -1 of a failed open.
    std::function<bool(const QByteArray&)> FMake;  // false: not possible here
    const char* FWhy;                              // empty: written
  } const cases[] = {
      {"a regular file",
       [](const QByteArray& p) { return ::close(::open(p.constData(), O_CREAT | O_WRONLY, 0600)) == 0; }, ""},
      {"a new name", [](const QByteArray&) { return true; }, ""},
      {"a FIFO", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0600) == 0; },
       "it is a named pipe (FIFO), not a regular file; only a regular file is written over"},
      {"a directory", [](const QByteArray& p) { return ::mkdir(p.constData(), 0700) == 0; },
       "it is a directory, not a regular file; only a regular file is written over"},
      {"a link to the user's file",
       [&](const QByteArray& p) { return ::symlink(QFile::encodeName(target).constData(), p.constData()) == 0; },
       "it is a symbolic link, not a regular file; only a regular file is written over"},
      {"a device (made by root)",
       [](const QByteArray& p) {
         // Making a device needs root, so for other users the first half is false, mknod is never
         // called and the case is skipped.
         return ::geteuid() == 0 && ::mknod(p.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
       },
       "it is a device, not a regular file; only a regular file is written over"},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    // The number goes up even for a skipped case, so no case finds what an earlier one left
    // behind.
    const QString path = dir.filePath(QStringLiteral("export%1.csv").arg(i++));
    if (!c.FMake(QFile::encodeName(path))) continue;
    // Zeroed because lstat fails for the new name, where nothing exists yet. That case ends before
    // the two are compared. lstat looks at a link itself, where stat would follow it to the
    // target.
    struct stat before {};
    ::lstat(QFile::encodeName(path).constData(), &before);
    const QString err = TLogExport::WriteFile(path, TLogExportFormat::Csv, 2, SampleAt);
    // An empty reason marks the cases that must be written; all others must be refused with
    // exactly this text.
    if (!*c.FWhy) {
      EXPECT_EQ(err, QString());
      EXPECT_TRUE(ReadAll(path).startsWith("time,category,message\r\n"));
      continue;
    }
    EXPECT_EQ(err, QStringLiteral("Cannot export to %1: %2").arg(path, QString::fromLatin1(c.FWhy)));
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
    // The same inode and the same type show that the entry was not removed and made again, nor
    // replaced by a regular file renamed over it.
    EXPECT_TRUE(after.st_ino == before.st_ino && (after.st_mode & S_IFMT) == (before.st_mode & S_IFMT))
        << "left as it was";
  }
  // A write that followed the link would have changed this file while the link itself still looked
  // untouched, so the check inside the loop is not enough.
  EXPECT_EQ(ReadAll(target), QByteArray("the user's own\n"));
}

TEST(LogExport, CopyTextIsOneLineARowInRowOrder) {
  const QString d0 = TLogTexts::FormatDateTime(SampleRows()[0].FDateTime);
  const QString d1 = TLogTexts::FormatDateTime(SampleRows()[1].FDateTime);
  const QString m0 = SampleRows()[0].FMessage.toString(), m1 = SampleRows()[1].FMessage.toString();
  // Date, tab and message, with a line feed between rows and none after the last. The message goes
  // in raw: the tab and line feed inside the second one are neither quoted nor escaped, unlike in
  // the exported files.
  EXPECT_EQ(TLogExport::CopyText(2, SampleAt, false), d0 + u'\t' + m0 + u'\n' + d1 + u'\t' + m1);
  // The flag leaves out the dates and the tab, and gives the messages alone.
  EXPECT_EQ(TLogExport::CopyText(2, SampleAt, true), m0 + u'\n' + m1);
  EXPECT_EQ(TLogExport::CopyText(1, SampleAt, false), d0 + u'\t' + m0);
  EXPECT_EQ(TLogExport::CopyText(0, SampleAt, false), QString());
}

TEST(LogExport, CopyTextDatesAsTheListShowsThemAcrossDays) {
  // Days apart, the last millisecond of a day, a stamp that rounds up into the next day.
  const double stamps[] = {At(23, 59, 59, 999), At(0, 0, 0, 0) + 1, At(12, 0, 0, 0) + 400,
                           DateTimeToDays(QDateTime(QDate(2026, 12, 22), QTime(0, 0))) - 1e-10};
  std::vector<TLogExportRow> rows;
  for (double t : stamps) rows.push_back({t, kivWizard, u"m"});
  QStringList want;
  // Each expected line is formatted on its own, so the copied text must agree with the list's
  // format for every single stamp, whatever came before it.
  for (double t : stamps) want << TLogTexts::FormatDateTime(t) + QStringLiteral("\tm");
  EXPECT_EQ(TLogExport::CopyText(
                qsizetype(rows.size()), [&](qsizetype i) { return rows[size_t(i)]; }, false),
            want.join(u'\n'));
}
