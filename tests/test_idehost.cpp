// The idehost program as its users run it: its exit status and what it prints for script errors,
// its summary line, --fresh, the options it passes to Qt, and how a closed window, SIGINT and
// SIGTERM end a script with the plug-in's log still written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

struct TRun {
  int FStatus = -1;
  QString FOut, FErr;
};

// A folder for the scripts and the plug-in's files of one test, and idehost run in it.
class Idehost : public ::testing::Test {
 protected:
  QTemporaryDir FDir;

  QString Path(const QString& strName) const { return FDir.filePath(strName); }
  QString Script(const QString& strName, const QString& strText) const {
    QFile f(Path(strName));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(strText.toUtf8());
    return f.fileName();
  }
  QString LogText(const QString& strDataDir) const {
    QFile f(strDataDir + QStringLiteral("/Ombrevale/TrelIDENotifiers.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // The environment of a terminal without a desktop session: no display, no runtime folder.
  static QProcessEnvironment Terminal() {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
      e.remove(QString::fromLatin1(v));
    e.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return e;
  }
  void Start(QProcess& p, const QStringList& args) const {
    p.setProcessEnvironment(Terminal());
    p.setWorkingDirectory(FDir.path());
    p.start(QStringLiteral(TREL_IDEHOST), args);
    ASSERT_TRUE(p.waitForStarted());
  }
  TRun Finish(QProcess& p) const {
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
  }
  TRun Run(const QStringList& args) const {
    QProcess p;
    Start(p, args);
    return Finish(p);
  }
  // Waits until the running script has made FILE (its screenshot before a long wait).
  static bool Made(QProcess& p, const QString& strFile) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000 && p.state() == QProcess::Running) {
      if (QFile::exists(strFile)) return true;
      p.waitForFinished(50);
    }
    return false;
  }
};

// A script that cannot be run, or whose expectation fails: its line, the exact reason, the status.
// Each line runs after the same two: `load` and `open C:\Src\U.pas`.
struct TErrorCase {
  const char* FLine;
  const char* FMessage;  // a regular expression for what follows "FILE:3: "
  int FStatus;
};
const TErrorCase ErrorCases[] = {
    {R"(breakpoint remove C:\Src\U.pas 3)", R"(expected add, change or delete, got "remove")", 2},
    {R"(breakpoint add C:\Src\U.pas 4x2)", R"(expected the line as a decimal number, got "4x2")", 2},
    {R"(call module C:\Src\U.pas GetOverwriteFileName two)",
     R"(wrong arguments for GetOverwriteFileName: expected integer, got "two".*)", 2},
    {"menuitem Notifiers", R"(the Tools menu has no item "Notifiers": expected one of \[IDE Notifiers\])", 2},
    {"stop", "no program is running: expected run PROJECT first", 2},
    {R"(compile C:\Src\U.pas)", R"("C:\\Src\\U.pas" is not a project: expected a .dproj, .dpk or .groupproj file.*)",
     2},
    {"comple", R"(unknown command "comple": expected a host command, call, expect or an IDE action.*)", 2},
    // A control byte of the script is shown escaped, as dump shows it: it never reaches the terminal.
    {"comple\x1b[31m\x07", R"(unknown command "comple\\x1b\[31m\\x07": expected a host command, .*)", 2},
    {R"(save C:\Src\Gone.pas)",
     R"(the host has no module "C:\\Src\\Gone.pas": expected a file opened before \(open FILE\))", 2},
    {R"(call module C:\Src\Gone.pas Modified)",
     R"(the host has no module "C:\\Src\\Gone.pas": expected the file of a module or project it has)", 2},
    {R"(open "C:\Src\My Unit.pas)", R"(unterminated quote: expected a closing ".*)", 2},
    {R"(saveas C:\Src\U.pas)", "wrong number of words: usage: saveas OLD NEW", 2},
    {R"(rename C:\Src\U.pas)", "wrong number of words: usage: rename OLD NEW", 2},
    {"expect rows 1 2", R"(wrong number of words: usage: expect rows N)", 2},
    {"expect colour 1", R"(unknown expectation "colour": expected loaded, panel, .*)", 2},
    {"column 0 0", "expected the width in pixels from [0-9]+ to 10000, got 0", 2},
    {"column 1 100000", "expected the width in pixels from [0-9]+ to 10000, got 100000", 2},
    {"retention -1", "expected the retention from 0 to [0-9]+, got -1", 2},
    {R"(expect call 0 "ide FileNotification ofnFileOpened C:\Src\U.pas False")",
     R"(expected call 0 "ide FileNotification ofnFileOpened C:\\Src\\U.pas False", got "ide FileNotification )"
     R"(ofnFileOpening C:\\Src\\U.pas False")",
     1},
    {"expect rows 99", "expected rows 99, got [0-9]+", 1},
    // The list's additions: capture is off on a first start, so the list has no row.
    {"key Hyper+A", R"(unknown key "Hyper\+A": expected Backspace, Escape, .*)", 2},
    {"select 0", "the list has no row 0: 0 rows are visible", 2},
    {"menu -1 Copy", "the list has no row -1: 0 rows are visible", 2},
    {"export rows.txt xml", R"(expected csv, jsonl or trace, got "xml")", 2},
    {R"(export "" csv)", R"(expected the file to export to, got "")", 2},
    {"export . csv", R"(the export dialog did not accept ".": expected the name of a file)", 2},
    {"fit-column 2", "the list has no column 2: expected 0 to 1", 2},
    {R"(expect clipboard "a\qb")", R"(unknown escape \\q in "a\\qb": expected \\t, \\n or \\\\)", 2},
    {"expect following False", "expected following False, got True", 1},
    {R"(expect hint tbtnClear "Clear")", R"(expected hint "tbtnClear" "Clear", got "actClear")", 1},
    {"expect loaded False", "expected loaded False, got True", 1},
    // Finding one's way: the header's and the tool buttons' menus, and what the find bar reads.
    {"header-menu 3 \"Time of Day\"", "the list has no column 3: expected 0 to 1", 2},
    {"header-menu 0 Seconds", R"(the header's context menu has no item "Seconds": expected one of "Time of Day", .*)",
     2},
    {"button-menu tbtnClear Undo", R"(the tool button "tbtnClear" has no drop-down menu)", 2},
    {"button-menu \"Hidden Kinds\" \"Show All Kinds\"",
     R"(the menu of "Hidden Kinds"'s item "Show All Kinds" is disabled)", 2},
    {"expect bookmarked 0 True", R"(expected bookmarked 0 True, got no such row \(0 visible\))", 1},
    {"expect find \"1 of 1\"", R"(expected find "1 of 1", got "")", 1},
    // Reading one notification whole: the details pane is hidden at a first start.
    {"expect detail Kind X", R"(expected detail "Kind" "X", got the details pane hidden \(details shows it\))", 1},
    {"expect detail-differs Cancel True",
     R"(expected detail-differs "Cancel" True, got the details pane hidden \(details shows it\))", 1},
};

