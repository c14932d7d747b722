// idehost: a substitute IDE that loads the notification plug-in and drives it from scripts.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPalette>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Host.h"
#include "HostDemo.h"
#include "HostScript.h"
#include "HostSignals.h"

namespace {

const char* const strUsage =
    "usage: idehost [--plugin PATH] [--script FILE | --demo] [--headless] [--pace MS] [--fresh] [--quiet]\n"
    "               [--data-dir DIR] [--config-dir DIR] [--palette dark] [Qt options]\n";
constexpr int iMaxPace = 3600000;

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

// The options of the command line; what is not the host's own goes to Qt.
struct TOptions {
  QString FPlugin, FScript, FDataDir, FConfigDir;
  bool FDemo = false, FHeadless = false, FHelp = false, FFresh = false, FQuiet = false, FDark = false;
  bool FPlatformGiven = false;
  int FPace = -1;
  std::vector<char*> FQtArgs;
};

[[noreturn]] void OptionError(const QString& strMessage) {
  std::fprintf(stderr, "idehost: %s\n%s", strMessage.toLocal8Bit().constData(), strUsage);
  std::exit(2);
}

// Qt's own options that take the next word as their value.
bool QtOptionTakesValue(const char* a) {
  const char* name = a + (a[1] == '-' ? 2 : 1);
  if (std::strchr(name, '=')) return false;
  static const char* const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                          "qwindowicon", "qwindowtitle", "style", "stylesheet", "session", "display",
                                          "geometry", "name", "title"};
  for (const char* v : withValue)
    if (!std::strcmp(name, v)) return true;
  return false;
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions o;
  o.FQtArgs.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto value = [&](const char* name) -> QString {
      if (i + 1 >= argc) OptionError(QStringLiteral("%1 needs a value").arg(QLatin1String(name)));
      return QString::fromLocal8Bit(argv[++i]);
    };
    if (!std::strcmp(a, "--plugin")) o.FPlugin = value("--plugin");
    else if (!std::strcmp(a, "--script")) o.FScript = value("--script");
    else if (!std::strcmp(a, "--demo")) o.FDemo = true;
    else if (!std::strcmp(a, "--headless")) o.FHeadless = true;
    else if (!std::strcmp(a, "--fresh")) o.FFresh = true;
    else if (!std::strcmp(a, "--quiet")) o.FQuiet = true;
    else if (!std::strcmp(a, "--data-dir")) o.FDataDir = value("--data-dir");
    else if (!std::strcmp(a, "--config-dir")) o.FConfigDir = value("--config-dir");
    else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) o.FHelp = true;
    else if (!std::strcmp(a, "--palette")) {
      const QString v = value("--palette");
      if (v != QLatin1String("dark")) OptionError(QStringLiteral("--palette takes dark, not \"%1\"").arg(v));
      o.FDark = true;
    } else if (!std::strcmp(a, "--pace")) {
      const QString v = value("--pace");
      bool ok = false;
      const qlonglong ms = v.toLongLong(&ok, 10);
      if (!ok || v.startsWith(QLatin1Char('+')) || ms < 0 || ms > iMaxPace)
        OptionError(QStringLiteral("--pace takes a number of milliseconds from 0 to %1, not \"%2\"").arg(iMaxPace).arg(v));
      o.FPace = int(ms);
    } else if (a[0] == '-' && a[1] && std::strcmp(a, "--")) {
      // Qt's own (-style, -platform, -reverse...): Qt takes them, and refuses none; what it leaves
      // is unknown to both.
      const QByteArray name = QByteArray(a + (a[1] == '-' ? 2 : 1)).split('=').front();
      if (name == "platform") o.FPlatformGiven = true;
      o.FQtArgs.push_back(argv[i]);
      if (QtOptionTakesValue(a) && i + 1 < argc) o.FQtArgs.push_back(argv[++i]);
    } else {
      OptionError(QStringLiteral("unexpected word %1 (a script is given with --script FILE)").arg(QString::fromLocal8Bit(a)));
    }
  }
  if (o.FDemo && !o.FScript.isEmpty()) OptionError(QStringLiteral("--script and --demo exclude each other"));
  return o;
}

// DIR as an absolute path that exists, for XDG_DATA_HOME or XDG_CONFIG_HOME.
void PointAt(const char* strVariable, const QString& strDir, const char* strOption) {
  const QString abs = QDir(strDir).absolutePath();
  if (!QDir().mkpath(abs)) OptionError(QStringLiteral("%1: cannot make the folder %2").arg(QLatin1String(strOption), abs));
  qputenv(strVariable, QFile::encodeName(abs));
}

// The user's login name, or the number when it has none.
QString UserName() {
  const passwd* pw = getpwuid(getuid());
  return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(getuid());
}

