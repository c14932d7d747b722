/*
 * Builds a dock with a log and an input line, and hooks itself into the script runner and the host
 * so that what they report ends up in that log. A typed line goes from Run to the runner, whose
 * hooks answer through Say. Say only queues text; Flush writes the queue to the log, either from a
 * short timer or directly after a typed line. Up, Down and Tab are caught before the input line
 * sees them, for the history and the completion.
 */
#include "HostConsole.h"

#include <QDockWidget>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "HostProbe.h"
#include "HostScript.h"

THostConsole::THostConsole(THost& Host, TScriptRunner& Runner) : FHost(Host), FRunner(Runner) {
  auto* dock = new QDockWidget(QStringLiteral("Console"), Host.MainWindow());
  dock->setObjectName(QStringLiteral("ConsoleDock"));
  auto* w = new QWidget(dock);
  auto* layout = new QVBoxLayout(w);
  FLog = new QPlainTextEdit(w);
  FLog->setObjectName(QStringLiteral("ConsoleLog"));
  FLog->setReadOnly(true);
  // The log drops its oldest lines beyond this number, and Flush reads the same limit to cut its
  // queue.
  FLog->setMaximumBlockCount(5000);
  FLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  FLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  FInput = new QLineEdit(w);
  FInput->setObjectName(QStringLiteral("ConsoleInput"));
  FInput->setPlaceholderText(QStringLiteral("a script command, e.g. open C:\\Src\\Unit1.pas (help lists them)"));
  FInput->installEventFilter(this);
  layout->addWidget(FLog);
  layout->addWidget(FInput);
  dock->setWidget(w);
  Host.MainWindow()->addDockWidget(Qt::RightDockWidgetArea, dock);

  FRunner.Out = [this](const QString& s) { Say(s); };
  FRunner.Warn = [this](const QString& s) { Say(QStringLiteral("    ") + s); };
  FHost.OnMessage = [this](const QString& s) { Say(QStringLiteral("    idehost: ") + s); };
  FRunner.OnFailure = [this](const QString& s) { Say(s); };
  // Every line run, typed or from a script, shows first, then its answer: what it printed, the
  // callbacks it sent and what the last one returned; with nothing loaded, that they reached no
  // notifier.
  FRunner.BeforeLine = [this](const QString& line) { Say(QStringLiteral("> ") + line); };
  // Unlike the hooks above, this one may already be in use: the earlier function is kept and
  // called first, as assigning alone would drop it.
  auto state = FRunner.AfterLine;
  FRunner.AfterLine = [this, state](const QString& line) {
    if (state) state(line);
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('#'))) return;
    // With no plug-in the callbacks are only counted; neither their names nor a result is shown.
    if (!FHost.Loaded() && !FRunner.FSent.isEmpty()) {
      Say(QStringLiteral("    no plug-in is loaded: %1 callback(s) reached no notifier (load)")
              .arg(FRunner.FSent.size()));
      return;
    }
    for (const QString& c : FRunner.FSent) Say(QStringLiteral("    call ") + c);
    if ((!FRunner.FSent.isEmpty() || t.startsWith(QLatin1String("call "))) && !FRunner.FLastResult.isEmpty())
      Say(QStringLiteral("    result: ") + FRunner.FLastResult);
    if (t.startsWith(QLatin1String("expect "))) Say(QStringLiteral("    held"));
    // A script may switch capture on a line later: it hears of capture once it has run.
    if (FHost.Loaded() && FTyping) HintCapture();
  };
  connect(FInput, &QLineEdit::returnPressed, this, [this] { Run(); });
  FFlush.setSingleShot(true);
  FFlush.setInterval(iFlushMs);
  connect(&FFlush, &QTimer::timeout, this, [this] { Flush(); });
}

THostConsole::~THostConsole() {
  FHost.OnMessage = nullptr;
  FRunner.Out = nullptr;
  FRunner.Warn = nullptr;
  FRunner.OnFailure = nullptr;
  FRunner.BeforeLine = nullptr;
}

void THostConsole::Say(const QString& strText) {
  FPending << strText;
  // A running timer is not started again, so a steady burst cannot put the output off: lines said
  // at 0 and 40 ms both show at about 50 ms.
  if (!FFlush.isActive()) FFlush.start();
}

void THostConsole::Flush() {
  // Flush is also called directly, and the timer would otherwise still fire for a queue already
  // written.
  FFlush.stop();
  if (FPending.isEmpty()) return;
  // Only what the console keeps is laid out.
  const qsizetype keep = FLog->maximumBlockCount();
  // With 5200 entries waiting and a limit of 5000, the first 200 are dropped unseen.
  if (keep > 0 && FPending.size() > keep) FPending.remove(0, FPending.size() - keep);
  FLog->appendPlainText(FPending.join(QLatin1Char('\n')));
  FPending.clear();
}

