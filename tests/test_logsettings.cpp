// The window's settings as a mapping of values, on a settings file of the test's own and without a
// window: what each stored text reads as and the warning it gives, and what is written; and where
// the log file is kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestHome.h"
#include "TrelLogPersistence.h"
#include "TrelLogSettings.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

QStringList* GWarnings = nullptr;
void Collect(QtMsgType t, const QMessageLogContext&, const QString& m) {
  if (t == QtWarningMsg && GWarnings) *GWarnings << m;
}

class LogSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    GWarnings = &FWarnings;
    FOldHandler = qInstallMessageHandler(Collect);
  }
  void TearDown() override {
    qInstallMessageHandler(FOldHandler);
    GWarnings = nullptr;
  }
  QString Path() const { return FDir.path() + U("/settings.conf"); }
  // Reads a settings file holding Text. Each is a file of its own: Qt caches a settings file by
  // name, time and size.
  TLogSettings Read(const char* strText, int iMinColumnWidth = 0) {
    const QString path = FDir.path() + U("/read%1.conf").arg(++FFiles);
    {
      QFile f(path);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(strText);
    }
    QSettings s(path, QSettings::IniFormat);
    return ReadLogSettings(s, iMinColumnWidth);
  }
  int FFiles = 0;
  QTemporaryDir FDir;
  QStringList FWarnings;
  QtMessageHandler FOldHandler = nullptr;
};