TEST_F(Idehost, ScriptErrorsGiveTheLineTheReasonAndTheStatus) {
  for (const TErrorCase& c : ErrorCases) {
    SCOPED_TRACE(c.FLine);
    const QString script =
        Script(QStringLiteral("case.ide"),
               QStringLiteral("load\nopen C:\\Src\\U.pas\n%1\nload\n").arg(QString::fromUtf8(c.FLine)));
    const TRun r = Run({QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--script"), script});
    EXPECT_EQ(r.FStatus, c.FStatus);
    // One line, and the script stopped there: the `load` after it never ran to say it is loaded.
    const QRegularExpression want(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(script + QStringLiteral(":3: ")) +
                                            QString::fromUtf8(c.FMessage) + QStringLiteral("\n")));
    EXPECT_TRUE(want.match(r.FErr).hasMatch()) << r.FErr.toStdString();
    EXPECT_EQ(r.FOut, QString());
  }
}

// A script is a regular file or a pipe: a directory or a device is refused at once (a device
// could block or never end), a pipe is read to its end.
TEST_F(Idehost, AScriptThatIsNoFileIsRefusedAPipeIsRead) {
  struct {
    QString FPath;
    const char* FReason;
  } const cases[] = {
      {FDir.path(), "it is a directory"},
      {QStringLiteral("/dev/zero"), "it is a device"},
      {QStringLiteral("/dev/null"), "it is a device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FPath.toStdString());
    const TRun r = Run({QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--script"), c.FPath});
    EXPECT_EQ(r.FStatus, 2);
    EXPECT_EQ(r.FErr, c.FPath + QStringLiteral(":0: cannot read the script: ") + QLatin1String(c.FReason) +
                          QStringLiteral("\n"));
  }
  QProcess p;
  Start(p, {QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--script"),
            QStringLiteral("/dev/stdin")});
  p.write("load\nexpect loaded True\n");
  p.closeWriteChannel();
  const TRun r = Finish(p);
  EXPECT_EQ(r.FStatus, 0) << r.FErr.toStdString();
  EXPECT_EQ(r.FOut, QStringLiteral("/dev/stdin: 2 lines run, 1 expectations held\n"));
}

// A path is taken as written: an absolute one as it is, a relative one from the working folder; a
// folder that is not there is named in the error as written.
TEST_F(Idehost, ExportTakesPathsAsWritten) {
  ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("sub"))));
  struct {
    QString FWritten, FMade;
    int FStatus;
  } const cases[] = {
      {Path(QStringLiteral("sub/abs.csv")), Path(QStringLiteral("sub/abs.csv")), 0},
      {QStringLiteral("rel.csv"), Path(QStringLiteral("rel.csv")), 0},
      {QStringLiteral("sub/rel.csv"), Path(QStringLiteral("sub/rel.csv")), 0},
      {Path(QStringLiteral("missing/x.csv")), QString(), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FWritten.toStdString());
    const QString script =
        Script(QStringLiteral("export.ide"), QStringLiteral("load\nexport \"%1\" csv\n").arg(c.FWritten));
    const TRun r = Run({QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--script"), script});
    EXPECT_EQ(r.FStatus, c.FStatus) << r.FErr.toStdString();
    if (c.FStatus == 0) {
      EXPECT_TRUE(QFile::exists(c.FMade));
      continue;
    }
    EXPECT_EQ(r.FErr,
              QStringLiteral("%1:2: the export to \"%2\" failed: Cannot export to %2: No such file or directory\n")
                  .arg(script, c.FWritten));
  }
}

TEST_F(Idehost, AnUnreadableScriptOrABadOptionIsStatusTwo) {
  TRun r = Run({QStringLiteral("--headless"), QStringLiteral("--script"), Path(QStringLiteral("none.ide"))});
  EXPECT_EQ(r.FStatus, 2);
  EXPECT_TRUE(r.FErr.startsWith(Path(QStringLiteral("none.ide")) + QStringLiteral(":0: cannot read the script: ")));
  struct {
    QStringList FArgs;
    const char* FMessage;
  } const options[] = {
      {{QStringLiteral("--bogus")}, "idehost: unknown option --bogus\n"},
      {{QStringLiteral("--pace"), QStringLiteral("-1")},
       "idehost: --pace takes a number of milliseconds from 0 to 3600000, not \"-1\"\n"},
      {{QStringLiteral("--pace"), QStringLiteral("99999999999")},
       "idehost: --pace takes a number of milliseconds from 0 to 3600000, not \"99999999999\"\n"},
      {{QStringLiteral("--palette"), QStringLiteral("light")}, "idehost: --palette takes dark, not \"light\"\n"},
      {{QStringLiteral("--demo"), QStringLiteral("--script"), QStringLiteral("x")},
       "idehost: --script and --demo exclude each other\n"},
      {{QStringLiteral("--script")}, "idehost: --script needs a value\n"},
      {{QStringLiteral("--data-dir"), QStringLiteral("/proc/none")},
       "idehost: --data-dir: cannot make the folder /proc/none\n"},
  };
  for (const auto& o : options) {
    SCOPED_TRACE(o.FArgs.join(QLatin1Char(' ')).toStdString());
    r = Run(QStringList{QStringLiteral("--headless")} + o.FArgs);
    EXPECT_EQ(r.FStatus, 2);
    EXPECT_TRUE(r.FErr.startsWith(QString::fromUtf8(o.FMessage))) << r.FErr.toStdString();
    if (o.FArgs[0] != QLatin1String("--data-dir")) {
      EXPECT_TRUE(r.FErr.contains(QStringLiteral("usage: idehost ")));
    }
  }
}

TEST_F(Idehost, ASucceedingScriptEndsWithItsSummaryLine) {
  const QString script =
      Script(QStringLiteral("ok.ide"), QStringLiteral("# two expectations\n\nload\nexpect loaded True\n"
                                                      "open C:\\Src\\U.pas\nexpect calls 2\nunload\n"));
  TRun r = Run({QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--script"), script});
  EXPECT_EQ(r.FStatus, 0);
  EXPECT_EQ(r.FOut, script + QStringLiteral(": 5 lines run, 2 expectations held\n"));
  EXPECT_EQ(r.FErr, QString());
  r = Run({QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--quiet"),
           QStringLiteral("--script"), script});
  EXPECT_EQ(r.FStatus, 0);
  EXPECT_EQ(r.FOut, QString());
}

// Records the plug-in could keep nowhere (here no file may grow past 2 KB: neither the log nor
// the side file takes them) give a status of their own, 3, and standard error says how many, also
// after a script that succeeded.
TEST_F(Idehost, RecordsKeptNowhereGiveStatusThree) {
  QString text = QStringLiteral("load\ncapture on\n");
  for (int i = 0; i < 200; ++i) text += QStringLiteral("call wizard GetIDString\n");
  const QString script = Script(QStringLiteral("many.ide"), text + QStringLiteral("unload\n"));
  QProcess p;
  p.setChildProcessModifier([] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit small{2048, 2048};
    ::setrlimit(RLIMIT_FSIZE, &small);
  });
  Start(p, {QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--quiet"),
            QStringLiteral("--script"), script});
  const TRun r = Finish(p);
  EXPECT_EQ(r.FStatus, 3) << r.FErr.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\n?TrelIDENotifications: 20[0-9] record\\(s\\) of this session "
                                                "could be kept nowhere and are lost: the side file \".*\" cannot "
                                                "take them either \\(File too large\\)\\n"))
                  .match(r.FErr)
                  .hasMatch())
      << r.FErr.toStdString();
}

// The same script twice: with --fresh each run starts as the first; in one data folder the
// second run finds the first run's log loaded back.
TEST_F(Idehost, FreshRunsTheSameScriptTheSameEveryTime) {
  const QString script =
      Script(QStringLiteral("count.ide"), QStringLiteral("load\ncapture on\nopen C:\\Src\\U.pas\nexpect rows 3\n"));
  QTemporaryDir tmp;  // where --fresh makes its folder
  for (int i = 0; i < 2; ++i) {
    QProcess p;
    QProcessEnvironment e = Terminal();
    e.insert(QStringLiteral("TMPDIR"), tmp.path());
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(TREL_IDEHOST),
            {QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--script"), script});
    const TRun r = Finish(p);
    EXPECT_EQ(r.FStatus, 0) << "run " << i + 1 << ": " << r.FErr.toStdString();
    EXPECT_TRUE(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << "the fresh folder is removed";
  }
  {  // also when Qt leaves an option that neither knows
    QProcess p;
    QProcessEnvironment e = Terminal();
    e.insert(QStringLiteral("TMPDIR"), tmp.path());
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(TREL_IDEHOST),
            {QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("-bogus")});
    EXPECT_EQ(Finish(p).FStatus, 2);
    EXPECT_TRUE(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  }
  const QStringList inOneFolder = {QStringLiteral("--data-dir"),
                                   Path(QStringLiteral("data")),
                                   QStringLiteral("--config-dir"),
                                   Path(QStringLiteral("config")),
                                   QStringLiteral("--headless"),
                                   QStringLiteral("--script"),
                                   script};
  EXPECT_EQ(Run(inOneFolder).FStatus, 0);
  EXPECT_TRUE(LogText(Path(QStringLiteral("data"))).contains(QStringLiteral("ofnFileOpened, FileName: U.pas")));
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("config/Ombrevale/TrelIDENotifications.conf"))));
  EXPECT_EQ(Run(inOneFolder).FStatus, 1);
}