void THostConsole::HintCapture() {
  // The hint is given once in the console's life, not once a load. Finding capture on does not use
  // it up, so a later line can still bring it.
  if (FHinted || !FHost.LogForm()) return;
  // Looked for once a load (the button goes with its window), not once a line.
  if (!FCapture) FCapture = FHost.LogForm()->findChild<QToolButton*>(QStringLiteral("tbtnCapture"));
  QToolButton* capture = FCapture;
  if (!capture || capture->isChecked()) return;
  FHinted = true;
  Say(QStringLiteral("    Capture is off, so the list stays empty:"));
  Say(QStringLiteral("    press Capture (its first tool button) or type capture on"));
}

void THostConsole::Run() {
  const QString line = FInput->text();
  FInput->clear();
  // A line equal to the one before it is stored once, and a blank one not at all, though both are
  // still run.
  if (!line.trimmed().isEmpty() && (FHistory.isEmpty() || FHistory.back() != line)) FHistory << line;
  // One past the newest entry, so the first Up shows the line just run.
  FHistoryAt = FHistory.size();
  // Lets the AfterLine hook give the capture hint. A script error is caught before the flag is
  // cleared, so a failed line does not leave it set.
  FTyping = true;
  try {
    FRunner.RunLine(line);
  } catch (const TScriptError& e) {
    Say(QStringLiteral("    ") + e.FMessage);
  }
  FTyping = false;
  Flush();
}

void THostConsole::Browse(int iStep) {
  if (FHistory.isEmpty()) return;
  // With 3 lines stored, position 3 is the empty line below them: Up goes to 2, the newest, and
  // Down from there empties the input. Going further at either end stays put.
  FHistoryAt = std::clamp<qsizetype>(FHistoryAt + iStep, 0, FHistory.size());
  FInput->setText(FHistoryAt < FHistory.size() ? FHistory[FHistoryAt] : QString());
}

void THostConsole::Complete() {
  const QString text = FInput->text();
  // Without a space lastIndexOf gives -1, so start is 0 and the whole text is the word. For
  // "expect co" start is 7, the word "co" and before holds "expect".
  const qsizetype start = text.lastIndexOf(QLatin1Char(' ')) + 1;
  const QString word = text.mid(start);
  const QStringList before = text.left(start).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QStringList candidates;
  if (before.isEmpty()) {
    candidates = CommandNames();
  } else if (before.size() == 1 && before[0] == QLatin1String("expect")) {
    candidates = CommandNames(true);
  } else if (before.size() == 1 && before[0] == QLatin1String("help")) {
    candidates = CommandNames() << QStringLiteral("expect");
  } else {
    // Any later word may be the name of an open file; the few commands tested below are offered
    // service names as well.
    for (const auto& m : FHost.Modules()) candidates << WordOf(m->GetFileName());
    if (before.size() == 1 && before[0] == QLatin1String("call"))
      candidates << QStringLiteral("wizard") << QStringLiteral("module");
    if (before.size() == 1 && (before[0] == QLatin1String("call") || before[0] == QLatin1String("with") ||
                               before[0] == QLatin1String("without") || before[0] == QLatin1String("index")))
      for (int i = 0; i < int(TServiceId::Count); ++i) candidates << ServiceName(TServiceId(i));
  }
  QStringList matches;
  for (const QString& c : candidates)
    if (c.startsWith(word, Qt::CaseInsensitive) && !matches.contains(c)) matches << c;
  if (matches.isEmpty()) return;
  // The longest beginning the matches share; with one match, the word and a space.
  QString common = matches.front();
  // Case is ignored and the first match's spelling kept. If only "compare" and
  // "comparison-screenshot" match, "compa" grows to "compar". When the matches share no more than
  // was typed, they are listed instead.
  for (const QString& m : matches) {
    qsizetype n = 0;
    while (n < common.size() && n < m.size() && common[n].toLower() == m[n].toLower()) ++n;
    common.truncate(n);
  }
  if (matches.size() == 1) common += QLatin1Char(' ');
  else if (common.size() <= word.size()) Say(QStringLiteral("    ") + matches.join(QStringLiteral("  ")));
  FInput->setText(text.left(start) + (common.size() >= word.size() ? common : word));
}

bool THostConsole::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FInput && Event->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(Event);
    // Returning true ends the key's handling here, so that Tab, for one, does not move the focus
    // away.
    if (k->key() == Qt::Key_Up) return Browse(-1), true;
    if (k->key() == Qt::Key_Down) return Browse(1), true;
    // Flushed at once, so that a list of matches shows without waiting for the timer.
    if (k->key() == Qt::Key_Tab) return Complete(), Flush(), true;
  }
  return QObject::eventFilter(Watched, Event);
}
