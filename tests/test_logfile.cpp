// The log file's lines, encodings and retention, the window's settings, and what happens when
// either file cannot be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QWheelEvent>
#include <functional>

#include "TestLogFile.h"
#include "TestPersist.h"
#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogColumns.h"
#include "TrelLogFileKeeper.h"
#include "TrelMsgNotificationList.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
// The code units of a UTF-16 literal, without its terminating NUL, as little-endian bytes.
template <size_t N>
QByteArray Utf16Le(const char16_t (&s)[N]) {
  QByteArray b;
  // N counts the terminating NUL, so the loop stops one unit early. The low byte goes first:
  // U+00E9 becomes E9 00.
  for (size_t i = 0; i + 1 < N; ++i) b.append(char(s[i] & 0xFF)).append(char(s[i] >> 8));
  return b;
}

// ---------------------------------------------------------------------------------------------
// The window's log file and settings
// ---------------------------------------------------------------------------------------------

TEST_F(Persist, FileNamedAfterTheModuleAndAnEmptyStoreWritesAnEmptyFile) {
  Open();
  EXPECT_EQ(Form()->LogFileName(), DataFolder() + U("/test_logfile.log"));
  EXPECT_TRUE(QFileInfo(DataFolder()).isDir());
  Close();
  EXPECT_EQ(ReadFile(LogFile()), QByteArray()) << "an empty store writes an empty file";
  Open();
  EXPECT_EQ(Form()->Rows().Visible().RowCount(), 0);
}

// A record is kept while its age is no more than the period, measured as elapsed time and not in
// calendar days: with 7 days, an age of exactly 7.0 stays, one second more goes, and 8 - 3/24 =
// 7.875 goes too. With 0 days only the present moment and later stamps stay.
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
    // Closing the window in the previous round wrote a log and settings, so each case starts over,
    // and the period is set only after this reset.
    ResetPluginFiles();
    SetRetention(c.days);
    WriteFile(LogFile(), (FormatLogLine(dtFixedNow - c.age, u"m", 0) + U("\r\n")).toUtf8());
    Open();
    EXPECT_EQ(Form()->Rows().MessageList().Count(), c.loaded ? 1 : 0) << c.days << " days, age " << c.age;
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
  EXPECT_EQ(Form()->Rows().Visible().RowCount(), 4) << "hidden and out-of-range categories get no row";
  EXPECT_EQ(Form()->LogView()->selectionModel()->currentIndex().row(), 3);
  ASSERT_EQ(GWarnings.size(), 1) << GWarnings.join(U("\n")).toStdString();
  EXPECT_TRUE(GWarnings[0].contains(U("2 malformed line(s)")));
  EXPECT_EQ(ReadFile(LogFile() + U(".bad")), QByteArray("44000.2|one sep\r\n44000.2|a|b|0\r\n"))
      << "the malformed lines, as they were";
  Close();
  EXPECT_EQ(ReadFile(LogFile()),
            QByteArray("44000.125000000000|first|0\r\n44000.250000000000||2\r\n44000.375000000000|hidden|3\r\n"
                       "44000.500000000000|a\\pb|0|\\\r\n44000.437500000000|odd|12\r\n44000.625000000000|last|0\r\n"));
}

TEST_F(Persist, MessagesSurviveARestart) {
  Open();
  // Capture is off by default and this call toggles it; without it the notifications below would
  // not be recorded.
  Form()->actCaptureExecute(nullptr);
  const QStringList msgs = {U("a|b"),      U("lone\rCR"), U("lone\nLF"), U("two\r\nparts"),
                            U("C:\\x\\n"), U("Ünï ✓ 😀"),  U("")};
  for (const QString& m : msgs) TfrmDockableIDENotifications::AddNotification(kivEditorNotifier, m);
  // The comparison after the restart uses the stored texts, not msgs, because recording turns a CR
  // LF pair into a backslash and an n. Lone CR and LF are stored as they are, though each would
  // end a line in the file, so they must be escaped on saving and restored on loading.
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
  EXPECT_EQ(Form()->Rows().MessageList().DateTime(TRecordIndex(0)), dtFixedNow);
  QLocale::setDefault(old);
}

TEST_F(Persist, EncodingsOfOtherWriters) {
  // The literal with the UTF-8 mark is in two parts because the digits of 44000 are hexadecimal
  // too and would otherwise be read into the escape \xBF.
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
    // Whatever the encoding read, the file is written back in one form. In the ANSI case the
    // single byte 80 is the euro sign and becomes three bytes.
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
  // EXPECT_TRUE on the comparison keeps a failure from printing both files, each of 30000 lines.
  EXPECT_TRUE(ReadFile(LogFile()) == saved);
  Open();
  // The list is not cleared in between, so a count still at 1 means that the second load added
  // nothing.
  EXPECT_EQ(GWarnings.size(), 1) << "a file written as UTF-8 is read without a word";
}