// A terminal without a session, the plug-in named by --plugin: nothing but the demo's own output.
TEST_F(Idehost, TheDemoPrintsNothingOnStandardError) {
  const TRun r = Run({QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--plugin"),
                      QStringLiteral(TREL_PLUGIN_FILE), QStringLiteral("--demo")});
  EXPECT_EQ(r.FStatus, 0);
  EXPECT_EQ(r.FErr, QString());
  EXPECT_TRUE(r.FOut.contains(QStringLiteral("\nmenu: IDE Notifiers\ndemo: ")));
}

TEST_F(Idehost, QtTakesItsOwnOptions) {
  const QString script = Script(QStringLiteral("rtl.ide"), QStringLiteral("screenshot shot.png\n"));
  const TRun r = Run({QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("-reverse"),
                      QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--script"), script,
                      QStringLiteral("--quiet")});
  EXPECT_EQ(r.FStatus, 0) << r.FErr.toStdString();
  EXPECT_EQ(r.FErr, QString());
}

// The dark palette covers the main window: its background is dark where the light one is light.
TEST_F(Idehost, PaletteDarkMakesTheWindowDark) {
  const QString script =
      Script(QStringLiteral("shot.ide"), QStringLiteral("screenshot %1\n").arg(Path(QStringLiteral("shot.png"))));
  for (bool dark : {false, true}) {
    QStringList args = {QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--quiet"),
                        QStringLiteral("--script"), script};
    if (dark) args << QStringLiteral("--palette") << QStringLiteral("dark");
    ASSERT_EQ(Run(args).FStatus, 0);
    const QImage shot(Path(QStringLiteral("shot.png")));
    ASSERT_FALSE(shot.isNull());
    // The middle of the central view, away from any text.
    const int lightness = QColor(shot.pixel(shot.width() / 2, shot.height() / 3)).lightness();
    if (dark) EXPECT_LT(lightness, 100);
    else EXPECT_GT(lightness, 150);
  }
}

