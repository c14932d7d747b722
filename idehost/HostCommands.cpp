// The command table, and the host's own commands and the user's: what the IDE does by itself
// (loading, modules, files) and what a person does in the plug-in's window.
#include "HostCommands.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <cstring>

#include "HostAboutBox.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {
std::vector<TCommand>& Table() {
  static std::vector<TCommand> table;
  return table;
}

bool IsExpectation(const TCommand& c) { return c.FGroup == TCommandGroup::Expectation; }

void Add(const char* name, const char* usage, const char* help, TCommandGroup group, size_t iMin, size_t iMax,
         std::function<void(TScriptRunner&, const TWords&)> run) {
  AddCommand({QString::fromLatin1(name), QString::fromLatin1(usage), QString::fromUtf8(help), group, iMin, iMax,
              std::move(run)});
}
}  // namespace

const std::vector<TCommand>& Commands() { return Table(); }

void AddCommand(TCommand Command) {
  for (TCommand& c : Table())
    if (c.FName == Command.FName && IsExpectation(c) == IsExpectation(Command)) {
      c = std::move(Command);
      return;
    }
  Table().push_back(std::move(Command));
}

const TCommand* FindCommand(const QString& strName, bool boolExpectation) {
  for (const TCommand& c : Table())
    if (c.FName == strName && IsExpectation(c) == boolExpectation) return &c;
  return nullptr;
}

QStringList CommandNames(bool boolExpectation) {
  QStringList out;
  for (const TCommand& c : Table())
    if (IsExpectation(c) == boolExpectation) out << c.FName;
  return out;
}

void RegisterCommands() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterHostCommands();
  RegisterUserCommands();
  RegisterExpectations();
  RegisterListCommands();
  RegisterHostActions();
}

// ---------------------------------------------------------------------------------------------
// Help
// ---------------------------------------------------------------------------------------------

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

namespace {

const char* GroupTitle(TCommandGroup g) {
  switch (g) {
    case TCommandGroup::Host: return "Host commands";
    case TCommandGroup::Callback: return "Callbacks";
    case TCommandGroup::User: return "Acting as the user, in the plug-in's window";
    case TCommandGroup::Expectation: return "Expectations (a TEXT or VALUE may be written: like REGEX)";
    case TCommandGroup::Action:
      return "The IDE's own actions (what a user does; each sends the IDE's callbacks in order)";
  }
  return "";
}

QString OneHelp(const TCommand& c, int iWidth) {
  return QStringLiteral("  %1\n").arg(c.FUsage) + Wrapped(c.FHelp, 6, iWidth);
}
}  // namespace

QString CommandHelp(int iWidth) {
  QString s;
  for (TCommandGroup g : {TCommandGroup::Host, TCommandGroup::Callback, TCommandGroup::User, TCommandGroup::Expectation,
                          TCommandGroup::Action}) {
    s += QStringLiteral("\n%1:\n").arg(QLatin1String(GroupTitle(g)));
    for (const TCommand& c : Table())
      if (c.FGroup == g) s += OneHelp(c, iWidth);
  }
  return s;
}

