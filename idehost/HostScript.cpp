#include "HostScript.h"

#include "HostAboutBox.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <QTableView>
#include <cstdio>

void ScriptFail(const QString& strMessage) { throw TScriptError{2, strMessage}; }

namespace {
[[noreturn]] void ExpectFail(const QString& strWhat, const QString& strExpected, const QString& strGot) {
  throw TScriptError{1, QStringLiteral("expected %1 %2, got %3").arg(strWhat, strExpected, strGot)};
}

QString Quote(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

void NeedArgs(const std::vector<TWord>& w, size_t n, const char* usage) {
  if (w.size() != n) ScriptFail(QStringLiteral("wrong number of words: usage: %1").arg(QLatin1String(usage)));
}
}  // namespace

int64_t ParseInteger(const TWord& w, const QString& strWhat) {
  bool ok = false;
  const qlonglong v = w.FText.toLongLong(&ok, 10);
  if (!ok || w.FText.startsWith(QLatin1Char('+')) || w.FText != w.FText.trimmed())
    ScriptFail(QStringLiteral("expected %1 as a decimal number, got %2").arg(strWhat, Quote(w.FText)));
  if (v < INT32_MIN || v > INT32_MAX)
    ScriptFail(QStringLiteral("expected %1 from -2147483648 to 2147483647, got %2").arg(strWhat, w.FText));
  return v;
}

std::vector<TWord> SplitWords(const QString& strLine) {
  std::vector<TWord> words;
  qsizetype i = 0;
  const qsizetype n = strLine.size();
  while (i < n) {
    while (i < n && (strLine[i] == u' ' || strLine[i] == u'\t')) ++i;
    if (i >= n) break;
    TWord w;
    if (strLine[i] == u'"') {
      w.FQuoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        if (strLine[i] == u'"') {
          if (i + 1 < n && strLine[i + 1] == u'"') {
            w.FText += u'"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        w.FText += strLine[i++];
      }
      if (!closed) ScriptFail(QStringLiteral("unterminated quote: expected a closing \" (write \"\" for a \" inside quotes)"));
      if (i < n && strLine[i] != u' ' && strLine[i] != u'\t')
        ScriptFail(QStringLiteral("a closing quote followed by %1: expected a space or the end of the line after a quoted word")
                       .arg(Quote(QString(strLine[i]))));
    } else {
      while (i < n && strLine[i] != u' ' && strLine[i] != u'\t') w.FText += strLine[i++];
    }
    words.push_back(w);
  }
  return words;
}

QString JoinWords(const std::vector<TWord>& w) {
  QStringList out;
  for (const TWord& x : w) {
    const bool needs = x.FText.isEmpty() || x.FText.contains(QLatin1Char(' ')) || x.FText.contains(QLatin1Char('\t')) ||
                       x.FText.contains(QLatin1Char('"')) || (x.FQuoted && (x.FText == QLatin1String("nil") || x.FText == QLatin1String("[") || x.FText == QLatin1String("]")));
    out << (needs ? Quote(QString(x.FText).replace(QLatin1Char('"'), QLatin1String("\"\""))) : x.FText);
  }
  return out.join(QLatin1Char(' '));
}

void TScriptRunner::CallText(const QString& strCommand) {
  const QString shown = JoinWords(SplitWords(strCommand));
  if (FTrace) Out(QStringLiteral("call ") + shown);
  FSent << shown;
  RunLine(QStringLiteral("call ") + strCommand);
}

TScriptRunner::TScriptRunner(THost& Host) : FHost(Host) {
  Out = [](const QString& s) {
    std::fputs(s.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
}

int TScriptRunner::RunFile(const QString& strFileName) {
  QFile f(strFileName);
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s:0: cannot read the script: %s\n", strFileName.toLocal8Bit().constData(),
                 f.errorString().toLocal8Bit().constData());
    return 2;
  }
  return RunText(QString::fromUtf8(f.readAll()), strFileName);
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
      std::fprintf(stderr, "%s:%lld: %s\n", strName.toLocal8Bit().constData(), (long long)(i + 1),
                   e.FMessage.toUtf8().constData());
      return e.FStatus;
    }
  }
  return 0;
}

