/*
 * Builds the program's help in two forms, plain text for the terminal and roff for a man page,
 * from one set of texts, one option table and the command table, so that the two say the same. The
 * plain form wraps each text to a width of 100; the man page escapes it and leaves the filling of
 * lines to roff. For the commands the man page takes the finished plain text apart again by its
 * indentation, so it depends on the layout that CommandHelp gives. Both forms register the
 * commands before they ask for that text.
 */
#include "HostHelp.h"

#include <QRegularExpression>
#include <QStringList>

#include "HostCommandTable.h"

namespace {
// This text and those below go into both forms, so they hold neither markup nor line breaks. They
// are read as Latin-1, unlike the help of the options, which is read as UTF-8.
const char* const strAbout =
    "Loads the IDE notification plug-in (TrelIDENotifiers.so) and plays the IDE's part toward it: it offers the "
    "IDE's services, keeps the modules and projects the IDE has open, docks the plug-in's window, and sends the "
    "IDE's notifications from a script, the built-in demonstration session, or commands typed into its console.";

// The two signal statuses follow the shell's custom of 128 plus the signal's number: 128 + 2 for
// SIGINT and 128 + 15 for SIGTERM.
const char* const strRunning =
    "Without --script or --demo the window opens with the plug-in loaded; type commands into the console on the "
    "right of the window (help lists them; Up and Down go through the history, Tab completes). Closing the main "
    "window, SIGINT (Ctrl+C) or SIGTERM end a running script or the demo, unload the plug-in normally, so that it "
    "writes its log, and exit with 130 (SIGINT), 143 (SIGTERM) or 0 (the window closed); a second SIGINT ends at "
    "once.";

// Scripts that call the program rely on these numbers, so the text has to change along with them;
// 1 is the status ExpectFail ends with.
const char* const strStatus =
    "0 when the script ran to its end and every expectation held (a headless script then prints FILE: N lines run, "
    "M expectations held, unless --quiet); 1 at the first expectation that failed; 2 for a script that cannot be "
    "run (an unreadable file, an unknown command, a wrong argument) or a wrong option. For 1 and 2 FILE:LINE: and "
    "the reason go to standard error, and the plug-in is still unloaded normally. 3, whatever else the run came to, "
    "when the plug-in could keep some of its records nowhere (neither in its log nor in a side file beside it: a "
    "full disk, a read-only folder); standard error says how many and why.";

// By the rule for quotes, "say ""hi""" is the single word say "hi".
const char* const strLines =
    "One command a line; blank lines and lines starting with # are skipped. Words are cut at spaces and tabs; "
    "\"a b\" holds spaces, and inside quotes \"\" is one \". Backslashes are plain characters. The bare word nil is "
    "an absent object (\"nil\" in quotes is the text nil).";

const char* const strFiles =
    "The log: $XDG_DATA_HOME/Ombrevale/TrelIDENotifiers.log (~/.local/share/... by default). The window's "
    "settings: $XDG_CONFIG_HOME/Ombrevale/TrelIDENotifications.conf (~/.config/...). --fresh, --data-dir and "
    "--config-dir move them.";

// TEXT safe in roff: backslashes doubled, a leading dot or quote kept from being a request.
QString Roff(const QString& strText) {
  // Backslashes go first, because the steps below add some of their own that must stay as they
  // are. `a\b-c` becomes `a\eb\-c`.
  QString s = QString(strText).replace(QLatin1Char('\\'), QLatin1String("\\e"));
  // Keeps a hyphen a plain minus sign, so that an option copied from the page still works.
  s.replace(QLatin1Char('-'), QLatin1String("\\-"));
  // Only the start of the text is looked at, so a text is passed as one line.
  if (s.startsWith(QLatin1Char('.')) || s.startsWith(QLatin1Char('\''))) s.prepend(QLatin1String("\\&"));
  return s;
}
}  // namespace

const std::vector<TOptionHelp>& OptionHelp() {
  // Built at the first call and kept until the program ends, so the reference stays valid. Both
  // forms list the options in this order.
  static const std::vector<TOptionHelp> options = {
      {"--plugin PATH",
       "the plug-in module to load (default: TrelIDENotifiers.so beside idehost, or the installed one)"},
      {"--script FILE", "run FILE, one command a line"},
      {"--demo", "run the built-in demonstration session (a morning's work in the IDE)"},
      {"--headless", "show no window (the offscreen platform); when the script ends, unload the plug-in and exit"},
      {"--pace MS",
       "wait MS milliseconds (0 to 3600000) between commands (default: 0 headless; in the window 400, "
       "and 800 for the demo)"},
      {"--fresh",
       "the plug-in's data and settings in a new temporary folder, removed at exit, so that a script runs "
       "the same every time"},
      {"--quiet", "no summary line at the end of a headless script"},
      {"--data-dir DIR", "the plug-in's data (its log) in DIR/Ombrevale, as XDG_DATA_HOME=DIR"},
      {"--config-dir DIR", "the window's settings in DIR/Ombrevale, as XDG_CONFIG_HOME=DIR"},
      {"--palette dark", "the whole program with a dark Fusion palette"},
      {"Qt options", "Qt's own options (-style, -platform, -stylesheet, -reverse...) go to Qt"},
      {"--help", "print this help and exit"},
  };
  return options;
}

