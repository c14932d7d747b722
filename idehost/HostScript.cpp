#include "HostScript.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>

namespace {
void PrintLine(FILE* f, const QString& s) {
  std::fputs(s.toUtf8().constData(), f);
  std::fputc('\n', f);
  std::fflush(f);
}
}  // namespace

TScriptRunner::TScriptRunner(THost& Host) : FHost(Host) {
  RegisterCommands();
  Out = [](const QString& s) { PrintLine(stdout, s); };
  Warn = [](const QString& s) { PrintLine(stderr, QStringLiteral("idehost: ") + s); };
}

void CheckWordCount(const TCommand& Command, const TWords& w) {
  const size_t skip = Command.FGroup == TCommandGroup::Expectation ? 2 : 1;
  const size_t n = w.size() - skip;
  if (n < Command.FMin || n > Command.FMax)
    ScriptFail(QStringLiteral("wrong number of words: usage: %1").arg(Command.FUsage));
}

void TScriptRunner::CallText(const QString& strCommand) {
  const QString shown = JoinWords(SplitWords(strCommand));
  // With nothing loaded the callback reaches no notifier; the trace says so rather than list it
  // as if it happened.
  if (FTrace)
    Out(QStringLiteral("call ") + shown + (FHost.Loaded() ? QString() : QStringLiteral("  (nothing loaded)")));
  FSent << shown;
  RunLine(QStringLiteral("call ") + strCommand);
}

int TScriptRunner::RunFile(const QString& strFileName) {
  QFile f(strFileName);
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s:0: cannot read the script: %s\n", strFileName.toLocal8Bit().constData(),
                 f.errorString().toLocal8Bit().constData());
    return 2;
  }
  return RunText(QString::fromUtf8(f.readAll()), strFileName);
}

int TScriptRunner::RunText(const QString& strText, const QString& strName) {
  const QStringList lines = strText.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (Stopping && Stopping()) {
      FStopped = true;
      return 0;
    }
    FWhere = QStringLiteral("%1:%2").arg(strName).arg(i + 1);
    try {
      RunLine(line);
    } catch (const TScriptError& e) {
      std::fprintf(stderr, "%s: %s\n", FWhere.toLocal8Bit().constData(), e.FMessage.toUtf8().constData());
      if (OnFailure) OnFailure(FWhere + QStringLiteral(": ") + e.FMessage);
      return e.FStatus;
    }
  }
  return 0;
}

void TScriptRunner::RunLine(const QString& strLine) {
  const QString trimmed = strLine.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) return;
  const TWords w = SplitWords(strLine);
  if (w.empty()) return;
  // What `expect call` checks is what the last command other than an expectation sent.
  if (FDepth == 0 && !w[0].Is("expect")) FSent.clear();
  // An action's own callbacks run through here too; only the script's lines are paced.
  ++FDepth;
  try {
    Execute(w);
  } catch (...) {
    --FDepth;
    throw;
  }
  --FDepth;
  if (FDepth == 0) {
    ++FLinesRun;
    if (w[0].Is("expect")) ++FExpectationsHeld;
    if (AfterLine) AfterLine(strLine);
    if (FPace > 0) Wait(FPace);
  }
}

void TScriptRunner::Wait(int iMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < iMs && !(Stopping && Stopping())) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  QApplication::processEvents();
}

void TScriptRunner::Execute(const TWords& w) {
  const TWord& c = w[0];
  if (c.FQuoted) ScriptFail(QStringLiteral("a command name cannot be quoted"));
  const TCommand* command = FindCommand(c.FText);
  if (!command)
    ScriptFail(QStringLiteral("unknown command %1: expected a host command, call, expect or an IDE action (see idehost "
                              "--help, or help in the console)")
                   .arg(Quoted(c.FText)));
  CheckWordCount(*command, w);
  command->FRun(*this, w);
}
