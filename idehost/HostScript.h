// The script language of idehost: one command a line, cut into words; host commands, callbacks,
// acting as the user, and expectations.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "Host.h"

// A word of a script line; a quoted word is never a keyword ("nil" in quotes is the text nil).
struct TWord {
  QString FText;
  bool FQuoted = false;
  bool Is(const char* s) const { return !FQuoted && FText == QLatin1String(s); }
};

// A script line that cannot be run (exit status 2) or an expectation that failed (exit status 1).
struct TScriptError {
  int FStatus;
  QString FMessage;
};

// Cuts a line into words; raises TScriptError for an unterminated quote.
std::vector<TWord> SplitWords(const QString& strLine);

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
  // Called after each line of the script (the GUI shows the IDE's state).
  std::function<void(const QString&)> AfterLine;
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

  // Commands of the host's own actions (save, compile...): name, words after it.
  using TAction = std::function<void(TScriptRunner&, const std::vector<TWord>&)>;
  struct TActionInfo {
    QString FName;
    QString FUsage;
    QString FHelp;
    TAction FRun;
  };
  static std::vector<TActionInfo>& Actions();

  THost& Host() { return FHost; }
  // Delivers one callback to every notifier of TARGET; the words after the target.
  void Call(const std::vector<TWord>& w, size_t iFirst);
  // An action's callback, written as the words of a call line; printed when tracing.
  void CallText(const QString& strCommand);
  // Whether the actions print each callback they send.
  bool FTrace = false;
  // The callbacks the last command sent, as call words.
  QStringList FSent;

 private:
  void Execute(const std::vector<TWord>& w);
  void Expect(const std::vector<TWord>& w);
  void Dump();
  void Wait(int iMs);

  THost& FHost;
  int FDepth = 0;
  // FILE:LINE of the script line that runs, for warnings.
  QString FWhere;
};

// The words as a line, each quoted only where it has to be.
QString JoinWords(const std::vector<TWord>& w);
// Raises the script error of a line that cannot be run.
[[noreturn]] void ScriptFail(const QString& strMessage);
// Reads a decimal number (optionally negative); raises a script error when it is not one.
int64_t ParseInteger(const TWord& w, const QString& strWhat);
