// idehost: a substitute IDE that loads the notification plug-in and drives it from scripts.
#include <pwd.h>
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Host.h"
#include "HostConsole.h"
#include "HostDemo.h"
#include "HostHelp.h"
#include "HostLayout.h"
#include "HostScript.h"
#include "HostSignals.h"

namespace {

constexpr int iMaxPace = 3600000;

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
  out << QString()
      << QStringLiteral("Editor: %1").arg(s.FEditFile.isEmpty() ? QStringLiteral("(no window active)") : s.FEditFile);
  out << QStringLiteral("Debugger: %1")
             .arg(s.FProcess.isEmpty() ? QStringLiteral("(no process)") : s.FProcess + QStringLiteral(" running"));
  for (const auto& b : s.FBreakpoints) out << QStringLiteral("  breakpoint %1 @ %2").arg(b.first).arg(b.second);
  out << QStringLiteral("Messages: %1")
             .arg(s.FMessageGroups.isEmpty() ? QStringLiteral("(no groups)")
                                             : s.FMessageGroups.join(QStringLiteral(", ")));
  return out.join(QLatin1Char('\n'));
}

void AddStateView(THost& host, TScriptRunner& runner, THostLayout* layout) {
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
  // Drawn anew at most once a turn of the event loop, not once a line of a long burst.
  auto* redraw = new QTimer(view);
  redraw->setSingleShot(true);
  redraw->setInterval(50);
  QObject::connect(redraw, &QTimer::timeout, view, [&host, view] { view->setPlainText(IdeState(host)); });
  runner.AfterLine = [&host, redraw, layout](const QString&) {
    if (!redraw->isActive()) redraw->start();
    layout->Arrange(host.LogForm());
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
  std::fprintf(stderr, "idehost: %s\n%s", strMessage.toLocal8Bit().constData(), UsageText().toLocal8Bit().constData());
  std::exit(2);
}

// Qt's own options that take the next word as their value.
bool QtOptionTakesValue(const char* a) {
  const char* name = a + (a[1] == '-' ? 2 : 1);
  if (std::strchr(name, '=')) return false;
  static const char* const withValue[] = {
      "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "qwindowicon", "qwindowtitle",
      "style",    "stylesheet",         "session",       "display", "geometry",        "name",        "title"};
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
        OptionError(
            QStringLiteral("--pace takes a number of milliseconds from 0 to %1, not \"%2\"").arg(iMaxPace).arg(v));
      o.FPace = int(ms);
    } else if (a[0] == '-' && a[1] && std::strcmp(a, "--")) {
      // Qt's own (-style, -platform, -reverse...): Qt takes them, and refuses none; what it leaves
      // is unknown to both.
      const QByteArray name = QByteArray(a + (a[1] == '-' ? 2 : 1)).split('=').front();
      if (name == "platform") o.FPlatformGiven = true;
      o.FQtArgs.push_back(argv[i]);
      if (QtOptionTakesValue(a) && i + 1 < argc) o.FQtArgs.push_back(argv[++i]);
    } else {
      OptionError(
          QStringLiteral("unexpected word %1 (a script is given with --script FILE)").arg(QString::fromLocal8Bit(a)));
    }
  }
  if (o.FDemo && !o.FScript.isEmpty()) OptionError(QStringLiteral("--script and --demo exclude each other"));
  return o;
}

// DIR as an absolute path that exists, for XDG_DATA_HOME or XDG_CONFIG_HOME; false (and said)
// when it cannot be made.
bool PointAt(const char* strVariable, const QString& strDir, const char* strOption) {
  const QString abs = QDir(strDir).absolutePath();
  if (!QDir().mkpath(abs)) {
    std::fprintf(stderr, "idehost: %s: cannot make the folder %s\n", strOption, abs.toLocal8Bit().constData());
    return false;
  }
  qputenv(strVariable, QFile::encodeName(abs));
  return true;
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

// The offscreen platform says on standard error that it cannot raise or grab a window each time a
// menu or a dialog opens; that tells a script's reader nothing.
QtMessageHandler GQtHandler = nullptr;
void DropOffscreenNotes(QtMsgType eType, const QMessageLogContext& Context, const QString& strMessage) {
  if (eType == QtWarningMsg && strMessage.startsWith(QLatin1String("This plugin does not support "))) return;
  if (GQtHandler) GQtHandler(eType, Context, strMessage);
  else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(eType, Context, strMessage)));
}
}  // namespace