QString UsageText() {
  // Written by hand, not made from OptionHelp: a new option has to be added here as well.
  return QStringLiteral(
      "usage: idehost [--plugin PATH] [--script FILE | --demo] [--headless] [--pace MS] [--fresh] [--quiet]\n"
      "               [--data-dir DIR] [--config-dir DIR] [--palette dark] [Qt options]\n");
}

QString HelpText() {
  RegisterCommands();
  QString s = UsageText() + QLatin1Char('\n') + Wrapped(QLatin1String(strAbout), 0, 100);
  s += QStringLiteral("\nOptions:\n");
  for (const TOptionHelp& o : OptionHelp())
    s += QStringLiteral("  %1\n").arg(QLatin1String(o.FUsage)) + Wrapped(QString::fromUtf8(o.FHelp), 6, 100);
  s += QLatin1Char('\n') + Wrapped(QLatin1String(strRunning), 0, 100);
  s += QStringLiteral("\nExit status:\n") + Wrapped(QLatin1String(strStatus), 2, 100);
  s += QStringLiteral("\nScript lines:\n") + Wrapped(QLatin1String(strLines), 2, 100);
  // CommandHelp brings its own headings, so none is added here.
  s += CommandHelp(100);
  s += QStringLiteral("\nFiles:\n") + Wrapped(QLatin1String(strFiles), 2, 100);
  return s;
}

QString ManPage() {
  RegisterCommands();
  QStringList m;
  // The empty quotes hold the place of the date, so that the two texts after them land in the
  // fields for the source and the manual.
  m << QStringLiteral(".TH IDEHOST 1 \"\" \"idehost\" \"User Commands\"");
  m << QStringLiteral(".SH NAME")
    << QStringLiteral("idehost \\- a substitute IDE that loads the TrelIDENotifiers plug-in");
  m << QStringLiteral(".SH SYNOPSIS") << QStringLiteral(".B idehost");
  for (const TOptionHelp& o : OptionHelp()) {
    const QString u = QString::fromLatin1(o.FUsage);
    // Left out of the synopsis only; the OPTIONS section below still lists it.
    if (u == QLatin1String("--help")) continue;
    m << QStringLiteral("[%1]").arg(Roff(u));
  }
  m << QStringLiteral(".SH DESCRIPTION") << Roff(QLatin1String(strAbout));
  m << QStringLiteral(".PP") << Roff(QLatin1String(strRunning));
  m << QStringLiteral(".SH OPTIONS");
  // The order of the three lines matters: .TP takes the next line as the tag and what follows as
  // its indented text.
  for (const TOptionHelp& o : OptionHelp())
    m << QStringLiteral(".TP") << QStringLiteral(".B %1").arg(Roff(QString::fromLatin1(o.FUsage)))
      << Roff(QString::fromUtf8(o.FHelp));
  m << QStringLiteral(".SH EXIT STATUS") << Roff(QLatin1String(strStatus));
  m << QStringLiteral(".SH SCRIPTS") << Roff(QLatin1String(strLines));
  // The command table, a section a group, as --help has it.
  const QStringList help = CommandHelp(100).split(QLatin1Char('\n'));
  // The indentation tells what a line is: none for a group's heading, fewer than six spaces for a
  // command's usage, six or more for its description.
  for (const QString& line : help) {
    if (line.isEmpty()) continue;
    if (!line.startsWith(QLatin1Char(' '))) {
      QString title = line;
      // Drops the closing colon of a heading if there is one; chop(0) leaves the title as it is.
      title.chop(title.endsWith(QLatin1Char(':')) ? 1 : 0);
      m << QStringLiteral(".SS %1").arg(Roff(title));
    } else if (!line.startsWith(QLatin1String("      "))) {
      m << QStringLiteral(".TP") << QStringLiteral(".B %1").arg(Roff(line.trimmed()));
    } else {
      // The wrapped lines go out one by one and roff fills them into a paragraph again. They are
      // trimmed because a leading space would start a new line in the output.
      m << Roff(line.trimmed());
    }
  }
  m << QStringLiteral(".SH FILES") << Roff(QLatin1String(strFiles));
  // Between .nf and .fi roff does not fill, so each example keeps a line of its own.
  m << QStringLiteral(".SH EXAMPLES") << QStringLiteral(".nf") << Roff(QStringLiteral("idehost --demo --pace 200"))
    << Roff(QStringLiteral("idehost --fresh --headless --script my.ide"))
    << Roff(QStringLiteral("idehost --palette dark")) << QStringLiteral(".fi");
  return m.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
