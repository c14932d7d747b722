// The console of the host's window, used as a person types into it: completion, history, help,
// and the answers to each line, the real module loaded and unloaded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>

#include "Host.h"
#include "HostConsole.h"
#include "HostScript.h"

namespace {

class HostConsole : public ::testing::Test {
 protected:
  THost FHost{QStringLiteral(TREL_PLUGIN_FILE), false};
  TScriptRunner FRunner{FHost};
  THostConsole FConsole{FHost, FRunner};
  QLineEdit* FInput = FHost.MainWindow()->findChild<QLineEdit*>(QStringLiteral("ConsoleInput"));
  QPlainTextEdit* FLog = FHost.MainWindow()->findChild<QPlainTextEdit*>(QStringLiteral("ConsoleLog"));

  void TearDown() override { FHost.Unload(); }
  void Key(int iKey) {
    QKeyEvent press(QEvent::KeyPress, iKey, Qt::NoModifier);
    QApplication::sendEvent(FInput, &press);
  }
  // Types TEXT into the line, then the keys; returns what the console showed meanwhile.
  QString Type(const QString& strText, std::initializer_list<int> Keys = {Qt::Key_Return}) {
    const qsizetype before = FLog->toPlainText().size();
    FInput->setText(FInput->text() + strText);
    for (int k : Keys) Key(k);
    return FLog->toPlainText().mid(before);
  }
};

TEST_F(HostConsole, TabCompletesCommandsExpectationsAndOpenFiles) {
  ASSERT_NE(FInput, nullptr);
  ASSERT_NE(FLog, nullptr);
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
  FRunner.RunLine(QStringLiteral("module C:\\Src\\Main.pas"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FTyped);
    FInput->clear();
    Type(QString::fromUtf8(c.FTyped), {Qt::Key_Tab});
    EXPECT_EQ(FInput->text(), QString::fromUtf8(c.FCompleted));
  }
  FInput->clear();
  EXPECT_TRUE(Type(QStringLiteral("expect splash"), {Qt::Key_Tab}).contains(QStringLiteral("splash  splash-message")));
}

TEST_F(HostConsole, UpAndDownGoThroughTheHistory) {
  Type(QStringLiteral("trace on"));
  Type(QStringLiteral("trace off"));
  Key(Qt::Key_Up);
  EXPECT_EQ(FInput->text(), QStringLiteral("trace off"));
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);
  EXPECT_EQ(FInput->text(), QStringLiteral("trace on"));
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(FInput->text(), QString());
}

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

}  // namespace
