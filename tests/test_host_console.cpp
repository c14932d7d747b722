// The console of the host's window, used as a person types into it: completion, history, help,
// and the answers to each line, the real module loaded and unloaded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSettings>

#include "Host.h"
#include "HostConsole.h"
#include "HostLayout.h"
#include "HostScript.h"

namespace {

// Members are built in declaration order: the runner gets a finished host, and the two lookups run
// only once the console has been constructed. The tests type through FInput and read the replies
// back from FLog, so they go through the widgets instead of calling the console.
class HostConsole : public ::testing::Test {
 protected:
  THost FHost{QStringLiteral(TREL_PLUGIN_FILE), false};
  TScriptRunner FRunner{FHost};
  THostConsole FConsole{FHost, FRunner};
  // findChild gives null when the window has no child of that type and name; the first test
  // asserts both pointers.
  QLineEdit* FInput = FHost.MainWindow()->findChild<QLineEdit*>(QStringLiteral("ConsoleInput"));
  QPlainTextEdit* FLog = FHost.MainWindow()->findChild<QPlainTextEdit*>(QStringLiteral("ConsoleLog"));

  // Also runs after a failed assertion, and for tests that never load or have already typed
  // "unload", so Unload must accept a host with nothing loaded.
  void TearDown() override { FHost.Unload(); }
  void Key(int iKey) {
    QKeyEvent press(QEvent::KeyPress, iKey, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the key's effect can be read at once and
    // the event can live on the stack.
    QApplication::sendEvent(FInput, &press);
  }
  // Types TEXT into the line, then the keys; returns what the console showed meanwhile.
  QString Type(const QString& strText, std::initializer_list<int> Keys = {Qt::Key_Return}) {
    // The reply is whatever the log gained past this length, which holds only while the log grows
    // at its end. With "ab" in the log, a new line makes it "ab\n> x"; the part from 2 on is "\n>
    // x", and the leading break is dropped below. An empty log gains no such break.
    const qsizetype before = FLog->toPlainText().size();
    // The text is appended to what the line already holds, so a caller that needs an empty line
    // clears it first.
    FInput->setText(FInput->text() + strText);
    for (int k : Keys) Key(k);
    QString shown = FLog->toPlainText().mid(before);
    return shown.startsWith(QLatin1Char('\n')) ? shown.mid(1) : shown;
  }
};

TEST_F(HostConsole, TabCompletesCommandsExpectationsAndOpenFiles) {
  ASSERT_NE(FInput, nullptr);
  ASSERT_NE(FLog, nullptr);
  // A single match is completed with a space after it, several matches only as far as they agree
  // and without the space, and no match leaves the text alone.
  struct {
    const char* FTyped;
    const char* FCompleted;
  } const cases[] = {
      {"unl", "unload "},
      {"expect spl", "expect splash"},  // splash and splash-message share it
      {"with deb", "with debugger "},
      {"save C:\\Src\\Ma", "save C:\\Src\\Main.pas "},
      {"zzz", "zzz"},
  };
  // Run directly by the runner, this gives the host the file that the "save" case completes.
  FRunner.RunLine(QStringLiteral("module C:\\Src\\Main.pas"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FTyped);
    FInput->clear();
    Type(QString::fromUtf8(c.FTyped), {Qt::Key_Tab});
    EXPECT_EQ(FInput->text(), QString::fromUtf8(c.FCompleted));
  }
  FInput->clear();
  // The word is already all that the two names share, so Tab cannot extend it and the candidates
  // must appear in the log.
  EXPECT_TRUE(Type(QStringLiteral("expect splash"), {Qt::Key_Tab}).contains(QStringLiteral("splash  splash-message")));
}

TEST_F(HostConsole, UpAndDownGoThroughTheHistory) {
  Type(QStringLiteral("trace on"));
  Type(QStringLiteral("trace off"));
  Key(Qt::Key_Up);
  EXPECT_EQ(FInput->text(), QStringLiteral("trace off"));
  Key(Qt::Key_Up);
  // With two entries, this third Up has nowhere older to go and must stay on "trace on". The two
  // Downs then pass "trace off" and end on an empty line.
  Key(Qt::Key_Up);
  EXPECT_EQ(FInput->text(), QStringLiteral("trace on"));
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(FInput->text(), QString());
}

TEST_F(HostConsole, EachLineShowsAboveItsAnswer) {
  struct {
    const char* FLine;
    const char* FAnswer;
  } const cases[] = {
      {"help sav", "save FILE"},
      {"comple", "unknown command \"comple\""},
      {"expect loaded True", "expected loaded True, got False"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FLine);
    const QString shown = Type(QString::fromUtf8(c.FLine));
    // The break after the echoed line is part of the check: something must follow the echo, on a
    // line of its own.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("> ") + QString::fromUtf8(c.FLine) + QLatin1Char('\n')))
        << shown.toStdString();
  }
}

// The lines build on each other: "open" needs the earlier load to reach a notifier, and "close"
// takes the file that "open" opened.
TEST_F(HostConsole, EveryAnswerShowsInTheConsole) {
  EXPECT_TRUE(Type(QStringLiteral("help")).contains(QStringLiteral("Expectations")));
  EXPECT_TRUE(Type(QStringLiteral("help sav")).contains(QStringLiteral("save FILE")));
  EXPECT_TRUE(Type(QStringLiteral("comple")).contains(QStringLiteral("unknown command \"comple\"")));
  // The first load with capture off says why the list stays empty, once.
  const QString loaded = Type(QStringLiteral("load"));
  EXPECT_TRUE(loaded.contains(QStringLiteral("Capture is off"))) << loaded.toStdString();
  EXPECT_TRUE(Type(QStringLiteral("load")).contains(QStringLiteral("idehost: the plug-in is loaded already")));
  EXPECT_FALSE(Type(QStringLiteral("restart")).contains(QStringLiteral("Capture is off")));
  EXPECT_TRUE(Type(QStringLiteral("open C:\\Src\\U.pas"))
                  .contains(QStringLiteral("    call ide FileNotification ofnFileOpened")));
  EXPECT_TRUE(Type(QStringLiteral("expect loaded True")).contains(QStringLiteral("    held")));
  EXPECT_TRUE(Type(QStringLiteral("expect loaded False")).contains(QStringLiteral("expected loaded False, got True")));
  // Unloaded, a line's callbacks reach no notifier, and the console says so instead of listing them.
  Type(QStringLiteral("unload"));
  const QString unloaded = Type(QStringLiteral("close C:\\Src\\U.pas"));
  EXPECT_TRUE(unloaded.contains(QStringLiteral("no plug-in is loaded: 1 callback(s) reached no notifier")));
  EXPECT_FALSE(unloaded.contains(QStringLiteral("call ide")));
  EXPECT_TRUE(Type(QStringLiteral("call ide FileNotification ofnFileOpened x False"))
                  .contains(QStringLiteral("no plug-in is loaded: the call reaches no notifier")));
}

// A script that switches capture on a line after its load hears nothing of capture being off; one
// that leaves it off hears of it once it has run.
TEST_F(HostConsole, CaptureIsOffIsSaidOnlyWhenItIsOnceTheScriptHasRun) {
  auto said = [this] {
    FConsole.Flush();
    return FLog->toPlainText().contains(QStringLiteral("Capture is off"));
  };
  ASSERT_EQ(FRunner.RunText(QStringLiteral("load\ncapture on\n"), QStringLiteral("on.ide")), 0);
  EXPECT_FALSE(said());
  FConsole.HintCapture();
  EXPECT_FALSE(said()) << "capture is on";
  ASSERT_EQ(FRunner.RunText(QStringLiteral("capture off\nopen C:\\Src\\U.pas\n"), QStringLiteral("off.ide")), 0);
  EXPECT_FALSE(said()) << "not while the script runs";
  FConsole.HintCapture();
  EXPECT_TRUE(said());
}

// The plug-in's dock at a first start, after a resize, and at the next start from the kept layout.
TEST(HostLayout, TheListGetsHalfTheWindowAndKeepsItsPlace) {
  // A layout kept from an earlier run could make the first Restore below succeed.
  QSettings(QStringLiteral("idehost"), QStringLiteral("idehost")).clear();
  const auto logDock = [](THost& Host) {
    // Pending layout and resize events are handled first, so that heights read from the dock are
    // current.
    QApplication::processEvents();
    return qobject_cast<QDockWidget*>(Host.LogForm()->parentWidget());
  };
  int kept = 0;
  {
    THost host(QStringLiteral(TREL_PLUGIN_FILE), false);
    TScriptRunner runner(host);
    THostConsole console(host, runner);
    auto* layout = new THostLayout(host.MainWindow());
    EXPECT_FALSE(layout->Restore());
    host.MainWindow()->show();
    ASSERT_TRUE(host.Load());
    QDockWidget* dock = logDock(host);
    layout->Arrange(host.LogForm());
    QApplication::processEvents();
    // Doubling the dock's height avoids a rounded half: in a window 1000 high, the dock needs at
    // least 500.
    EXPECT_GE(dock->height() * 2, host.MainWindow()->height());
    host.MainWindow()->resize(1600, 1000);
    QApplication::processEvents();
    // Arrange is not called again after the resize, so the dock has to keep its share by itself.
    EXPECT_GE(dock->height() * 2, 1000);
    // The user drags it smaller; that is what the next start shows.
    host.MainWindow()->resizeDocks({dock}, {300}, Qt::Vertical);
    QApplication::processEvents();
    // Qt fits the requested 300 to the docks' size limits, so the height actually reached is what
    // gets compared later.
    kept = dock->height();
    // Saved before Unload, while the plug-in's dock is still in the window.
    layout->Save();
    host.Unload();
  }
  THost host(QStringLiteral(TREL_PLUGIN_FILE), false);
  TScriptRunner runner(host);
  THostConsole console(host, runner);
  auto* layout = new THostLayout(host.MainWindow());
  EXPECT_TRUE(layout->Restore());
  host.MainWindow()->show();
  ASSERT_TRUE(host.Load());
  QDockWidget* dock = logDock(host);
  // Arrange must now respect the restored height: going back to half of 1000 would give 500, far
  // from a kept height near 300.
  layout->Arrange(host.LogForm());
  QApplication::processEvents();
  // Nothing resizes this second window, so its size can only come from the restored layout.
  EXPECT_EQ(host.MainWindow()->size(), QSize(1600, 1000));
  EXPECT_NEAR(dock->height(), kept, 2);
  host.Unload();
}

}  // namespace