// Under the dark palette the plug-in's list keeps its own light base, and its selection takes the
// palette's highlight: the screenshot holds a white area (the list) and the selected newest row.
TEST_F(Idehost, TheListKeepsALightBaseUnderTheDarkPalette) {
  const QString script = Script(QStringLiteral("list.ide"),
                                QStringLiteral("load\ncapture on\nopen C:\\Src\\U.pas\nwait 400\nscreenshot %1\n")
                                    .arg(Path(QStringLiteral("list.png"))));
  ASSERT_EQ(Run({QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--quiet"),
                 QStringLiteral("--palette"), QStringLiteral("dark"), QStringLiteral("--script"), script})
                .FStatus,
            0);
  const QImage shot = QImage(Path(QStringLiteral("list.png"))).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  int white = 0, highlight = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb p = shot.pixel(x, y);
      if (p == qRgb(255, 255, 255)) ++white;
      if (p == qRgb(42, 130, 218)) ++highlight;
    }
  // The list: more than a strip of rows wide and high; the selected row: most of a row's width.
  EXPECT_GT(white, 20000);
  EXPECT_GT(highlight, 2000);
}

// The find bar's occurrences are drawn on yellow while it is open, and not once Escape closed it
// (a category's picture on the toolbar is yellow too, in both).
TEST_F(Idehost, FindDrawsItsOccurrencesOnYellow) {
  int yellow[2] = {0, 0};
  for (int closed : {0, 1}) {
    const QString script =
        Script(QStringLiteral("find.ide"),
               QStringLiteral("load\ncapture on\nopen C:\\Src\\Unit1.pas\nwait 400\n"
                              "find Unit1\n%1screenshot %2\n")
                   .arg(closed ? QStringLiteral("key Escape\n") : QString(), Path(QStringLiteral("find.png"))));
    ASSERT_EQ(Run({QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--quiet"),
                   QStringLiteral("--script"), script})
                  .FStatus,
              0);
    const QImage shot = QImage(Path(QStringLiteral("find.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) yellow[closed] += shot.pixel(x, y) == qRgb(255, 255, 0);
  }
  // "Unit1" in three rows, each occurrence some 30 by 15 pixels.
  EXPECT_GT(yellow[0], yellow[1] + 3 * 200);
  EXPECT_LT(yellow[1], 200);
}

// A highlight rule draws the rows whose message matches on its colour, across the row, and no
// other row: the three rows of Unit1.pas, and not the three of Other.pas after them (the last one
// newest). The colour is one nothing else in the window is drawn in.
TEST_F(Idehost, AHighlightRuleDrawsOnlyTheMatchingRowsOnItsColour) {
  const QString script = Script(QStringLiteral("rule.ide"),
                                QStringLiteral("load\ncapture on\nopen C:\\Src\\Unit1.pas\nopen C:\\Src\\Other.pas\n"
                                               "highlight Unit1 #FFD0A0\nexpect background 2 #FFD0A0\n"
                                               "expect background 3 #FFFFFF\nscreenshot %1\n")
                                    .arg(Path(QStringLiteral("rule.png"))));
  ASSERT_EQ(Run({QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--quiet"),
                 QStringLiteral("--script"), script})
                .FStatus,
            0);
  const QImage shot = QImage(Path(QStringLiteral("rule.png"))).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  // Per line of the picture: how much of it is on the rule's colour, and on the list's white.
  std::vector<int> ruled(size_t(shot.height())), white(size_t(shot.height()));
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      ruled[size_t(y)] += shot.pixel(x, y) == qRgb(0xFF, 0xD0, 0xA0);
      white[size_t(y)] += shot.pixel(x, y) == qRgb(255, 255, 255);
    }
  // The lines of a ruled row: the colour across a quarter of the width at least, the text over
  // it; a grid line between two rows.
  std::vector<std::pair<int, int>> rows;  // first line, lines
  for (int y = 0; y < shot.height(); ++y) {
    if (ruled[size_t(y)] <= shot.width() / 4) continue;
    if (rows.empty() || rows.back().first + rows.back().second != y) rows.emplace_back(y, 0);
    ++rows.back().second;
  }
  // Three rows, one under the other, and the colour nowhere else.
  ASSERT_EQ(rows.size(), 3u);
  const int pitch = rows[1].first - rows[0].first;
  EXPECT_EQ(rows[2].first - rows[1].first, pitch);
  for (const auto& r : rows) EXPECT_GE(r.second, pitch - 2);
  EXPECT_EQ(std::count_if(ruled.begin(), ruled.end(), [](int n) { return n > 0; }),
            rows[0].second + rows[1].second + rows[2].second);
  // The three rows after them: nothing on the rule's colour, the first two on the list's white.
  const int next = rows[2].first + pitch;
  ASSERT_LT(next + 3 * pitch, shot.height());
  for (int y = next; y < next + 3 * pitch; ++y) EXPECT_EQ(ruled[size_t(y)], 0) << y;
  for (int r = 0; r < 2; ++r) {
    const auto from = white.begin() + next + r * pitch;
    EXPECT_GT(std::accumulate(from, from + pitch, 0), pitch * shot.width() / 2) << r;
  }
}

TEST_F(Idehost, ACallWithNothingLoadedAndASecondLoadSaySo) {
  const QString script =
      Script(QStringLiteral("w.ide"),
             QStringLiteral(
                 "call ide FileNotification ofnFileOpened x False\ntrace on\nopen A.pas\nload\nload\nopen B.pas\n"));
  const TRun r = Run({QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--quiet"),
                      QStringLiteral("--script"), script});
  EXPECT_EQ(r.FStatus, 0);
  EXPECT_EQ(r.FErr, QStringLiteral("idehost: %1:1: no plug-in is loaded: the call reaches no notifier\n"
                                   "idehost: the plug-in is loaded already\n")
                        .arg(script));
  EXPECT_EQ(r.FOut, QStringLiteral("call ide FileNotification ofnFileOpening A.pas False  (nothing loaded)\n"
                                   "call ide FileNotification ofnFileOpened A.pas False  (nothing loaded)\n"
                                   "call ide FileNotification ofnFileOpening B.pas False\n"
                                   "call ide FileNotification ofnFileOpened B.pas False\n"));
}

// The script stops where the request comes; the plug-in is unloaded normally, so that its log
// holds what the script did before, and nothing after.
struct TStopCase {
  const char* FName;
  QStringList FArgs;  // beside the script's
  int FSignal;        // 0: the script closes the main window itself
  int FStatus;
};

TEST_F(Idehost, AClosedWindowOrASignalEndsTheScriptWithTheLogWritten) {
  const TStopCase cases[] = {
      {"SIGTERM", {QStringLiteral("--headless")}, SIGTERM, 143},
      {"SIGINT", {QStringLiteral("--headless")}, SIGINT, 130},
      {"SIGTERM in the window", {QStringLiteral("-platform"), QStringLiteral("offscreen")}, SIGTERM, 143},
      {"closed window", {QStringLiteral("-platform"), QStringLiteral("offscreen")}, 0, 0},
      {"closed window, headless", {QStringLiteral("--headless")}, 0, 0},
  };
  int n = 0;
  for (const TStopCase& c : cases) {
    SCOPED_TRACE(c.FName);
    ++n;
    const QString data = Path(QStringLiteral("data-%1").arg(n));
    const QString script =
        Script(QStringLiteral("stop.ide"),
               QStringLiteral("load\ncapture on\nopen C:\\Src\\Before.pas\n%1\nopen C:\\Src\\After.pas\n")
                   .arg(c.FSignal ? QStringLiteral("screenshot %1\nwait 100000").arg(data + QStringLiteral(".png"))
                                  : QStringLiteral("closewindow")));
    QProcess p;
    Start(p,
          QStringList{QStringLiteral("--data-dir"), data, QStringLiteral("--config-dir"), data + QStringLiteral("/c"),
                      QStringLiteral("--pace"), QStringLiteral("0"), QStringLiteral("--script"), script} +
              c.FArgs);
    if (c.FSignal) {
      ASSERT_TRUE(Made(p, data + QStringLiteral(".png")));
      ::kill(pid_t(p.processId()), c.FSignal);
    }
    const TRun r = Finish(p);
    EXPECT_EQ(r.FStatus, c.FStatus) << r.FErr.toStdString();
    EXPECT_FALSE(r.FOut.contains(QStringLiteral("lines run"))) << "no summary for a script that did not end";
    const QString log = LogText(data);
    EXPECT_TRUE(log.contains(QStringLiteral("FileName: Before.pas"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("IOTAWizard.BeforeDestruction"))) << "unloaded normally";
    EXPECT_FALSE(log.contains(QStringLiteral("After.pas")));
  }
}

// dump prints each row as one line: a NUL, a tab or a line break in a message shows as an escape
// and the row goes on past it, any other control character as \xHH (no message drives the
// terminal); a path keeps its backslashes.
TEST_F(Idehost, DumpShowsControlCharactersAsEscapes) {
  const QString script =
      Script(QStringLiteral("nul.ide"),
             QStringLiteral("load\ncapture on\ncall ide FileNotification ofnFileOpened \"a%1b%2c%3d%4e\" False\n"
                            "call ide FileNotification ofnFileOpened C:\\Src\\x.pas False\ndump\n")
                 .arg(QChar(0))
                 .arg(QChar(u'\t'))
                 .arg(QStringLiteral("\x1b[2J"))
                 .arg(QChar(0x9B)));
  const TRun r = Run({QStringLiteral("--fresh"), QStringLiteral("--headless"), QStringLiteral("--quiet"),
                      QStringLiteral("--script"), script});
  EXPECT_EQ(r.FStatus, 0) << r.FErr.toStdString();
  EXPECT_TRUE(r.FOut.contains(QStringLiteral("FileName: a\\0b\\tc\\x1b[2Jd\\x9be, Cancel: False\n")))
      << r.FOut.toStdString();
  EXPECT_FALSE(r.FOut.contains(QChar(0x1B))) << "no escape sequence reaches the terminal";
  EXPECT_TRUE(r.FOut.contains(QStringLiteral("FileName: x.pas, Cancel: False\n")));
  EXPECT_TRUE(r.FOut.contains(QStringLiteral("\nmenu: IDE Notifiers\n"))) << "the dump goes on to its end";
}

// In the window, after its script, idehost waits for the console; a signal ends that wait with the
// plug-in unloaded normally.
TEST_F(Idehost, ASignalEndsTheWaitingWindow) {
  const QString data = Path(QStringLiteral("data")), ready = Path(QStringLiteral("ready.png"));
  const QString script = Script(QStringLiteral("idle.ide"), QStringLiteral("load\ncapture on\nopen C:\\Src\\Both.pas\n"
                                                                           "screenshot %1\n")
                                                                .arg(ready));
  QProcess p;
  Start(p, {QStringLiteral("--data-dir"), data, QStringLiteral("--config-dir"), data, QStringLiteral("--pace"),
            QStringLiteral("0"), QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--script"),
            script});
  ASSERT_TRUE(Made(p, ready));
  QThread::msleep(200);  // past the script's end, into the window's event loop
  ::kill(pid_t(p.processId()), SIGINT);
  EXPECT_EQ(Finish(p).FStatus, 130);
  EXPECT_TRUE(LogText(data).contains(QStringLiteral("FileName: Both.pas")));
  EXPECT_TRUE(LogText(data).contains(QStringLiteral("IOTAWizard.BeforeDestruction")));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