QString CommandHelpFor(const QString& strPrefix) {
  QString s;
  const bool expectation = strPrefix.startsWith(QLatin1String("expect "));
  const QString name = expectation ? strPrefix.mid(7).trimmed() : strPrefix;
  for (const TCommand& c : Table())
    if ((expectation ? IsExpectation(c) : true) && c.FName.startsWith(name)) s += OneHelp(c, 100);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Host commands
// ---------------------------------------------------------------------------------------------

namespace {
const char* const strServiceList =
    "ide, versioncontrol, compile, ideinsight, message, storage, editor, debugger, modules, aboutbox, splash or "
    "services";

TServiceId ServiceWord(const TWord& w) {
  TServiceId id;
  if (w.FQuoted || !ServiceFromName(w.FText, id))
    ScriptFail(QStringLiteral("unknown service %1: expected %2").arg(Quoted(w.FText), QLatin1String(strServiceList)));
  return id;
}

THostModule* KnownModule(TScriptRunner& r, const TWord& w) {
  THostModule* m = r.Host().FindModule(w.FText);
  if (!m)
    ScriptFail(QStringLiteral("the host has no module %1: expected the file of a module or project it has")
                   .arg(Quoted(w.FText)));
  return m;
}

// What a user sees, as text: the window's panels, buttons, columns and every row; the host's
// splash, about box and menu entries. A NUL, a line break or a tab in a message shows as \0, \n,
// \r or \t, so that the row stays one line and goes on past it; any other control character
// (ESC, DEL, the C1 controls) as \xHH, so that no message drives the terminal that shows the dump
// (a backslash stays as it is: paths read as the user wrote them).
QString Printable(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (u == 0) out += QLatin1String("\\0");
    else if (u == u'\n') out += QLatin1String("\\n");
    else if (u == u'\r') out += QLatin1String("\\r");
    else if (u == u'\t') out += QLatin1String("\\t");
    else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
    else out += c;
  }
  return out;
}

void Dump(TScriptRunner& r) {
  TWindowProbe::SubmitRows(r.Host());
  QApplication::processEvents();
  THost& h = r.Host();
  const TWindowProbe probe(h);
  QStringList out;
  out << QStringLiteral("loaded: %1").arg(h.Loaded() ? QStringLiteral("True") : QStringLiteral("False"));
  if (TDockableForm* f = h.LogForm()) {
    out << QStringLiteral("window: %1").arg(f->windowTitle());
    const QList<QLabel*> panels = probe.Panels();
    for (qsizetype i = 0; i < panels.size(); ++i) out << QStringLiteral("panel %1: %2").arg(i).arg(panels[i]->text());
    for (QToolButton* b : probe.Buttons())
      out << QStringLiteral("button %1 %2%3")
                 .arg(b->objectName(), Quoted(TWindowProbe::ButtonName(b)),
                      b->isCheckable() ? (b->isChecked() ? QStringLiteral(" [checked]") : QStringLiteral(" [ ]"))
                                       : QString());
    if (auto* ud = f->findChild<QSpinBox*>(QStringLiteral("udLogRetention")))
      out << QStringLiteral("retention: %1").arg(ud->value());
    QTableView* v = probe.View();
    out << QStringLiteral("columns: %1, %2")
               .arg(v->horizontalHeader()->sectionSize(0))
               .arg(v->horizontalHeader()->sectionSize(1));
    QAbstractItemModel* m = probe.AllRows();
    const int rows = m->rowCount();
    out << QStringLiteral("rows: %1 (%2 visible)").arg(rows).arg(v->model()->rowCount());
    for (int row = 0; row < rows; ++row) {
      const QVariant vis = m->data(m->index(row, 0), Qt::UserRole);
      out << QStringLiteral("row %1%2: %3 | %4")
                 .arg(row)
                 .arg(vis.isValid() && !vis.toBool() ? QStringLiteral(" (hidden)") : QString())
                 .arg(Printable(m->data(m->index(row, 0), Qt::DisplayRole).toString()),
                      Printable(m->data(m->index(row, 1), Qt::DisplayRole).toString()));
    }
  } else {
    out << QStringLiteral("window: none");
  }
  for (const THostPluginEntry& e : h.FSplashEntries)
    out << QStringLiteral("splash: %1 | %2").arg(e.FTitle, e.FLicenseStatus);
  for (const QString& s : h.FSplashMessages) out << QStringLiteral("splash message: %1").arg(s);
  for (const THostPluginEntry& e : h.FAboutEntries)
    out << QStringLiteral("about %1: %2 | %3 | %4 | %5")
               .arg(e.FIndex)
               .arg(e.FTitle, e.FDescription, e.FLicenseStatus, e.FSKUName);
  for (const QString& s : h.FMenuItems) out << QStringLiteral("menu: %1").arg(s);
  // Panels, titles and entries too may hold what a plug-in or a script put there.
  for (QString& line : out) line = Printable(line);
  r.Out(out.join(QLatin1Char('\n')));
}
}  // namespace