void TScriptRunner::RunLine(const QString& strLine) {
  const QString trimmed = strLine.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) return;
  const std::vector<TWord> w = SplitWords(strLine);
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
  }
  if (FDepth == 0 && AfterLine) AfterLine(strLine);
  if (FPace > 0 && FDepth == 0) Wait(FPace);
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

// ---------------------------------------------------------------------------------------------
// The plug-in's window as a user sees it
// ---------------------------------------------------------------------------------------------

namespace {
TDockableForm* Form(THost& h) {
  TDockableForm* f = h.LogForm();
  if (!f) ScriptFail(QStringLiteral("the plug-in's window does not exist"));
  return f;
}
QTableView* View(THost& h) {
  auto* v = Form(h)->findChild<QTableView*>();
  if (!v) ScriptFail(QStringLiteral("the plug-in's window has no list"));
  return v;
}
QAbstractItemModel* AllRows(THost& h) {
  auto* m = Form(h)->findChild<QAbstractItemModel*>(QStringLiteral("LogRows"));
  return m ? m : View(h)->model();
}
QList<QLabel*> Panels(THost& h) {
  auto* sb = Form(h)->findChild<QStatusBar*>(QStringLiteral("stbStatusBar"));
  if (!sb) ScriptFail(QStringLiteral("the plug-in's window has no status bar"));
  return sb->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
}
// The window's own tool buttons; Qt's toolbar extension button (shown only when the toolbar is
// too narrow) is not one of them.
QList<QToolButton*> Buttons(THost& h) {
  QList<QToolButton*> out;
  for (QToolButton* b : Form(h)->findChildren<QToolButton*>())
    if (!b->objectName().startsWith(QLatin1String("qt_"))) out << b;
  return out;
}
QString ButtonName(QToolButton* b) {
  return b->defaultAction() && !b->defaultAction()->text().isEmpty() ? b->defaultAction()->text() : b->text();
}
QToolButton* Button(THost& h, const QString& name) {
  for (QToolButton* b : Buttons(h))
    if (b->objectName() == name || (b->defaultAction() && b->defaultAction()->text() == name)) return b;
  ScriptFail(QStringLiteral("the plug-in's window has no tool button %1").arg(Quote(name)));
}
int SelectedRow(THost& h) {
  QTableView* v = View(h);
  const QModelIndexList rows = v->selectionModel() ? v->selectionModel()->selectedRows() : QModelIndexList();
  return rows.isEmpty() ? -1 : rows.first().row();
}
void SendKey(QWidget* target, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}
}  // namespace

// A value for an expectation: TEXT, or `like REGEX` matched as a whole.
namespace {
struct TExpected {
  QString FText;
  bool FLike = false;
  bool Holds(const QString& got) const {
    if (!FLike) return got == FText;
    const QRegularExpression re(QRegularExpression::anchoredPattern(FText));
    if (!re.isValid()) ScriptFail(QStringLiteral("bad regular expression %1: %2").arg(Quote(FText), re.errorString()));
    return re.match(got).hasMatch();
  }
  QString Shown() const { return FLike ? QStringLiteral("like ") + Quote(FText) : Quote(FText); }
};

TExpected ExpectedAt(const std::vector<TWord>& w, size_t pos, const char* usage) {
  if (pos + 2 == w.size() && w[pos].Is("like")) return TExpected{w[pos + 1].FText, true};
  if (pos + 1 != w.size()) ScriptFail(QStringLiteral("wrong number of words: usage: %1").arg(QLatin1String(usage)));
  return TExpected{w[pos].FText, false};
}

bool ParseBoolWord(const TWord& w) {
  if (w.Is("True")) return true;
  if (w.Is("False")) return false;
  ScriptFail(QStringLiteral("expected True or False, got %1").arg(Quote(w.FText)));
}
}  // namespace

