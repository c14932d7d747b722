// idehost: a substitute IDE that loads the notification plug-in and drives it from scripts.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

#include "Host.h"
#include "HostDemo.h"
#include "HostScript.h"

namespace {

const char* const strUsage =
    "usage: idehost [--plugin PATH] [--script FILE | --demo] [--headless] [--pace MS]\n";

// TEXT cut into lines of at most WIDTH characters, each indented.
QString Wrapped(const QString& strText, int iIndent, int iWidth) {
  QString out, line;
  for (const QString& word : strText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (!line.isEmpty() && iIndent + line.size() + 1 + word.size() > iWidth) {
      out += QString(iIndent, QLatin1Char(' ')) + line + QLatin1Char('\n');
      line.clear();
    }
    line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
  }
  if (!line.isEmpty()) out += QString(iIndent, QLatin1Char(' ')) + line + QLatin1Char('\n');
  return out;
}

QString HelpText() {
  QString s = QString::fromLatin1(strUsage);
  s += QStringLiteral(
      "\n"
      "Loads the IDE notification plug-in (TrelIDENotifiers.so) and plays the IDE's part toward it.\n"
      "\n"
      "Options:\n"
      "  --plugin PATH   the plug-in module (default: TrelIDENotifiers.so beside idehost, or the\n"
      "                  installed one)\n"
      "  --script FILE   run FILE, one command a line\n"
      "  --demo          run the built-in demonstration session\n"
      "  --headless      no window (offscreen); unload and exit when the script ends\n"
      "  --pace MS       wait MS milliseconds between commands (default: 0 headless; in the GUI\n"
      "                  400, and 800 for the demo)\n"
      "\n"
      "Without --script or --demo the window opens with the plug-in loaded; type commands into\n"
      "the console at its bottom. Exit status: 0 all held, 1 an expectation failed, 2 a line that\n"
      "cannot be run (FILE:LINE: and the reason go to standard error).\n"
      "\n"
      "Script lines: words cut at spaces and tabs; \"a b\" holds spaces, \"\" inside quotes is one \";\n"
      "nil is an absent object; # starts a comment line.\n"
      "\n"
      "Host commands:\n"
      "  load | unload | restart        load (with the splash screen), unload, or both\n"
      "  without SERVICE | with SERVICE withhold or offer again a service at the next load: ide,\n"
      "                                 versioncontrol, compile, ideinsight, message, storage, editor,\n"
      "                                 debugger, modules, aboutbox, splash, services\n"
      "  index TARGET N                 the next add of TARGET (a service, aboutbox or modules)\n"
      "                                 returns N; a negative N refuses it\n"
      "  module FILE | project FILE     the host has a module (project) for FILE; nothing is sent\n"
      "  forget FILE                    drop the module, releasing its notifiers; nothing is sent\n"
      "  open FILE | close FILE         the IDE's opening and closing sequences\n"
      "  rename OLD NEW                 BeforeRename, the new name, AfterRename\n"
      "  wait MS | screenshot FILE.png | about-screenshot FILE.png | dump\n"
      "  trace on|off                   print each callback the IDE actions send\n"
      "  call TARGET METHOD ARG...      one callback; TARGET: wizard, ide, versioncontrol, compile,\n"
      "                                 ideinsight, message, storage, editor, debugger, module FILE\n"
      "\n"
      "Acting as the user:\n"
      "  click NAME | type TEXT | key Backspace|Escape|Tab|Return|U+XXXX\n"
      "  retention N | column N WIDTH\n"
      "\n"
      "Expectations (TEXT may be written `like REGEX`):\n"
      "  expect loaded True|False       expect panel N TEXT       expect rows N\n"
      "  expect visible N               expect row N TEXT         expect selected N|nil\n"
      "  expect checked NAME True|False expect retention N        expect column N WIDTH\n"
      "  expect notifiers TARGET N      expect splash TEXT        expect about TEXT\n"
      "  expect about-entries N         expect splash-message TEXT\n"
      "  expect menu TEXT               expect result VALUE       expect var VALUE\n"
      "  expect calls N                 the last command sent N callbacks\n"
      "  expect call N TEXT             its N-th callback (from 0; -1 the last) as call words,\n"
      "                                 e.g. \"ide FileNotification ofnFileOpened C:\\Src\\U.pas False\"\n"
      "\n"
      "Arguments of call: string: a word; Boolean: True|False; integer; enumeration: its name or\n"
      "ordinal; project/module: FILE or nil; message group, process, popup menu: NAME or nil;\n"
      "breakpoint: FILE LINE or nil; edit window: CLASS CAPTION, noform or nil; edit view: TOPROW\n"
      "or nil; dockable form: CLASS CAPTION or nil; IDE Insight service: COUNT or nil; context:\n"
      "object (new), session (the IDE Insight session's) or nil; string list: [ WORD... ] or nil;\n"
      "pointer: decimal or 0xHEX.\n");
  if (!TScriptRunner::Actions().empty()) {
    s += QStringLiteral("\nThe IDE's own actions (what a user does; each sends the IDE's callbacks):\n");
    for (const auto& a : TScriptRunner::Actions())
      s += QStringLiteral("  %1\n%2").arg(a.FUsage, Wrapped(a.FHelp, 6, 96));
  }
  s += QStringLiteral(
      "\nFiles: the log is $XDG_DATA_HOME/Ombrevale/TrelIDENotifiers.log, the settings\n"
      "$XDG_CONFIG_HOME/Ombrevale/TrelIDENotifications.conf.\n");
  return s;
}

QString DefaultPlugin() {
  const QString dir = QCoreApplication::applicationDirPath();
  // Beside the program in the build tree; where the install puts it relative to the program.
  const QStringList candidates = {dir + QStringLiteral("/TrelIDENotifiers.so"),
                                  dir + QStringLiteral("/" IDEHOST_PLUGIN_RELDIR "/TrelIDENotifiers.so"),
                                  dir + QStringLiteral("/../lib/idehost/TrelIDENotifiers.so")};
  for (const QString& c : candidates)
    if (QFileInfo::exists(c)) return QDir::cleanPath(c);
  return candidates.front();
}

// The console dock of the GUI: type any script command, see its answer.
void AddConsole(THost& host, TScriptRunner& runner) {
  auto* dock = new QDockWidget(QStringLiteral("Console"), host.MainWindow());
  dock->setObjectName(QStringLiteral("ConsoleDock"));
  auto* w = new QWidget(dock);
  auto* layout = new QVBoxLayout(w);
  auto* log = new QPlainTextEdit(w);
  log->setReadOnly(true);
  log->setMaximumBlockCount(5000);
  log->setLineWrapMode(QPlainTextEdit::NoWrap);
  log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* input = new QLineEdit(w);
  input->setPlaceholderText(QStringLiteral("a script command, e.g. open C:\\Src\\Unit1.pas"));
  layout->addWidget(log);
  layout->addWidget(input);
  dock->setWidget(w);
  host.MainWindow()->addDockWidget(Qt::RightDockWidgetArea, dock);
  runner.Out = [log](const QString& s) { log->appendPlainText(s); };
  // Every line run, typed or from a script, shows with its answer: the callbacks it sent and
  // what the last one returned.
  auto state = runner.AfterLine;
  runner.AfterLine = [&runner, log, state](const QString& line) {
    if (state) state(line);
    if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#'))) return;
    log->appendPlainText(QStringLiteral("> ") + line);
    for (const QString& c : runner.FSent) log->appendPlainText(QStringLiteral("    call ") + c);
    if ((!runner.FSent.isEmpty() || line.trimmed().startsWith(QLatin1String("call "))) && !runner.FLastResult.isEmpty())
      log->appendPlainText(QStringLiteral("    result: ") + runner.FLastResult);
  };
  QObject::connect(input, &QLineEdit::returnPressed, input, [&runner, input, log] {
    const QString line = input->text();
    input->clear();
    try {
      runner.RunLine(line);
    } catch (const TScriptError& e) {
      log->appendPlainText(QStringLiteral("> ") + line);
      log->appendPlainText(QStringLiteral("    ") + e.FMessage);
    }
  });
}

// What the IDE has open, as its project manager and debugger would show it: the central view.
QString IdeState(THost& host) {
  QStringList out;
  out << QStringLiteral("Open files");
  if (host.Modules().empty()) out << QStringLiteral("  (none)");
  for (const auto& m : host.Modules()) {
    out << QStringLiteral("  %1%2").arg(m->GetFileName(), m->IsProject() ? QStringLiteral("  [project]") : QString());
    for (const QString& u : m->FUnits) out << QStringLiteral("      %1").arg(u);
  }
  const THost::TSession& s = host.FSession;
  out << QString() << QStringLiteral("Editor: %1").arg(s.FEditFile.isEmpty() ? QStringLiteral("(no window active)") : s.FEditFile);
  out << QStringLiteral("Debugger: %1").arg(s.FProcess.isEmpty() ? QStringLiteral("(no process)") : s.FProcess + QStringLiteral(" running"));
  for (const auto& b : s.FBreakpoints) out << QStringLiteral("  breakpoint %1 @ %2").arg(b.first).arg(b.second);
  out << QStringLiteral("Messages: %1").arg(s.FMessageGroups.isEmpty() ? QStringLiteral("(no groups)") : s.FMessageGroups.join(QStringLiteral(", ")));
  return out.join(QLatin1Char('\n'));
}

void AddStateView(THost& host, TScriptRunner& runner) {
  QMainWindow* w = host.MainWindow();
  auto* view = new QPlainTextEdit(w);
  view->setObjectName(QStringLiteral("IdeState"));
  view->setReadOnly(true);
  view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view->setPlainText(IdeState(host));
  w->setCentralWidget(view);
  // The plug-in's window takes the whole width below, as the IDE's message area does.
  w->setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
  w->setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
  runner.AfterLine = [&host, view, w](const QString&) {
    view->setPlainText(IdeState(host));
    if (TDockableForm* f = host.LogForm())
      if (auto* dock = qobject_cast<QDockWidget*>(f->parentWidget()); dock && !dock->property("sized").toBool()) {
        w->resizeDocks({dock}, {w->height() * 11 / 20}, Qt::Vertical);
        if (auto* console = w->findChild<QDockWidget*>(QStringLiteral("ConsoleDock")))
          w->resizeDocks({console}, {w->width() * 9 / 20}, Qt::Horizontal);
        dock->setProperty("sized", true);
      }
  };
}

}  // namespace