void RegisterHostCommands() {
  using G = TCommandGroup;
  Add("load", "load",
      "loads the plug-in module and calls its entry point with the host's services, showing the splash screen while it "
      "loads; a failure is reported and leaves the plug-in unloaded",
      G::Host, 0, 0, [](TScriptRunner& r, const TWords&) { r.Host().Load(); });
  Add("unload", "unload", "releases the wizard, then unloads the module (the plug-in writes its log)", G::Host, 0, 0,
      [](TScriptRunner& r, const TWords&) { r.Host().Unload(); });
  Add("restart", "restart", "unload, then load", G::Host, 0, 0, [](TScriptRunner& r, const TWords&) {
    r.Host().Unload();
    r.Host().Load();
  });
  Add("without", "without SERVICE",
      "the following loads do not offer SERVICE: ide, versioncontrol, compile, ideinsight, message, storage, editor, "
      "debugger, modules, aboutbox, splash, or services (no services interface at all)",
      G::Host, 1, 1, [](TScriptRunner& r, const TWords& w) { r.Host().SetOffered(ServiceWord(w[1]), false); });
  Add("with", "with SERVICE", "the following loads offer SERVICE again", G::Host, 1, 1,
      [](TScriptRunner& r, const TWords& w) { r.Host().SetOffered(ServiceWord(w[1]), true); });
  Add("index", "index TARGET N",
      "the next add operation of TARGET (a service, aboutbox, or modules: the next notifier attached to any module) "
      "returns N; a negative N refuses it",
      G::Host, 2, 2, [](TScriptRunner& r, const TWords& w) {
        const int64_t n = ParseInteger(w[2], QStringLiteral("the index"));
        TServiceId id;
        if (w[1].FQuoted || !ServiceFromName(w[1].FText, id) || id == TServiceId::splash || id == TServiceId::services)
          ScriptFail(QStringLiteral("unknown index target %1: expected ide, versioncontrol, compile, ideinsight, "
                                    "message, storage, editor, debugger, aboutbox or modules")
                         .arg(Quoted(w[1].FText)));
        if (id == TServiceId::modules) r.Host().SetNextModuleIndex(int32_t(n));
        else if (id == TServiceId::aboutbox) r.Host().SetNextAboutIndex(int32_t(n));
        else r.Host().NotifierList(id).SetNextIndex(int32_t(n));
      });
  Add("module", "module FILE", "the host now has a module for FILE; no notification is sent", G::Host, 1, 1,
      [](TScriptRunner& r, const TWords& w) { r.Host().AddModule(w[1].FText, false); });
  Add("project", "project FILE", "the host now has a project for FILE; no notification is sent", G::Host, 1, 1,
      [](TScriptRunner& r, const TWords& w) { r.Host().AddModule(w[1].FText, true); });
  Add("forget", "forget FILE",
      "the host drops its module for FILE and releases the notifiers still attached to it; no notification is sent",
      G::Host, 1, 1, [](TScriptRunner& r, const TWords& w) {
        KnownModule(r, w[1]);
        r.Host().ForgetModule(w[1].FText);
      });
  Add("open", "open FILE",
      "the IDE's sequence for a user opening FILE: FileNotification ofnFileOpening, the module (a project for .dproj, "
      ".dpk, .groupproj), ofnFileOpened",
      G::Host, 1, 1, [](TScriptRunner& r, const TWords& w) {
        const QString file = w[1].FText;
        r.CallText(QStringLiteral("ide FileNotification ofnFileOpening %1 False").arg(WordOf(file)));
        if (!r.Host().FindModule(file)) r.Host().AddModule(file, THost::IsProjectFileName(file));
        r.CallText(QStringLiteral("ide FileNotification ofnFileOpened %1 False").arg(WordOf(file)));
      });
  Add("close", "close FILE", "FileNotification ofnFileClosing, then the module goes as with forget", G::Host, 1, 1,
      [](TScriptRunner& r, const TWords& w) {
        const QString file = w[1].FText;
        r.CallText(QStringLiteral("ide FileNotification ofnFileClosing %1 False").arg(WordOf(file)));
        r.Host().ForgetModule(file);
        // Its editor window goes with it.
        THost::TSession& s = r.Host().FSession;
        s.FEditWindows.removeIf([&](const QString& f) { return f.compare(file, Qt::CaseInsensitive) == 0; });
        if (s.FEditFile.compare(file, Qt::CaseInsensitive) == 0) s.FEditFile.clear();
      });
  Add("rename", "rename OLD NEW",
      "BeforeRename OLD NEW to the notifiers attached to OLD's module, the module's file name becomes NEW, then "
      "AfterRename OLD NEW",
      G::Host, 2, 2, [](TScriptRunner& r, const TWords& w) {
        THostModule* m = KnownModule(r, w[1]);
        const QString q1 = WordOf(w[1].FText), q2 = WordOf(w[2].FText);
        r.CallText(QStringLiteral("module %1 BeforeRename %1 %2").arg(q1, q2));
        m->SetFileName(w[2].FText);
        r.CallText(QStringLiteral("module %1 AfterRename %2 %1").arg(q2, q1));
      });
  Add("wait", "wait MS", "runs the host's event loop for MS milliseconds (timers fire, the window repaints)", G::Host,
      1, 1, [](TScriptRunner& r, const TWords& w) {
        const int64_t ms = ParseInteger(w[1], QStringLiteral("the milliseconds"));
        if (ms < 0 || ms > 3600000)
          ScriptFail(QStringLiteral("expected the milliseconds from 0 to 3600000, got %1").arg(ms));
        r.Wait(int(ms));
      });
  Add("screenshot", "screenshot FILE", "saves a PNG picture of the host's main window (also when headless)", G::Host, 1,
      1, [](TScriptRunner& r, const TWords& w) {
        TWindowProbe::SubmitRows(r.Host());
        QApplication::processEvents();
        if (!r.Host().MainWindow()->grab().save(w[1].FText, "PNG"))
          ScriptFail(QStringLiteral("cannot write the screenshot %1").arg(Quoted(w[1].FText)));
      });
  Add("about-screenshot", "about-screenshot FILE", "saves a PNG picture of the about box as it would show now", G::Host,
      1, 1, [](TScriptRunner& r, const TWords& w) {
        if (!SaveAboutPicture(r.Host(), w[1].FText))
          ScriptFail(QStringLiteral("cannot write the picture of the about box %1").arg(Quoted(w[1].FText)));
      });
  Add("dump", "dump",
      "prints what a user sees: the status bar panels, the tool buttons with their checked state, every row of the "
      "list (hidden or not; a NUL shows as \\0), the splash, about box and menu entries",
      G::Host, 0, 0, [](TScriptRunner& r, const TWords&) { Dump(r); });
  Add("trace", "trace on|off", "prints each callback the IDE's actions send, as call words", G::Host, 1, 1,
      [](TScriptRunner& r, const TWords& w) {
        if (!w[1].Is("on") && !w[1].Is("off"))
          ScriptFail(QStringLiteral("expected on or off, got %1").arg(Quoted(w[1].FText)));
        r.FTrace = w[1].Is("on");
      });
  Add("closewindow", "closewindow",
      "the user closes the host's main window: the script ends there, the plug-in is unloaded normally (its log is "
      "written) and idehost exits with 0",
      G::Host, 0, 0, [](TScriptRunner& r, const TWords&) { r.Host().MainWindow()->close(); });
  Add("help", "help [COMMAND]", "lists the commands, or those whose name starts with COMMAND (help expect r)", G::Host,
      0, 2, [](TScriptRunner& r, const TWords& w) {
        if (w.size() == 1) {
          r.Out(CommandHelp(100).trimmed());
          return;
        }
        const QString prefix = w.size() == 3 ? w[1].FText + QLatin1Char(' ') + w[2].FText : w[1].FText;
        const QString help = CommandHelpFor(prefix);
        if (help.isEmpty()) ScriptFail(QStringLiteral("no command starts with %1").arg(Quoted(prefix)));
        r.Out(help.trimmed().prepend(QStringLiteral("  ")));
      });

  Add("call", "call TARGET METHOD ARG...",
      "delivers one callback to every notifier the host holds for TARGET (wizard, ide, versioncontrol, compile, "
      "ideinsight, message, storage, editor, debugger, or module FILE); the number of arguments picks the form of an "
      "overloaded callback. Arguments: string: a word; Boolean: True|False; integer; enumeration: its name or ordinal; "
      "project/module: FILE or nil; message group, process, popup menu: NAME or nil; breakpoint: FILE LINE or nil; "
      "edit "
      "window: CLASS CAPTION, noform or nil; edit view: TOPROW or nil; dockable form: CLASS CAPTION or nil; IDE "
      "Insight "
      "service: COUNT or nil; context: object, session (the IDE Insight session's) or nil; string list: [ WORD... ] or "
      "nil; pointer: decimal or 0xHEX",
      G::Callback, 2, iManyWords, [](TScriptRunner& r, const TWords& w) {
        // A script's own call with nothing loaded is most likely a forgotten load: say so, and go on.
        if (r.AtScriptLevel() && !r.Host().Loaded())
          r.Warn(QStringLiteral("%1: no plug-in is loaded: the call reaches no notifier").arg(r.Where()));
        r.Call(w, 1);
      });
}

