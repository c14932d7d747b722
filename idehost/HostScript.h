// The script runner of idehost: runs a script's lines, one command a line, through the command
// table (HostCommandTable.h); the words of a line are cut by HostWords.h.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "Host.h"
#include "HostCommandTable.h"
#include "HostWords.h"

class TScriptRunner {
 public:
  explicit TScriptRunner(THost& Host);

  // Runs a whole script; returns the exit status and prints FILE:LINE: and the reason on
  // standard error for 1 and 2.
  int RunFile(const QString& strFileName);
  int RunText(const QString& strText, const QString& strName);
  // Runs one line; raises TScriptError. Output of dump and the like goes to Out.
  void RunLine(const QString& strLine);

  // Where dump and other output go (standard output by default).
  std::function<void(const QString&)> Out;
  // Where warnings go (standard error by default): a call with nothing loaded.
  std::function<void(const QString&)> Warn;
  // Also told a script's failure, FILE:LINE: and the reason, besides standard error.
  std::function<void(const QString&)> OnFailure;
  // Called before each line of the script runs (the console echoes it above its answers), and
  // after it (the GUI shows the IDE's state).
  std::function<void(const QString&)> BeforeLine;
  std::function<void(const QString&)> AfterLine;
  // In the window: while a script runs with no pace, the event loop is given a turn about every
  // FYieldMs milliseconds (more when a turn takes long) so the window keeps drawing; 0 (headless)
  // never between lines.
  int FYieldMs = 0;
  // Milliseconds to wait between commands.
  int FPace = 0;
  // Asked before each line and while waiting: true ends the script there (a signal, the window
  // closed). RunText then returns 0 and FStopped is set.
  std::function<bool()> Stopping;
  bool FStopped = false;
  // The script's own lines run so far (not blank, not comments), and the expectations that held.
  qsizetype FLinesRun = 0;
  qsizetype FExpectationsHeld = 0;

  // The last call's answer and var parameter, as texts.
  QString FLastResult;
  QString FLastVar;

  THost& Host() { return FHost; }
  // Delivers one callback to every notifier of TARGET; the words after the target.
  void Call(const TWords& w, size_t iFirst);
  // An action's callback, written as the words of a call line; printed when tracing.
  void CallText(const QString& strCommand);
  // Whether the actions print each callback they send.
  bool FTrace = false;
  // The callbacks the last command sent, as call words.
  QStringList FSent;
  // Runs the event loop for MS milliseconds (less when the script is stopped).
  void Wait(int iMs);
  // Whether the line that runs is the script's own (not one an action runs for it).
  bool AtScriptLevel() const { return FDepth == 1; }
  // FILE:LINE of the script line that runs, for warnings.
  const QString& Where() const { return FWhere; }

 private:
  void Execute(const TWords& w);
  // One turn of the event loop when FYieldMs have passed since the last.
  void Yield();

  THost& FHost;
  int FDepth = 0;
  QElapsedTimer FSinceYield;
  qint64 FNextYieldMs = 0;
  QString FWhere;
};

// Every callback name `call` knows, as the interfaces spell it.
QStringList CallbackNames();

// Checks the count of words after a command's name (or after `expect NAME`).
void CheckWordCount(const TCommand& Command, const TWords& w);