// The dark Fusion palette, for the whole program.
void UseDarkPalette() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette p;
  const QColor window(45, 45, 48), base(30, 30, 30), text(230, 230, 230), dim(128, 128, 128), accent(42, 130, 218);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, window);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, dim);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(53, 53, 56));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(255, 80, 80));
  p.setColor(QPalette::Light, QColor(70, 70, 74));
  p.setColor(QPalette::Midlight, QColor(60, 60, 64));
  p.setColor(QPalette::Mid, QColor(40, 40, 42));
  p.setColor(QPalette::Dark, QColor(25, 25, 26));
  p.setColor(QPalette::Shadow, QColor(10, 10, 10));
  p.setColor(QPalette::Link, accent);
  p.setColor(QPalette::Highlight, accent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, r, dim);
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
  QApplication::setPalette(p);
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o = ParseOptions(argc, argv);
  RegisterHostActions();
  if (o.FHelp) {
    std::fputs(HelpText().toUtf8().constData(), stdout);
    return 0;
  }
  // With no display there is no window to show: run offscreen.
  if (!o.FHeadless && !o.FPlatformGiven && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    o.FHeadless = true;
  if (o.FHeadless) qputenv("QT_QPA_PLATFORM", "offscreen");

  // The plug-in's files, before anything reads where they are. The fresh folder goes at exit,
  // after the plug-in has written into it.
  std::unique_ptr<QTemporaryDir> fresh;
  if (o.FFresh) {
    fresh = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/idehost-XXXXXX"));
    if (!fresh->isValid()) OptionError(QStringLiteral("--fresh: cannot make a temporary folder: %1").arg(fresh->errorString()));
    PointAt("XDG_DATA_HOME", fresh->filePath(QStringLiteral("data")), "--fresh");
    PointAt("XDG_CONFIG_HOME", fresh->filePath(QStringLiteral("config")), "--fresh");
  }
  // Without a session (a terminal, CI) Qt picks a runtime folder of its own and warns about it on
  // every start; the same folder, made as Qt would make it, without the warning.
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const QString run = fresh ? fresh->filePath(QStringLiteral("run"))
                              : QDir::tempPath() + QStringLiteral("/runtime-") + UserName();
    if (QDir().mkpath(run) &&
        QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
  }
  if (!o.FDataDir.isEmpty()) PointAt("XDG_DATA_HOME", o.FDataDir, "--data-dir");
  if (!o.FConfigDir.isEmpty()) PointAt("XDG_CONFIG_HOME", o.FConfigDir, "--config-dir");

  int qtArgc = int(o.FQtArgs.size());
  o.FQtArgs.push_back(nullptr);
  QApplication app(qtArgc, o.FQtArgs.data());
  if (qtArgc > 1) OptionError(QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(o.FQtArgs[1])));
  QApplication::setApplicationName(QStringLiteral("idehost"));
  QApplication::setApplicationDisplayName(QStringLiteral("IDE Host"));
  if (o.FDark) UseDarkPalette();
  // The IDE's forms ask for Windows fonts; a metric-compatible face keeps their widths.
  QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"));
  QApplication::setQuitOnLastWindowClosed(true);

  int status = 0;
  {
    THost host(o.FPlugin.isEmpty() ? DefaultPlugin() : o.FPlugin, o.FHeadless);
    TScriptRunner runner(host);
    THostStop stop(host.MainWindow());
    stop.OnStop = [&app] { app.quit(); };
    runner.Stopping = &THostStop::Requested;
    // In the window the demo goes slowly enough to read each line as it arrives.
    runner.FPace = o.FPace >= 0 ? o.FPace : o.FHeadless ? 0 : o.FDemo ? 800 : 400;
    if (!o.FHeadless) {
      AddStateView(host, runner);
      AddConsole(host, runner);
      host.MainWindow()->show();
    }
    const bool scripted = !o.FScript.isEmpty() || o.FDemo;
    const QString name = o.FDemo ? QStringLiteral("demo") : o.FScript;
    if (scripted) {
      status = o.FDemo ? runner.RunText(DemoScript(o.FHeadless), name) : runner.RunFile(o.FScript);
    } else {
      host.Load();
      if (runner.AfterLine) runner.AfterLine(QString());
    }
    if (!o.FHeadless && !THostStop::Requested()) {
      QObject::connect(&app, &QApplication::aboutToQuit, [&host] { host.Unload(); });
      const int rc = app.exec();
      if (status == 0) status = rc;
    }
    host.Unload();
    if (THostStop::Requested()) {
      status = THostStop::Status();
    } else if (scripted && status == 0 && o.FHeadless && !o.FQuiet) {
      std::printf("%s: %lld lines run, %lld expectations held\n", name.toLocal8Bit().constData(),
                  (long long)runner.FLinesRun, (long long)runner.FExpectationsHeld);
    }
  }
  return status;
}