void TScriptRunner::Expect(const std::vector<TWord>& w) {
  if (w.size() < 2)
    ScriptFail(QStringLiteral("expect needs what to check: expected loaded, panel, rows, visible, row, selected, checked, "
                              "retention, column, notifiers, splash, about, about-entries, splash-message, menu, result, var, calls or call"));
  // What a user sees is the window after it has handled what is pending.
  QApplication::processEvents();
  const TWord& what = w[1];
  auto count = [&](const char* name, int got, const char* usage) {
    NeedArgs(w, 3, usage);
    const int64_t n = ParseInteger(w[2], QLatin1String(name));
    if (n != got) ExpectFail(QLatin1String(name), QString::number(n), QString::number(got));
  };
  if (what.Is("loaded")) {
    NeedArgs(w, 3, "expect loaded True|False");
    const bool want = ParseBoolWord(w[2]);
    if (want != FHost.Loaded())
      ExpectFail(QStringLiteral("loaded"), w[2].FText, FHost.Loaded() ? QStringLiteral("True") : QStringLiteral("False"));
  } else if (what.Is("panel")) {
    if (w.size() < 4) NeedArgs(w, 4, "expect panel N TEXT");
    const int64_t n = ParseInteger(w[2], QStringLiteral("the panel"));
    const TExpected e = ExpectedAt(w, 3, "expect panel N TEXT");
    const QList<QLabel*> p = Panels(FHost);
    if (n < 0 || n >= p.size()) ScriptFail(QStringLiteral("the status bar has no panel %1").arg(n));
    if (!e.Holds(p[n]->text())) ExpectFail(QStringLiteral("panel %1").arg(n), e.Shown(), Quote(p[n]->text()));
  } else if (what.Is("rows")) {
    count("rows", AllRows(FHost)->rowCount(), "expect rows N");
  } else if (what.Is("visible")) {
    count("visible rows", View(FHost)->model()->rowCount(), "expect visible N");
  } else if (what.Is("row")) {
    if (w.size() < 4) NeedArgs(w, 4, "expect row N TEXT");
    int64_t n = ParseInteger(w[2], QStringLiteral("the row"));
    const TExpected e = ExpectedAt(w, 3, "expect row N TEXT");
    QAbstractItemModel* m = View(FHost)->model();
    const int rows = m->rowCount();
    if (n < 0) n += rows;
    if (n < 0 || n >= rows)
      ExpectFail(QStringLiteral("row %1").arg(w[2].FText), e.Shown(), QStringLiteral("no such row (%1 visible)").arg(rows));
    const QString got = m->data(m->index(int(n), 1), Qt::DisplayRole).toString();
    if (!e.Holds(got)) ExpectFail(QStringLiteral("row %1").arg(w[2].FText), e.Shown(), Quote(got));
  } else if (what.Is("selected")) {
    NeedArgs(w, 3, "expect selected N|nil");
    const int got = SelectedRow(FHost);
    const QString gotText = got < 0 ? QStringLiteral("nil") : QString::number(got);
    if (w[2].Is("nil")) {
      if (got >= 0) ExpectFail(QStringLiteral("selected"), QStringLiteral("nil"), gotText);
    } else {
      int64_t n = ParseInteger(w[2], QStringLiteral("the selected row"));
      if (n < 0) n += View(FHost)->model()->rowCount();
      if (n != got) ExpectFail(QStringLiteral("selected"), w[2].FText, gotText);
    }
  } else if (what.Is("checked")) {
    NeedArgs(w, 4, "expect checked NAME True|False");
    const bool want = ParseBoolWord(w[3]);
    const bool got = Button(FHost, w[2].FText)->isChecked();
    if (want != got) ExpectFail(QStringLiteral("checked %1").arg(Quote(w[2].FText)), w[3].FText, got ? QStringLiteral("True") : QStringLiteral("False"));
  } else if (what.Is("retention")) {
    auto* ud = Form(FHost)->findChild<QSpinBox*>(QStringLiteral("udLogRetention"));
    if (!ud) ScriptFail(QStringLiteral("the plug-in's window has no Log Retention control"));
    count("retention", ud->value(), "expect retention N");
  } else if (what.Is("column")) {
    NeedArgs(w, 4, "expect column N WIDTH");
    const int64_t n = ParseInteger(w[2], QStringLiteral("the column"));
    const int64_t width = ParseInteger(w[3], QStringLiteral("the width"));
    QHeaderView* h = View(FHost)->horizontalHeader();
    if (n < 0 || n >= h->count()) ScriptFail(QStringLiteral("the list has no column %1").arg(n));
    if (h->sectionSize(int(n)) != width)
      ExpectFail(QStringLiteral("column %1 width").arg(n), QString::number(width), QString::number(h->sectionSize(int(n))));
  } else if (what.Is("notifiers")) {
    if (w.size() < 4) NeedArgs(w, 4, "expect notifiers TARGET N");
    size_t got = 0;
    size_t pos = 2;
    TServiceId id;
    if (w[2].Is("module")) {
      NeedArgs(w, 5, "expect notifiers module FILE N");
      THostModule* m = FHost.FindModule(w[3].FText);
      got = m ? m->Notifiers().Count() : 0;
      pos = 4;
    } else if (!w[2].FQuoted && ServiceFromName(w[2].FText, id) && int(id) < iNotifierServiceCount) {
      NeedArgs(w, 4, "expect notifiers SERVICE N");
      got = FHost.NotifierList(id).Count();
      pos = 3;
    } else if (w[2].Is("aboutbox")) {
      NeedArgs(w, 4, "expect notifiers aboutbox N");
      got = FHost.FAboutEntries.size();
      pos = 3;
    } else {
      ScriptFail(QStringLiteral("unknown notifier target %1: expected ide, versioncontrol, compile, ideinsight, message, "
                                "storage, editor, debugger, aboutbox or module FILE").arg(Quote(w[2].FText)));
    }
    const int64_t n = ParseInteger(w[pos], QStringLiteral("the notifier count"));
    if (int64_t(got) != n) ExpectFail(QStringLiteral("notifiers"), QString::number(n), QString::number(got));
  } else if (what.Is("splash") || what.Is("about") || what.Is("splash-message") || what.Is("menu") ||
             what.Is("result") || what.Is("var")) {
    const QByteArray usage = QStringLiteral("expect %1 %2").arg(what.FText, what.Is("result") || what.Is("var") ? QStringLiteral("VALUE") : QStringLiteral("TEXT")).toLatin1();
    if (w.size() < 3) NeedArgs(w, 3, usage.constData());
    const TExpected e = ExpectedAt(w, 2, usage.constData());
    QString got;
    bool has = true;
    if (what.Is("splash")) {
      has = !FHost.FSplashEntries.empty();
      if (has) got = FHost.FSplashEntries.back().FTitle;
    } else if (what.Is("about")) {
      has = !FHost.FAboutEntries.empty();
      if (has) got = FHost.FAboutEntries.back().FTitle;
    } else if (what.Is("splash-message")) {
      has = !FHost.FSplashMessages.empty();
      if (has) got = FHost.FSplashMessages.back();
    } else if (what.Is("menu")) {
      for (const QString& m : FHost.FMenuItems)
        if (e.Holds(m)) return;
      ExpectFail(QStringLiteral("a menu item"), e.Shown(), QStringLiteral("[%1]").arg(FHost.FMenuItems.join(QStringLiteral(", "))));
    } else if (what.Is("result")) {
      got = FLastResult;
    } else {
      got = FLastVar;
    }
    if (!has) ExpectFail(what.FText, e.Shown(), QStringLiteral("no entry"));
    if (!e.Holds(got)) ExpectFail(what.FText, e.Shown(), Quote(got));
  } else if (what.Is("calls")) {
    count("calls", int(FSent.size()), "expect calls N");
  } else if (what.Is("call")) {
    if (w.size() < 4) NeedArgs(w, 4, "expect call N TEXT");
    int64_t n = ParseInteger(w[2], QStringLiteral("the call"));
    const TExpected e = ExpectedAt(w, 3, "expect call N TEXT");
    if (n < 0) n += FSent.size();
    if (n < 0 || n >= FSent.size())
      ExpectFail(QStringLiteral("call %1").arg(w[2].FText), e.Shown(), QStringLiteral("no such call (%1 sent)").arg(FSent.size()));
    if (!e.Holds(FSent[n])) ExpectFail(QStringLiteral("call %1").arg(w[2].FText), e.Shown(), Quote(FSent[n]));
  } else if (what.Is("about-entries")) {
    count("about entries", int(FHost.FAboutEntries.size()), "expect about-entries N");
  } else {
    ScriptFail(QStringLiteral("unknown expectation %1: expected loaded, panel, rows, visible, row, selected, checked, "
                              "retention, column, notifiers, splash, about, about-entries, splash-message, menu, result, var, calls or call")
                   .arg(Quote(what.FText)));
  }
}

