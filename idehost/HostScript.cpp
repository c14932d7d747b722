#include "HostScript.h"

#include "HostPrintable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

namespace {
// A script is text a person wrote: far below this. More is a mistake (a device, a log file).
constexpr qsizetype iMaxScriptBytes = qsizetype(64) << 20;

// The script's bytes: a regular file, or a pipe read to its end (--script /dev/stdin). A
// directory or a device is no script: reading one would fail, block or never end.
bool ReadScript(const QString& strFileName, QByteArray& Bytes, QString& strError) {
  const QByteArray path = QFile::encodeName(strFileName);
  struct stat st {};
  if (::stat(path.constData(), &st) != 0) {
    strError = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  auto kind = [](mode_t m) -> const char* {
    if (S_ISREG(m) || S_ISFIFO(m)) return nullptr;
    if (S_ISDIR(m)) return "it is a directory";
    if (S_ISCHR(m) || S_ISBLK(m)) return "it is a device";
    return "it is not a file";
  };
  if (const char* k = kind(st.st_mode)) {
    strError = QString::fromLatin1(k);
    return false;
  }
  // A named pipe waits here for its writer, as a reader of a pipe expects.
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    strError = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  // What was opened, which may not be what was looked at a moment before.
  if (::fstat(fd, &st) != 0 || kind(st.st_mode)) {
    strError = QString::fromLatin1(kind(st.st_mode) ? kind(st.st_mode) : "it cannot be examined");
    ::close(fd);
    return false;
  }
  Bytes.clear();
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      strError = QString::fromLocal8Bit(std::strerror(errno));
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    if (Bytes.size() + got > iMaxScriptBytes) {
      strError = QStringLiteral("it is larger than %1 MiB").arg(iMaxScriptBytes >> 20);
      ::close(fd);
      return false;
    }
    Bytes.append(buf, got);
  }
  ::close(fd);
  return true;
}
}  // namespace

int TScriptRunner::RunFile(const QString& strFileName) {
  QByteArray bytes;
  QString strError;
  if (!ReadScript(strFileName, bytes, strError)) {
    std::fprintf(stderr, "%s:0: cannot read the script: %s\n", PrintableText(strFileName).toLocal8Bit().constData(),
                 PrintableText(strError).toLocal8Bit().constData());
    return 2;
  }
  return RunText(QString::fromUtf8(bytes), strFileName);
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
      // What the script holds is shown as dump shows texts: no byte of it drives the terminal.
      std::fprintf(stderr, "%s: %s\n", PrintableText(FWhere).toLocal8Bit().constData(),
                   PrintableText(e.FMessage).toUtf8().constData());
      if (OnFailure) OnFailure(FWhere + QStringLiteral(": ") + e.FMessage);
      return e.FStatus;
    }
  }
  return 0;
}

void TScriptRunner::RunLine(const QString& strLine) {
  const QString trimmed = strLine.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) return;
  if (FDepth == 0 && BeforeLine) BeforeLine(strLine);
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
    else if (FYieldMs > 0) Yield();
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

void TScriptRunner::Yield() {
  if (FSinceYield.isValid() && FSinceYield.elapsed() < FNextYieldMs) return;
  QElapsedTimer turn;
  turn.start();
  QApplication::processEvents();
  // A turn that took long (a loaded machine, a large window) is followed by a longer run of
  // lines: the window's drawing never takes more than a third of the script's time.
  FNextYieldMs = std::max<qint64>(FYieldMs, 2 * turn.elapsed());
  FSinceYield.start();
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