TEST_F(LogSettings, StoredTextsAndWhatTheyReadAs) {
  struct {
    const char* name;
    const char* text;
    void (*expect)(TLogSettings&);  // the change from the defaults
    const char* warning;            // nullptr: none
    int minWidth = 0;
  } cases[] = {
      {"first start", "", [](TLogSettings&) {}, nullptr},
      {"capture on", "[Setup]\nCapture=1\n", [](TLogSettings& v) { v.FCapture = true; }, nullptr},
      {"any number but 0 is true", "[Setup]\nCapture=2\n", [](TLogSettings& v) { v.FCapture = true; }, nullptr},
      {"capture not a number", "[Setup]\nCapture=yes\n", [](TLogSettings&) {}, "is not a number; using False"},
      {"retention", "[Setup]\nRetensionPeriodInDays=33\n", [](TLogSettings& v) { v.FRetention = 33; }, nullptr},
      {"retention at its ends", "[Setup]\nRetensionPeriodInDays=0\n", [](TLogSettings& v) { v.FRetention = 0; },
       nullptr},
      {"retention above: the default", "[Setup]\nRetensionPeriodInDays=500\n", [](TLogSettings&) {},
       "lies outside 0 to 100; using 7"},
      {"retention just above", "[Setup]\nRetensionPeriodInDays=101\n", [](TLogSettings&) {},
       "lies outside 0 to 100; using 7"},
      {"retention below: the default, not 0", "[Setup]\nRetensionPeriodInDays=-5\n", [](TLogSettings&) {},
       "lies outside 0 to 100; using 7"},
      {"retention not a number", "[Setup]\nRetensionPeriodInDays=seven\n", [](TLogSettings&) {},
       "is not a number; using 7"},
      {"widths", "[LogView]\nDateTimeWidth=210\nMessageWidth=333\n",
       [](TLogSettings& v) { v.FDateTimeWidth = 210, v.FMessageWidth = 333; }, nullptr},
      {"width too narrow for its image", "[LogView]\nDateTimeWidth=0\n", [](TLogSettings& v) { v.FDateTimeWidth = 16; },
       "lies outside 16 to 10000; using 16"},
      {"width below the header's minimum", "[LogView]\nDateTimeWidth=20\n",
       [](TLogSettings& v) { v.FDateTimeWidth = 30; }, "lies outside 30 to 10000; using 30", 30},
      {"width wider than a screen", "[LogView]\nMessageWidth=99999\n", [](TLogSettings& v) { v.FMessageWidth = 10000; },
       "using 10000"},
      {"width not a number", "[LogView]\nDateTimeWidth=wide\n", [](TLogSettings&) {}, "using 175"},
      {"a hidden category", "[Notifications]\nWizard%20Notifications=0\n",
       [](TLogSettings& v) { v.FMessageFilter.Exclude(kivWizard); }, nullptr},
      // As another editor of the file writes the names: with spaces.
      {"names written with spaces", "[Notifications]\nIDE Notifications=0\nProject Notifications=0\n",
       [](TLogSettings& v) { v.FMessageFilter.Exclude(kivIDENotifier), v.FMessageFilter.Exclude(kivProjectNotifier); },
       nullptr},
      {"category not a number", "[Notifications]\nDebugger%20Notifications=off\n", [](TLogSettings&) {}, "using True"},
      {"names of no setting", "[Setup]\nCapture2=1\n[Other]\nMessageWidth=9\n", [](TLogSettings&) {}, nullptr},
      {"the opt-ins on", "[LogView]\nKeepFilterWhileCapturing=1\nPauseFollowing=1\n",
       [](TLogSettings& v) { v.FKeepFilter = true, v.FPauseFollowing = true; }, nullptr},
      {"an opt-in not a number", "[LogView]\nPauseFollowing=yes\n", [](TLogSettings&) {}, "using False"},
      // The warning is one whole line: a NUL would end it early, a control character reach the terminal.
      {"a NUL in a value", "[Setup]\nCapture=on\\0ff\n", [](TLogSettings&) {}, "(\"on\\0ff\" in \"", 0},
      {"control characters in a value", "[Setup]\nCapture=\"a\\x1b[2Jb\\tc\"\n", [](TLogSettings&) {},
       "(\"a\\x1b[2Jb\\tc\" in \"", 0},
      {"rules in order",
       "[LogView]\nHighlightRules\\size=2\nHighlightRules\\1\\Expression=b\nHighlightRules\\1\\Colour=#00ff00\n"
       "HighlightRules\\2\\Expression=a\nHighlightRules\\2\\Colour=#FF0000\n",
       [](TLogSettings& v) {
         v.FHighlightRules = {{U("b"), 0x00FF00}, {U("a"), 0xFF0000}};
       },
       nullptr},
      {"a rule that does not compile is left out",
       "[LogView]\nHighlightRules\\size=2\nHighlightRules\\1\\Expression=(\nHighlightRules\\1\\Colour=#00ff00\n"
       "HighlightRules\\2\\Expression=a\nHighlightRules\\2\\Colour=#FF0000\n",
       [](TLogSettings& v) {
         v.FHighlightRules = {{U("a"), 0xFF0000}};
       },
       "its expression \"(\" does not compile"},
      {"a rule of no colour is left out",
       "[LogView]\nHighlightRules\\size=1\nHighlightRules\\1\\Expression=a\nHighlightRules\\1\\Colour=red\n",
       [](TLogSettings&) {}, "its colour \"red\" is not #RRGGBB"},
      {"the duration column and folding", "[LogView]\nDurationColumn=1\nDurationWidth=120\nFoldRepeats=1\n",
       [](TLogSettings& v) { v.FDurationColumn = true, v.FDurationWidth = 120, v.FFoldRepeats = true; }, nullptr},
      {"the arguments a comparison ignores", "[LogView]\nCompareIgnore=Pid, TopRow\n",
       [](TLogSettings& v) {
         v.FCompareIgnore = {U("Pid"), U("TopRow")};
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FWarnings.clear();
    TLogSettings expected;
    c.expect(expected);
    const TLogSettings got = Read(c.text, c.minWidth);
    EXPECT_TRUE(got == expected) << got.FCapture << " " << got.FMessageFilter.Bits() << " " << got.FRetention << " "
                                 << got.FDateTimeWidth << " " << got.FMessageWidth;
    if (c.warning) {
      ASSERT_EQ(FWarnings.size(), 1);
      EXPECT_TRUE(FWarnings[0].contains(U(c.warning))) << FWarnings[0].toStdString();
    } else {
      EXPECT_TRUE(FWarnings.isEmpty()) << FWarnings.join(U("\n")).toStdString();
    }
  }
}

// A value of a megabyte is refused with a warning of one line that shows only its beginning.
TEST_F(LogSettings, AHugeValueIsCutInTheWarning) {
  const QByteArray text = "[Setup]\nCapture=" + QByteArray(1 << 20, 'x') + "\n";
  EXPECT_FALSE(Read(text.constData()).FCapture);
  ASSERT_EQ(FWarnings.size(), 1);
  EXPECT_LT(FWarnings[0].size(), 400);
  EXPECT_TRUE(FWarnings[0].contains(U("(\"xxxxxxxxxx")));
  EXPECT_TRUE(FWarnings[0].contains(U("...\" (1048576 characters) in \""))) << FWarnings[0].toStdString();
}

// Every setting is written, as decimal text, and reads back as it was.
TEST_F(LogSettings, WrittenAsDecimalTextAndReadBack) {
  TLogSettings v;
  v.FCapture = true;
  v.FMessageFilter.Exclude(kivModuleNotifier);
  v.FRetention = 0;
  v.FDateTimeWidth = 210;
  v.FMessageWidth = 10000;
  v.FPauseFollowing = true;
  v.FDurationColumn = true;
  v.FDurationWidth = 95;
  v.FFoldRepeats = true;
  v.FHighlightRules = {{U("Compile"), 0xFFE0E0}, {U("a, b|c"), 0x00FF7F}};
  {
    QSettings s(Path(), QSettings::IniFormat);
    // A longer list of rules of before is replaced as a whole.
    v.FHighlightRules.push_back({U("gone"), 0});
    WriteLogSettings(s, v);
    v.FHighlightRules.pop_back();
    WriteLogSettings(s, v);
  }
  QSettings s(Path(), QSettings::IniFormat);
  // The sixteen values, two opt-ins, the duration column's two, folding, two rules and their count.
  EXPECT_EQ(s.allKeys().size(), 26);
  EXPECT_EQ(s.value(U("LogView/DurationColumn")).toString(), U("1"));
  EXPECT_EQ(s.value(U("LogView/DurationWidth")).toString(), U("95"));
  EXPECT_EQ(s.value(U("LogView/FoldRepeats")).toString(), U("1"));
  EXPECT_EQ(s.value(U("LogView/HighlightRules/2/Colour")).toString(), U("#00FF7F"));
  EXPECT_EQ(s.value(U("LogView/KeepFilterWhileCapturing")).toString(), U("0"));
  EXPECT_EQ(s.value(U("LogView/PauseFollowing")).toString(), U("1"));
  EXPECT_EQ(s.value(U("Setup/Capture")).toString(), U("1"));
  for (int c = 0; c < iNotificationCount; ++c)
    EXPECT_EQ(s.value(U("Notifications/") + QString::fromLatin1(strNotificationLabel[c])).toString(),
              c == kivModuleNotifier ? U("0") : U("1"))
        << c;
  EXPECT_EQ(s.value(U("Setup/RetensionPeriodInDays")).toString(), U("0"));
  EXPECT_EQ(s.value(U("LogView/DateTimeWidth")).toString(), U("210"));
  EXPECT_EQ(s.value(U("LogView/MessageWidth")).toString(), U("10000"));
  EXPECT_TRUE(ReadLogSettings(s) == v);
  // The defaults, written on a first start, read back as the defaults.
  {
    QSettings d(FDir.path() + U("/defaults.conf"), QSettings::IniFormat);
    WriteLogSettings(d, TLogSettings());
    EXPECT_EQ(d.value(U("Setup/Capture")).toString(), U("0"));
    // The additions of the list are written once the user has used them, never as defaults.
    EXPECT_EQ(d.allKeys().size(), 18);
    EXPECT_TRUE(ReadLogSettings(d) == TLogSettings());
  }
  EXPECT_TRUE(FWarnings.isEmpty());
}

// The log file: the module's name (here the test program's) with ".log", in "Ombrevale" under the
// data folder the environment names, which is created.
// A FIFO or a device at the settings file's path is neither read (the start would hang or read
// without end) nor written over: the defaults, and a warning each way.
TEST_F(LogSettings, ASettingsFileThatIsNoFileIsLeftAlone) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + U("/Ombrevale");
  const QString path = folder + U("/TrelIDENotifications.conf");
  QDir().mkpath(folder);
  QFile::remove(path);
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  TLogSettings v = LoadLogSettings(0, 180);
  EXPECT_EQ(v.FDateTimeWidth, 180);
  EXPECT_EQ(v.FRetention, 7);
  v.FCapture = true;
  SaveLogSettings(v);
  ASSERT_EQ(FWarnings.size(), 2) << FWarnings.join(U("\n")).toStdString();
  EXPECT_TRUE(
      FWarnings[0].endsWith(U("is not read: it is a named pipe (FIFO), not a regular file; using the defaults")))
      << FWarnings[0].toStdString();
  EXPECT_TRUE(FWarnings[1].contains(U("(it is a named pipe (FIFO), not a regular file); they are lost")))
      << FWarnings[1].toStdString();
  struct stat st {};
  EXPECT_TRUE(::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
  QFile::remove(path);
}

TEST(LogFileLocation, UnderTheDataFolder) {
  QTemporaryDir dir;
  const QString data = dir.path() + U("/data");
  const TRestoreEnv env("XDG_DATA_HOME", data.toLocal8Bit());
  EXPECT_EQ(LogFilePath(), data + U("/Ombrevale/test_logsettings.log"));
  EXPECT_TRUE(QFileInfo(data + U("/Ombrevale")).isDir());
}

}  // namespace