void TScriptRunner::Dump() {
  QApplication::processEvents();
  QStringList out;
  out << QStringLiteral("loaded: %1").arg(FHost.Loaded() ? QStringLiteral("True") : QStringLiteral("False"));
  if (TDockableForm* f = FHost.LogForm()) {
    out << QStringLiteral("window: %1").arg(f->windowTitle());
    const QList<QLabel*> panels = Panels(FHost);
    for (qsizetype i = 0; i < panels.size(); ++i) out << QStringLiteral("panel %1: %2").arg(i).arg(panels[i]->text());
    for (QToolButton* b : Buttons(FHost))
      out << QStringLiteral("button %1 %2%3").arg(b->objectName(), Quote(ButtonName(b)),
                                                   b->isCheckable() ? (b->isChecked() ? QStringLiteral(" [checked]") : QStringLiteral(" [ ]")) : QString());
    if (auto* ud = f->findChild<QSpinBox*>(QStringLiteral("udLogRetention"))) out << QStringLiteral("retention: %1").arg(ud->value());
    QTableView* v = View(FHost);
    out << QStringLiteral("columns: %1, %2").arg(v->horizontalHeader()->sectionSize(0)).arg(v->horizontalHeader()->sectionSize(1));
    QAbstractItemModel* m = AllRows(FHost);
    const int rows = m->rowCount();
    out << QStringLiteral("rows: %1 (%2 visible)").arg(rows).arg(v->model()->rowCount());
    for (int r = 0; r < rows; ++r) {
      const QVariant vis = m->data(m->index(r, 0), Qt::UserRole);
      out << QStringLiteral("row %1%2: %3 | %4")
                 .arg(r)
                 .arg(vis.isValid() && !vis.toBool() ? QStringLiteral(" (hidden)") : QString())
                 .arg(m->data(m->index(r, 0), Qt::DisplayRole).toString(), m->data(m->index(r, 1), Qt::DisplayRole).toString());
    }
  } else {
    out << QStringLiteral("window: none");
  }
  for (const THostPluginEntry& e : FHost.FSplashEntries)
    out << QStringLiteral("splash: %1 | %2").arg(e.FTitle, e.FLicenseStatus);
  for (const QString& s : FHost.FSplashMessages) out << QStringLiteral("splash message: %1").arg(s);
  for (const THostPluginEntry& e : FHost.FAboutEntries)
    out << QStringLiteral("about %1: %2 | %3 | %4 | %5").arg(e.FIndex).arg(e.FTitle, e.FDescription, e.FLicenseStatus, e.FSKUName);
  for (const QString& s : FHost.FMenuItems) out << QStringLiteral("menu: %1").arg(s);
  Out(out.join(QLatin1Char('\n')));
}