int main(int argc, char** argv) {
  QString plugin, script;
  bool demo = false, headless = false, help = false;
  int pace = -1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "idehost: %s needs a value\n%s", name, strUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (!std::strcmp(a, "--plugin")) plugin = QString::fromLocal8Bit(value("--plugin"));
    else if (!std::strcmp(a, "--script")) script = QString::fromLocal8Bit(value("--script"));
    else if (!std::strcmp(a, "--demo")) demo = true;
    else if (!std::strcmp(a, "--headless")) headless = true;
    else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) help = true;
    else if (!std::strcmp(a, "--pace")) {
      char* end = nullptr;
      const char* v = value("--pace");
      pace = int(std::strtol(v, &end, 10));
      if (!*v || *end || pace < 0) {
        std::fprintf(stderr, "idehost: --pace takes a number of milliseconds, not \"%s\"\n", v);
        return 2;
      }
    } else {
      std::fprintf(stderr, "idehost: unknown option %s\n%s", a, strUsage);
      return 2;
    }
  }
  if (demo && !script.isEmpty()) {
    std::fprintf(stderr, "idehost: --script and --demo exclude each other\n%s", strUsage);
    return 2;
  }
  RegisterHostActions();
  if (help) {
    std::fputs(HelpText().toUtf8().constData(), stdout);
    return 0;
  }
  // With no display there is no window to show: run offscreen.
  if (!headless && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    headless = true;
  if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("idehost"));
  QApplication::setApplicationDisplayName(QStringLiteral("IDE Host"));
  // The IDE's forms ask for Windows fonts; a metric-compatible face keeps their widths.
  QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"));
  QApplication::setQuitOnLastWindowClosed(true);

  int status = 0;
  {
    THost host(plugin.isEmpty() ? DefaultPlugin() : plugin, headless);
    TScriptRunner runner(host);
    // In the window the demo goes slowly enough to read each line as it arrives.
    runner.FPace = pace >= 0 ? pace : headless ? 0 : demo ? 800 : 400;
    if (!headless) {
      AddStateView(host, runner);
      AddConsole(host, runner);
      host.MainWindow()->show();
    }
    if (!script.isEmpty() || demo) {
      status = demo ? runner.RunText(DemoScript(headless), QStringLiteral("demo")) : runner.RunFile(script);
    } else {
      host.Load();
      if (runner.AfterLine) runner.AfterLine(QString());
    }
    if (!headless) {
      QObject::connect(&app, &QApplication::aboutToQuit, [&host] { host.Unload(); });
      const int rc = app.exec();
      if (status == 0) status = rc;
    }
    host.Unload();
  }
  return status;
}