// A retention below 0 is not taken as 0, which would drop every earlier record.
TEST_F(Persist, NegativeRetentionKeepsTheHistory) {
  SetRetention(-5);
  QByteArray file;
  // The ages show which period is in force: 6.5 days is kept and 7.5 is dropped, which fits the
  // default of 7 and neither 0 nor an unlimited period.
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
  // Four lines are malformed: one with a single separator, one whose category is no number, one
  // with too many fields and a byte that is not UTF-8, and a last one without a line end. The
  // blank line does not count.
  const QByteArray file = QByteArray("44000.125|first|0\r\n") + "one separator|x\r\n" + "\r\n" +
                          "44000.25|second|1\r\n" + "44000.3|bad category|x\r\n" + "caf\xE9|a|b|c\r\n" +
                          "44000.375|third|2\r\n" + "truncated";
  WriteFile(LogFile(), file);
  Open();
  EXPECT_EQ(Messages(), QStringList({U("first"), U("second"), U("third")}));
  ASSERT_EQ(GWarnings.size(), 2) << GWarnings.join(U("\n")).toStdString();
  EXPECT_TRUE(GWarnings[1].contains(U("4 malformed line(s); they cannot be added to")) &&
              GWarnings[1].endsWith(U("(it is a directory, not a regular file); they stay in the log as they are")))
      << GWarnings[1].toStdString();
  Form()->actCaptureExecute(nullptr);
  // The new record follows the unfinished last line, so the save has to end that line first or the
  // two would run together.
  TfrmDockableIDENotifications::AddNotification(kivWizard, U("new"));
  Close();
  // Each malformed line keeps its place between the same records, and its bytes too: E9 stays one
  // byte instead of becoming UTF-8. Only the blank line disappears, and "truncated" gains a CR LF.
  EXPECT_EQ(ReadFile(LogFile()),
            QByteArray("44000.125000000000|first|0\r\none separator|x\r\n44000.250000000000|second|1\r\n"
                       "44000.3|bad category|x\r\ncaf\xE9|a|b|c\r\n44000.375000000000|third|2\r\ntruncated\r\n"
                       "44000.500000000000|new|0\r\n"));
}