void TScriptRunner::Execute(const std::vector<TWord>& w) {
  const TWord& c = w[0];
  if (c.FQuoted) ScriptFail(QStringLiteral("a command name cannot be quoted"));
  if (c.Is("load")) {
    NeedArgs(w, 1, "load");
    FHost.Load();
  } else if (c.Is("unload")) {
    NeedArgs(w, 1, "unload");
    FHost.Unload();
  } else if (c.Is("restart")) {
    NeedArgs(w, 1, "restart");
    FHost.Unload();
    FHost.Load();
  } else if (c.Is("without") || c.Is("with")) {
    NeedArgs(w, 2, "with|without SERVICE");
    TServiceId id;
    if (w[1].FQuoted || !ServiceFromName(w[1].FText, id))
      ScriptFail(QStringLiteral("unknown service %1: expected ide, versioncontrol, compile, ideinsight, message, storage, "
                                "editor, debugger, modules, aboutbox, splash or services").arg(Quote(w[1].FText)));
    FHost.SetOffered(id, c.Is("with"));
  } else if (c.Is("index")) {
    NeedArgs(w, 3, "index TARGET N");
    const int64_t n = ParseInteger(w[2], QStringLiteral("the index"));
    TServiceId id;
    if (w[1].FQuoted || !ServiceFromName(w[1].FText, id) || id == TServiceId::splash || id == TServiceId::services)
      ScriptFail(QStringLiteral("unknown index target %1: expected ide, versioncontrol, compile, ideinsight, message, "
                                "storage, editor, debugger, aboutbox or modules").arg(Quote(w[1].FText)));
    if (id == TServiceId::modules) FHost.SetNextModuleIndex(int32_t(n));
    else if (id == TServiceId::aboutbox) FHost.SetNextAboutIndex(int32_t(n));
    else FHost.NotifierList(id).SetNextIndex(int32_t(n));
  } else if (c.Is("module") || c.Is("project")) {
    NeedArgs(w, 2, "module|project FILE");
    FHost.AddModule(w[1].FText, c.Is("project"));
  } else if (c.Is("forget")) {
    NeedArgs(w, 2, "forget FILE");
    if (!FHost.ForgetModule(w[1].FText))
      ScriptFail(QStringLiteral("the host has no module %1: expected the file of a module or project it has").arg(Quote(w[1].FText)));
  } else if (c.Is("open")) {
    NeedArgs(w, 2, "open FILE");
    const QString file = w[1].FText;
    CallText(QStringLiteral("ide FileNotification ofnFileOpening %1 False").arg(Quote(QString(file).replace(QLatin1Char('"'), QLatin1String("\"\"")))));
    if (!FHost.FindModule(file)) FHost.AddModule(file, THost::IsProjectFileName(file));
    CallText(QStringLiteral("ide FileNotification ofnFileOpened %1 False").arg(Quote(QString(file).replace(QLatin1Char('"'), QLatin1String("\"\"")))));
  } else if (c.Is("close")) {
    NeedArgs(w, 2, "close FILE");
    const QString file = w[1].FText;
    CallText(QStringLiteral("ide FileNotification ofnFileClosing %1 False").arg(Quote(QString(file).replace(QLatin1Char('"'), QLatin1String("\"\"")))));
    FHost.ForgetModule(file);
    // Its editor window goes with it.
    THost::TSession& s = FHost.FSession;
    s.FEditWindows.removeIf([&](const QString& f) { return f.compare(file, Qt::CaseInsensitive) == 0; });
    if (s.FEditFile.compare(file, Qt::CaseInsensitive) == 0) s.FEditFile.clear();
  } else if (c.Is("rename")) {
    NeedArgs(w, 3, "rename OLD NEW");
    THostModule* m = FHost.FindModule(w[1].FText);
    if (!m) ScriptFail(QStringLiteral("the host has no module %1: expected the file of a module or project it has").arg(Quote(w[1].FText)));
    const QString q1 = Quote(QString(w[1].FText).replace(QLatin1Char('"'), QLatin1String("\"\"")));
    const QString q2 = Quote(QString(w[2].FText).replace(QLatin1Char('"'), QLatin1String("\"\"")));
    CallText(QStringLiteral("module %1 BeforeRename %1 %2").arg(q1, q2));
    m->SetFileName(w[2].FText);
    CallText(QStringLiteral("module %1 AfterRename %2 %1").arg(q2, q1));
  } else if (c.Is("trace")) {
    NeedArgs(w, 2, "trace on|off");
    if (!w[1].Is("on") && !w[1].Is("off")) ScriptFail(QStringLiteral("expected on or off, got %1").arg(Quote(w[1].FText)));
    FTrace = w[1].Is("on");
  } else if (c.Is("wait")) {
    NeedArgs(w, 2, "wait MS");
    const int64_t ms = ParseInteger(w[1], QStringLiteral("the milliseconds"));
    if (ms < 0 || ms > 3600000) ScriptFail(QStringLiteral("expected the milliseconds from 0 to 3600000, got %1").arg(ms));
    Wait(int(ms));
  } else if (c.Is("screenshot")) {
    NeedArgs(w, 2, "screenshot FILE");
    QApplication::processEvents();
    if (!FHost.MainWindow()->grab().save(w[1].FText, "PNG"))
      ScriptFail(QStringLiteral("cannot write the screenshot %1").arg(Quote(w[1].FText)));
  } else if (c.Is("about-screenshot")) {
    NeedArgs(w, 2, "about-screenshot FILE");
    if (!SaveAboutPicture(FHost, w[1].FText))
      ScriptFail(QStringLiteral("cannot write the picture of the about box %1").arg(Quote(w[1].FText)));
  } else if (c.Is("closewindow")) {
    NeedArgs(w, 1, "closewindow");
    // As the user's click on the title bar's close button: the script ends before its next line.
    FHost.MainWindow()->close();
  } else if (c.Is("dump")) {
    NeedArgs(w, 1, "dump");
    Dump();
  } else if (c.Is("call")) {
    // A script's own call with nothing loaded is most likely a forgotten load: say so, and go on.
    if (FDepth == 1 && !FHost.Loaded())
      std::fprintf(stderr, "idehost: %s: no plug-in is loaded: the call reaches no notifier\n", FWhere.toLocal8Bit().constData());
    Call(w, 1);
  } else if (c.Is("click")) {
    NeedArgs(w, 2, "click NAME");
    Button(FHost, w[1].FText)->click();
  } else if (c.Is("type")) {
    NeedArgs(w, 2, "type TEXT");
    QTableView* v = View(FHost);
    v->setFocus();
    for (QChar ch : w[1].FText) SendKey(v, ch.isLetterOrNumber() && ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown), QString(ch));
  } else if (c.Is("key")) {
    NeedArgs(w, 2, "key NAME");
    QTableView* v = View(FHost);
    v->setFocus();
    const QString k = w[1].FText;
    if (k == QLatin1String("Backspace")) SendKey(v, Qt::Key_Backspace, QStringLiteral("\b"));
    else if (k == QLatin1String("Escape")) SendKey(v, Qt::Key_Escape, QString(QChar(0x1B)));
    else if (k == QLatin1String("Tab")) SendKey(v, Qt::Key_Tab, QStringLiteral("\t"));
    else if (k == QLatin1String("Return")) SendKey(v, Qt::Key_Return, QStringLiteral("\r"));
    else if (k.startsWith(QLatin1String("U+"))) {
      bool ok = false;
      const uint code = k.mid(2).toUInt(&ok, 16);
      if (!ok || code > 0x10FFFF) ScriptFail(QStringLiteral("bad key %1: expected U+XXXX").arg(Quote(k)));
      SendKey(v, Qt::Key_unknown, QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1));
    } else {
      ScriptFail(QStringLiteral("unknown key %1: expected Backspace, Escape, Tab, Return or U+XXXX").arg(Quote(k)));
    }
  } else if (c.Is("retention")) {
    NeedArgs(w, 2, "retention N");
    auto* ud = Form(FHost)->findChild<QSpinBox*>(QStringLiteral("udLogRetention"));
    if (!ud) ScriptFail(QStringLiteral("the plug-in's window has no Log Retention control"));
    const int64_t n = ParseInteger(w[1], QStringLiteral("the retention"));
    if (n < ud->minimum() || n > ud->maximum())
      ScriptFail(QStringLiteral("expected the retention from %1 to %2, got %3").arg(ud->minimum()).arg(ud->maximum()).arg(n));
    ud->setValue(int(n));
  } else if (c.Is("column")) {
    NeedArgs(w, 3, "column N WIDTH");
    const int64_t n = ParseInteger(w[1], QStringLiteral("the column"));
    const int64_t width = ParseInteger(w[2], QStringLiteral("the width"));
    QHeaderView* h = View(FHost)->horizontalHeader();
    if (n < 0 || n >= h->count()) ScriptFail(QStringLiteral("the list has no column %1: expected 0 to %2").arg(n).arg(h->count() - 1));
    if (width < 0 || width > 100000) ScriptFail(QStringLiteral("expected the width in pixels from 0 to 100000, got %1").arg(width));
    h->resizeSection(int(n), int(width));
  } else if (c.Is("expect")) {
    Expect(w);
  } else {
    for (const TActionInfo& a : Actions())
      if (c.FText == a.FName) {
        a.FRun(*this, w);
        return;
      }
    ScriptFail(QStringLiteral("unknown command %1: expected a host command, call, expect or an IDE action (see idehost --help)")
                   .arg(Quote(c.FText)));
  }
}

std::vector<TScriptRunner::TActionInfo>& TScriptRunner::Actions() {
  static std::vector<TActionInfo> actions;
  return actions;
}