// ---------------------------------------------------------------------------------------------
// Acting as the user
// ---------------------------------------------------------------------------------------------

namespace {
void SendKey(QWidget* target, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// A key NAME with its modifiers (Ctrl+Shift+End), sent as a keyboard would: a letter with Ctrl
// carries its control character, as X11 gives it.
void SendNamedKey(QWidget* target, const QString& strName) {
  // The modifiers lead, each with its +; what is left is the key (U+XXXX holds a + of its own).
  QString k = strName;
  Qt::KeyboardModifiers mods;
  static const std::pair<const char*, Qt::KeyboardModifier> modifiers[] = {{"Ctrl+", Qt::ControlModifier},
                                                                           {"Shift+", Qt::ShiftModifier},
                                                                           {"Alt+", Qt::AltModifier},
                                                                           {"Meta+", Qt::MetaModifier}};
  for (bool more = true; more;) {
    more = false;
    for (const auto& [name, mod] : modifiers)
      if (k.size() > int(strlen(name)) && k.startsWith(QLatin1String(name))) {
        mods |= mod;
        k = k.mid(qsizetype(strlen(name)));
        more = true;
      }
  }
  static const struct {
    const char* FName;
    int FKey;
    const char* FText;
  } keys[] = {{"Backspace", Qt::Key_Backspace, "\b"},
              {"Escape", Qt::Key_Escape, "\x1b"},
              {"Tab", Qt::Key_Tab, "\t"},
              {"Return", Qt::Key_Return, "\r"},
              {"End", Qt::Key_End, ""},
              {"Home", Qt::Key_Home, ""},
              {"PageUp", Qt::Key_PageUp, ""},
              {"PageDown", Qt::Key_PageDown, ""},
              {"Up", Qt::Key_Up, ""},
              {"Down", Qt::Key_Down, ""}};
  for (const auto& n : keys)
    if (k == QLatin1String(n.FName)) return SendKey(target, n.FKey, QString::fromLatin1(n.FText), mods);
  if (k.size() == 1 && k[0].unicode() < 128 && k[0].isLetter()) {
    const char16_t upper = k[0].toUpper().unicode();
    QString text = (mods & Qt::ShiftModifier) ? QString(QChar(upper)) : k.toLower();
    if (mods & Qt::ControlModifier) text = QString(QChar(upper - u'A' + 1));
    return SendKey(target, Qt::Key_A + (upper - u'A'), text, mods);
  }
  if (k.startsWith(QLatin1String("U+"))) {
    bool ok = false;
    const uint code = k.mid(2).toUInt(&ok, 16);
    if (!ok || code > 0x10FFFF) ScriptFail(QStringLiteral("bad key %1: expected U+XXXX").arg(Quoted(k)));
    return SendKey(target, Qt::Key_unknown, QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1), mods);
  }
  ScriptFail(QStringLiteral("unknown key %1: expected Backspace, Escape, Tab, Return, End, Home, PageUp, PageDown, "
                            "Up, Down, a letter or U+XXXX, with modifiers joined by + (Ctrl+C)")
                 .arg(Quoted(strName)));
}
}  // namespace