// Runs the event loop until Done() or 10 s.
bool Until(const std::function<bool()>& Done) {
  QElapsedTimer t;
  t.start();
  // The condition is tested before events are processed, and once in each pass. It may therefore
  // do work of its own, as the stream below does by adding a line each time.
  while (!Done()) {
    if (t.elapsed() > 10000) return false;
    // Processing events here lets the timers of the background save run. The limit of 10 ms
    // returns control to the condition even when events keep coming.
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The background save writes, while the window lives, the bytes its end writes; after a clear it
// keeps the cleared records until the end; and a steady stream of lines still gets saved.
TEST_F(Persist, BackgroundSaves) {
  // The delays are static and would carry over into later tests, so the destructor puts back 2000
  // and 30000 even when an ASSERT leaves the test early. With a quiet time of 50 ms and a maximum
  // of 60 s, beyond the 10 s that Until waits, the first saves can only come from the quiet time.
  struct TDelays {
    int quiet, max;
    ~TDelays() { TLogFileKeeper::iQuietMs = 2000, TLogFileKeeper::iMaxDelayMs = 30000; }
  } delays{TLogFileKeeper::iQuietMs = 50, TLogFileKeeper::iMaxDelayMs = 60000};
  WriteFile(LogFile(), "44000.25|old|2\r\n");
  Open();
  Form()->actCaptureExecute(nullptr);
  for (const char* m : {"one", "two|bar", "three"}) TfrmDockableIDENotifications::AddNotification(kivWizard, U(m));
  // Four messages are the old record and the three new ones. The window is still open, so the file
  // can only have been written in the background.
  ASSERT_TRUE(Until([&] { return FileMessages(LogFile()).size() == 4; }));
  const QByteArray background = ReadFile(LogFile());
  EXPECT_EQ(FileMessages(LogFile()), QStringList({U("old"), U("one"), U("two|bar"), U("three")}));
  Close();
  EXPECT_TRUE(ReadFile(LogFile()) == background) << "the same bytes as the save at the end";

  // The records cleared stay on disk while the window lives (a clear can be undone); the save at
  // the end writes the store alone.
  Open();  // capture stays on
  Form()->actClearExecute(nullptr);
  TfrmDockableIDENotifications::AddNotification(kivWizard, U("after the clear"));
  // The four cleared records and the new one make five. After Close() only the new one is left, as
  // the store no longer holds the others.
  ASSERT_TRUE(Until([&] { return FileMessages(LogFile()).size() == 5; }));
  EXPECT_EQ(FileMessages(LogFile()), QStringList({U("old"), U("one"), U("two|bar"), U("three"), U("after the clear")}));
  Close();
  EXPECT_EQ(FileMessages(LogFile()), QStringList({U("after the clear")}));

  // Now the roles are reversed: 60 s of quiet cannot be reached within the wait, so a save must
  // come from the maximum delay of 300 ms.
  TLogFileKeeper::iQuietMs = 60000;
  TLogFileKeeper::iMaxDelayMs = 300;
  Open();
  int sent = 0;
  EXPECT_TRUE(Until([&] {
    TfrmDockableIDENotifications::AddNotification(kivWizard, U("stream %1").arg(++sent));
    // The file already holds the line written after the clear, so more than one message means that
    // part of the stream has been saved.
    return FileMessages(LogFile()).size() > 1;
  })) << "a line every 10 ms is never quiet, and is saved even so";
  // A save straight after the first line would also end the wait; the count shows that several
  // lines went by before it.
  EXPECT_GT(sent, 5);
  Close();
  // The extra one is the line left from the part before. Lines added after the background save
  // must be written at the end as well.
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
    // This pointer keeps the recorder alive after the services are restored, so its messages can
    // be compared then.
    TComPtr<TSplashRecorder> splash = MakeInterfaced<TSplashRecorder>();
    {
      // The services are replaced only while the window opens; the inner scope puts the earlier
      // ones back before the checks.
      TRestore<TComPtr<IInterface>> services(IDEServices,
                                             TComPtr<IInterface>(static_cast<IOTASplashScreenServices*>(splash.Get())));
      Open();
    }
    QStringList want = {U("Loading log file: \"test_logfile.log\"")};
    for (const QString& p : c.progress) want << U("Loading log file (%1%): \"test_logfile.log\"").arg(p);
    // The number in the closing message counts lines of the file, the malformed and the empty one
    // included, so it is 250 although fewer records are stored.
    want << U("Log file \"test_logfile.log\" Loaded! (250 records)");
    EXPECT_EQ(splash->FMessages, want) << c.name;
    Close();
  }
  // Without the splash services (after start-up) the load goes on silently.
  Open();
  EXPECT_EQ(Form()->Rows().MessageList().Count(), 248) << "the last file, less its malformed and empty lines";
}

TEST_F(Persist, FailedSaveKeepsTheOldFile) {
  WriteFile(LogFile(), "44000.5|old|0\r\n");
  Open();
  Form()->actCaptureExecute(nullptr);
  for (int i = 0; i < 2000; ++i)
    TfrmDockableIDENotifications::AddNotification(kivWizard, U("a line long enough to pass the limit"));
  // A file size limit makes the write fail even for root, as a full disk would.
  CloseWithFileLimit(4096);
  EXPECT_EQ(ReadFile(LogFile()), QByteArray("44000.5|old|0\r\n"));
  ASSERT_GE(GWarnings.size(), 2);
  const QString save = GWarnings[GWarnings.size() - 2];
  EXPECT_TRUE(save.contains(U("cannot write the log file")) && save.contains(U("(File too large)")))
      << "the system's reason: " << save.toStdString();
  // Nor could the side file take them: said by count.
  EXPECT_TRUE(GWarnings.last().startsWith(U("2000 record(s) of this session could be kept nowhere and are lost: the "
                                            "side file")) &&
              GWarnings.last().endsWith(U("cannot take them either (File too large)")))
      << GWarnings.last().toStdString();
  const QStringList left = QDir(DataFolder()).entryList(QDir::Files);
  EXPECT_EQ(left, QStringList({U("test_logfile.log"), U("test_logfile.log.sessions")})) << "no temporary file is left";
}

TEST_F(Persist, FoldersTakenByFilesAreReportedAndTheFilesKept) {
  // A file cannot be created under a name a folder holds, so the folder goes first. TearDown
  // removes both files again.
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
  EXPECT_FALSE(Form()->Log().Capture());
  EXPECT_EQ(Form()->Rows().MessageFilter(), TTrelIDENotifications::All());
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
  EXPECT_TRUE(Form()->Log().Capture());
  EXPECT_FALSE(Form()->Rows().MessageFilter().Contains(kivModuleNotifier));
  EXPECT_TRUE(Form()->Rows().MessageFilter().Contains(kivProjectNotifier));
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
  EXPECT_FALSE(Form()->Log().Capture());
  EXPECT_EQ(Retention()->value(), 7);
  EXPECT_EQ(Form()->LogView()->horizontalHeader()->sectionSize(0),
            Form()->LogView()->horizontalHeader()->minimumSectionSize());
  EXPECT_EQ(Form()->LogView()->horizontalHeader()->sectionSize(1), 500);
}

}  // namespace
