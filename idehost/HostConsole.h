// The console of the host's window: a line to type any script command into, with a history
// (Up, Down) and completion (Tab) of command names and of the files the host has open, above the
// answers: each line run, the callbacks it sent, what the last one returned, and every message
// of the host, the script and the expectations.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

class QLineEdit;
class QPlainTextEdit;
class THost;
class TScriptRunner;

class THostConsole : public QObject {
 public:
  THostConsole(THost& Host, TScriptRunner& Runner);
  ~THostConsole() override;

  // Shows TEXT as a line of the console: at once for a line typed into it; from a script, with
  // the lines said in the same iFlushMs, so that a long burst is laid out and drawn once a turn.
  void Say(const QString& strText);
  // Shows what was said and is not shown yet.
  void Flush();
  // Says once, the first time capture is found off, why the list stays empty: after a line typed
  // into the console, and once a script has run (not while it runs: its next line may switch
  // capture on).
  void HintCapture();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Run();
  void Complete();
  void Browse(int iStep);

  THost& FHost;
  TScriptRunner& FRunner;
  QPlainTextEdit* FLog = nullptr;
  QLineEdit* FInput = nullptr;
  QStringList FHistory;
  qsizetype FHistoryAt = 0;
  bool FHinted = false;
  bool FTyping = false;            // a line typed into the console is running
  QPointer<QToolButton> FCapture;  // the plug-in's Capture button, once found
  static constexpr int iFlushMs = 50;
  QStringList FPending;
  QTimer FFlush;
};