namespace {
// The application property the plug-in counts the records it could keep nowhere in.
constexpr const char* strRecordsLostProperty = "TrelIDENotifiers.RecordsLost";
}  // namespace

int main(int argc, char** argv) {
  TOptions o = ParseOptions(argc, argv);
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
    if (!fresh->isValid())
      OptionError(QStringLiteral("--fresh: cannot make a temporary folder: %1").arg(fresh->errorString()));
    if (!PointAt("XDG_DATA_HOME", fresh->filePath(QStringLiteral("data")), "--fresh") ||
        !PointAt("XDG_CONFIG_HOME", fresh->filePath(QStringLiteral("config")), "--fresh"))
      return 2;
  }
  // Without a session (a terminal, CI) Qt picks a runtime folder of its own and warns about it on
  // every start; the same folder, made as Qt would make it, without the warning.
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const QString run =
        fresh ? fresh->filePath(QStringLiteral("run")) : QDir::tempPath() + QStringLiteral("/runtime-") + UserName();
    if (QDir().mkpath(run) &&
        QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
  }
  if ((!o.FDataDir.isEmpty() && !PointAt("XDG_DATA_HOME", o.FDataDir, "--data-dir")) ||
      (!o.FConfigDir.isEmpty() && !PointAt("XDG_CONFIG_HOME", o.FConfigDir, "--config-dir")))
    return 2;

  int qtArgc = int(o.FQtArgs.size());
  o.FQtArgs.push_back(nullptr);
  GQtHandler = qInstallMessageHandler(DropOffscreenNotes);
  QApplication app(qtArgc, o.FQtArgs.data());
  if (qtArgc > 1) {
    // Returned, not exited: the fresh folder goes with the return.
    std::fprintf(stderr, "idehost: unknown option %s\n%s", o.FQtArgs[1], UsageText().toLocal8Bit().constData());
    return 2;
  }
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
    // About 30 pictures a second while a script runs unpaced in the window.
    if (!o.FHeadless) runner.FYieldMs = 33;
    std::unique_ptr<THostConsole> console;
    THostLayout* layout = nullptr;  // the main window's
    if (!o.FHeadless) {
      layout = new THostLayout(host.MainWindow());
      AddStateView(host, runner, layout);
      console = std::make_unique<THostConsole>(host, runner);
      layout->Restore();
      host.MainWindow()->show();
    }
    // Kept while the plug-in's dock is still there, once.
    auto keepLayout = [&layout] {
      if (layout) layout->Save();
      layout = nullptr;
    };
    const bool scripted = !o.FScript.isEmpty() || o.FDemo;
    const QString name = o.FDemo ? QStringLiteral("demo") : o.FScript;
    if (scripted) {
      status = o.FDemo ? runner.RunText(DemoScript(o.FHeadless), name) : runner.RunFile(o.FScript);
      if (console && !THostStop::Requested()) console->HintCapture();
    } else {
      host.Load();
      if (runner.AfterLine) runner.AfterLine(QString());
      if (console) console->HintCapture();
    }
    if (!o.FHeadless && !THostStop::Requested()) {
      QObject::connect(&app, &QApplication::aboutToQuit, [&host, &keepLayout] {
        keepLayout();
        host.Unload();
      });
      const int rc = app.exec();
      if (status == 0) status = rc;
    }
    keepLayout();
    host.Unload();
    // A signal sets the status; a closed window ends with what the script came to (0 when it was
    // stopped by it).
    if (THostStop::Requested()) {
      if (THostStop::Status() != 0) status = THostStop::Status();
    } else if (scripted && status == 0 && o.FHeadless && !o.FQuiet) {
      std::printf("%s: %lld lines run, %lld expectations held\n", name.toLocal8Bit().constData(),
                  (long long)runner.FLinesRun, (long long)runner.FExpectationsHeld);
    }
  }
  // Records the plug-in could keep nowhere (it said how many and why): a status of its own,
  // whatever the script came to.
  if (app.property(strRecordsLostProperty).toLongLong() > 0) status = 3;
  return status;
}