void RegisterUserCommands() {
  using G = TCommandGroup;
  Add("click", "click NAME",
      "presses the window's tool button NAME: an object name (tbtnCapture, tbtnClear) or a category's display name "
      "(\"Compile Notifications\")",
      G::User, 1, 1, [](TScriptRunner& r, const TWords& w) { TWindowProbe(r.Host()).Button(w[1].FText)->click(); });
  Add("type", "type TEXT", "gives the list the keyboard focus and presses the keys of TEXT's characters", G::User, 1, 1,
      [](TScriptRunner& r, const TWords& w) {
        QTableView* v = TWindowProbe(r.Host()).View();
        v->setFocus();
        for (QChar ch : w[1].FText)
          SendKey(v, ch.isLetterOrNumber() && ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown),
                  QString(ch));
      });
  Add("key", "key NAME",
      "one key press into the list: Backspace, Escape, Tab, Return, End, Home, PageUp, PageDown, Up, Down, a letter, "
      "or U+XXXX for any character; modifiers joined by +: Ctrl+A, Ctrl+C, Shift+Down, Ctrl+End",
      G::User, 1, 1, [](TScriptRunner& r, const TWords& w) {
        QTableView* v = TWindowProbe(r.Host()).View();
        v->setFocus();
        SendNamedKey(v, w[1].FText);
      });
  Add("retention", "retention N", "sets the Log Retention up-down to N days", G::User, 1, 1,
      [](TScriptRunner& r, const TWords& w) {
        QSpinBox* ud = TWindowProbe(r.Host()).Retention();
        const int64_t n = ParseInteger(w[1], QStringLiteral("the retention"));
        if (n < ud->minimum() || n > ud->maximum())
          ScriptFail(QStringLiteral("expected the retention from %1 to %2, got %3")
                         .arg(ud->minimum())
                         .arg(ud->maximum())
                         .arg(n));
        ud->setValue(int(n));
      });
  Add("column", "column N WIDTH",
      "sets the width of the list's column N to WIDTH pixels, as a drag of the header would; the window keeps widths "
      "from its least (16 or more) to 10000",
      G::User, 2, 2, [](TScriptRunner& r, const TWords& w) {
        const int64_t n = ParseInteger(w[1], QStringLiteral("the column"));
        const int64_t width = ParseInteger(w[2], QStringLiteral("the width"));
        QHeaderView* h = TWindowProbe(r.Host()).View()->horizontalHeader();
        if (n < 0 || n >= h->count())
          ScriptFail(QStringLiteral("the list has no column %1: expected 0 to %2").arg(n).arg(h->count() - 1));
        // The widths the window keeps: what it reads back at its next start, where a narrower
        // column than its image (16) or the header allows, or one wider than 10000, is refused.
        const int lo = std::max(16, h->minimumSectionSize()), hi = 10000;
        if (width < lo || width > hi)
          ScriptFail(QStringLiteral("expected the width in pixels from %1 to %2, got %3").arg(lo).arg(hi).arg(width));
        h->resizeSection(int(n), int(width));
      });
}
