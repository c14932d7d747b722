// The command table that the script runner, --help and the manual page share: what they say of
// each command is what the runner does.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "HostHelp.h"
#include "HostScript.h"

namespace {

TEST(HostCommands, EachNameOnceAndEachUsageStartsWithItsName) {
  RegisterCommands();
  QSet<QString> seen;
  for (const TCommand& c : Commands()) {
    const bool expectation = c.FGroup == TCommandGroup::Expectation;
    const QString key = (expectation ? QStringLiteral("expect ") : QString()) + c.FName;
    EXPECT_FALSE(seen.contains(key)) << key.toStdString();
    seen.insert(key);
    EXPECT_TRUE(c.FUsage == key || c.FUsage.startsWith(key + QLatin1Char(' '))) << c.FUsage.toStdString();
    EXPECT_LE(c.FMin, c.FMax) << key.toStdString();
    EXPECT_FALSE(c.FHelp.isEmpty()) << key.toStdString();
    EXPECT_TRUE(bool(c.FRun)) << key.toStdString();
  }
}

// The IDE's actions name the callbacks they send as `call` spells them.
TEST(HostCommands, TheActionsHelpNamesOnlyCallbacksTheHostKnows) {
  RegisterCommands();
  const QStringList known = CallbackNames();
  ASSERT_GT(known.size(), 50);
  const QRegularExpression camel(QStringLiteral("\\b[A-Z][a-z]+(?:[A-Z][a-z]+)+\\b"));
  for (const TCommand& c : Commands()) {
    if (c.FGroup != TCommandGroup::Action) continue;
    for (const QRegularExpressionMatch& m : camel.globalMatch(c.FHelp))
      EXPECT_TRUE(known.contains(m.captured())) << c.FName.toStdString() << ": " << m.captured().toStdString();
  }
}

// --help and the manual page list every command's usage and every option.
TEST(HostCommands, HelpAndManualPageListEveryCommandAndOption) {
  const QString help = HelpText();
  QString man = ManPage();
  man.replace(QLatin1String("\\-"), QLatin1String("-")).replace(QLatin1String("\\e"), QLatin1String("\\"));
  for (const TCommand& c : Commands()) {
    EXPECT_TRUE(help.contains(QStringLiteral("\n  %1\n").arg(c.FUsage))) << c.FUsage.toStdString();
    EXPECT_TRUE(man.contains(QStringLiteral(".B %1\n").arg(c.FUsage))) << c.FUsage.toStdString();
  }
  for (const TOptionHelp& o : OptionHelp()) {
    EXPECT_TRUE(help.contains(QLatin1String(o.FUsage))) << o.FUsage;
    EXPECT_TRUE(man.contains(QStringLiteral(".B %1\n").arg(QLatin1String(o.FUsage)))) << o.FUsage;
  }
  EXPECT_TRUE(man.startsWith(QLatin1String(".TH IDEHOST 1 ")));
}

}  // namespace
