// The expectations: `expect WHAT ...` checks what a user sees in the plug-in's window, what the
// host holds, or what the last call returned; a failed one ends the script with status 1.
#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

#include "HostCommandTable.h"
#include "HostExpected.h"
#include "HostProbe.h"
#include "HostScript.h"

// Always throws, so code after a call may rely on the condition it checked, as AddText does when
// it dereferences its optional. For `expect rows 3` against 5 rows the message is "expected rows
// 3, got 5".
void ExpectFail(const QString& strWhat, const QString& strExpected, const QString& strGot) {
  throw TScriptError{1, QStringLiteral("expected %1 %2, got %3").arg(strWhat, strExpected, strGot)};
}

// Compares the whole text in both forms. The anchored pattern must cover everything, so `like b`
// does not hold for "abc" while `like .*b.*` does. The dot stops at a line break here, unlike in
// Matches.
bool TExpected::Holds(const QString& got) const {
  if (!FLike) return got == FText;
  const QRegularExpression re(QRegularExpression::anchoredPattern(FText));
  // An invalid pattern matches nothing and would look like an ordinary failed expectation, so it
  // is reported as an error in the script instead.
  if (!re.isValid()) ScriptFail(QStringLiteral("bad regular expression %1: %2").arg(Quoted(FText), re.errorString()));
  return re.match(got).hasMatch();
}

// Reads the expected text that must end the command, from word pos on. In `expect row 2 like a.*`
// there are 5 words and pos is 3, so 3 + 2 = 5 selects the pattern. In `expect row 2 like` only
// one word is left, and the exact text "like" is expected.
TExpected ExpectedAt(const TWords& w, size_t pos) {
  if (pos + 2 == w.size() && w[pos].Is("like")) return TExpected{w[pos + 1].FText, true};
  // The usage is looked up by w[1] and dereferenced unchecked, so this is only for handlers run
  // through `expect`, which has already found that name.
  if (pos + 1 != w.size())
    ScriptFail(QStringLiteral("wrong number of words: usage: %1").arg(FindCommand(w[1].FText, true)->FUsage));
  return TExpected{w[pos].FText, false};
}

// Works in one pass from left to right, so an escaped backslash followed by n gives a backslash
// and an n, not a line break.
QString Unescaped(const QString& strText) {
  QString out;
  for (qsizetype i = 0; i < strText.size(); ++i) {
    const QChar c = strText[i];
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (c != u'\\' || i + 1 == strText.size()) {
      out += c;
      continue;
    }
    // Steps over the escaped character too, so that it is not read again as the start of another
    // escape.
    const QChar n = strText[++i];
    if (n == u't') out += u'\t';
    else if (n == u'n') out += u'\n';
    else if (n == u'\\') out += u'\\';
    else ScriptFail(QStringLiteral("unknown escape \\%1 in %2: expected \\t, \\n or \\\\").arg(n).arg(Quoted(strText)));
  }
  return out;
}

// The reverse of Unescaped, for messages, with Quoted applied last. Backslashes are doubled first:
// done after the tab, the replacement would double the backslash just written for it.
QString Escaped(const QString& strText) {
  QString out = strText;
  out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\t'), QLatin1String("\\t"));
  return Quoted(out.replace(QLatin1Char('\n'), QLatin1String("\\n")));
}

// Like ExpectedAt and Holds together, but with escapes in the exact form. Shown is filled whether
// or not the text matches, so a caller can pass an empty text first, just to have the expected
// words ready for an earlier failure.
bool Matches(const TWords& w, size_t pos, const QString& strGot, QString* Shown) {
  if (w.size() == pos + 2 && w[pos].Is("like")) {
    // The dot also matches line breaks, so that `.*` can span a value of several lines. The
    // pattern is not passed through Unescaped, as regular expressions have their own \n and \t.
    const QRegularExpression re(QRegularExpression::anchoredPattern(w[pos + 1].FText),
                                QRegularExpression::DotMatchesEverythingOption);
    if (!re.isValid())
      ScriptFail(QStringLiteral("bad regular expression %1: %2").arg(Quoted(w[pos + 1].FText), re.errorString()));
    *Shown = QStringLiteral("like ") + Quoted(w[pos + 1].FText);
    return re.match(strGot).hasMatch();
  }
  if (w.size() != pos + 1) ScriptFail(QStringLiteral("wrong number of words: expected TEXT or like REGEX"));
  const QString want = Unescaped(w[pos].FText);
  *Shown = Escaped(want);
  return strGot == want;
}

namespace {

using TRun = std::function<void(TScriptRunner&, const TWords&)>;

// The limits count the words after the expectation's name, so a handler finds its first argument
// at w[2].
void Add(const char* name, const char* usage, const char* help, size_t iMin, size_t iMax, TRun run) {
  AddCommand({QString::fromLatin1(name), QString::fromLatin1(usage), QString::fromUtf8(help),
              TCommandGroup::Expectation, iMin, iMax, std::move(run)});
}

// `expect NAME N` against a count.
void AddCount(const char* name, const char* usage, const char* help, const char* what,
              std::function<int64_t(TScriptRunner&)> got) {
  // The name is captured as a pointer and used whenever the command runs, so it must be a string
  // literal or live as long as the command does.
  Add(name, usage, help, 1, 1, [what, got](TScriptRunner& r, const TWords& w) {
    const int64_t n = ParseInteger(w[2], QLatin1String(what));
    const int64_t g = got(r);
    if (n != g) ExpectFail(QLatin1String(what), QString::number(n), QString::number(g));
  });
}

// `expect NAME TEXT` against the last of the host's entries, or none.
void AddText(const char* name, const char* usage, const char* help,
             std::function<std::optional<QString>(TScriptRunner&)> got) {
  // One word is an exact text, two are `like` and a pattern; ExpectedAt refuses two words that do
  // not begin with `like`.
  Add(name, usage, help, 1, 2, [got](TScriptRunner& r, const TWords& w) {
    const TExpected e = ExpectedAt(w, 2);
    const std::optional<QString> g = got(r);
    // No entry at all fails even when the expected text is empty, which keeps it apart from an
    // entry whose text is empty.
    if (!g) ExpectFail(w[1].FText, e.Shown(), QStringLiteral("no entry"));
    if (!e.Holds(*g)) ExpectFail(w[1].FText, e.Shown(), Quoted(*g));
  });
}

template <class T>
std::optional<QString> Last(const std::vector<T>& v, QString (*text)(const T&)) {
  // Taking the last element of an empty vector is undefined, so emptiness is answered first.
  if (v.empty()) return std::nullopt;
  return text(v.back());
}
QString Title(const THostPluginEntry& e) { return e.FTitle; }
}  // namespace

// Registers `expect` as a command of its own, which finds the expectation by its second word and
// runs it. The expectations share the command table but are looked up with the flag true.
void RegisterExpectations() {
  AddCommand({QStringLiteral("expect"), QStringLiteral("expect WHAT ..."),
              QStringLiteral("checks one thing, as the expectations below say; the script ends with status 1 at the "
                             "first that does not hold"),
              TCommandGroup::Host, 1, iManyWords, [](TScriptRunner& r, const TWords& w) {
                // A quoted word is never looked up as an expectation's name and gets the list of
                // known names as its answer.
                const TCommand* e = w[1].FQuoted ? nullptr : FindCommand(w[1].FText, true);
                if (!e)
                  ScriptFail(QStringLiteral("unknown expectation %1: expected %2")
                                 .arg(Quoted(w[1].FText), CommandNames(true).join(QStringLiteral(", "))));
                // Checked before the handler runs, since the handlers index their required words
                // without looking at the size.
                CheckWordCount(*e, w);
                // What a user sees is the window after it has handled what is pending.
                TWindowProbe::SubmitRows(r.Host());
                QApplication::processEvents();
                e->FRun(r, w);
              }});

  Add("loaded", "expect loaded True|False", "the plug-in is loaded (its entry point returned, the wizard is held)", 1,
      1, [](TScriptRunner& r, const TWords& w) {
        if (ParseBool(w[2]) != r.Host().Loaded())
          ExpectFail(QStringLiteral("loaded"), w[2].FText, BoolWord(r.Host().Loaded()));
      });
  Add("panel", "expect panel N TEXT", "status bar panel N shows exactly TEXT", 2, 3,
      [](TScriptRunner& r, const TWords& w) {
        const int64_t n = ParseInteger(w[2], QStringLiteral("the panel"));
        const TExpected e = ExpectedAt(w, 3);
        const QList<QLabel*> p = TWindowProbe(r.Host()).Panels();
        // A panel that does not exist is an error in the script, not a failed expectation, and the
        // check keeps the index below inside the list.
        if (n < 0 || n >= p.size()) ScriptFail(QStringLiteral("the status bar has no panel %1").arg(n));
        if (!e.Holds(p[n]->text())) ExpectFail(QStringLiteral("panel %1").arg(n), e.Shown(), Quoted(p[n]->text()));
      });
  AddCount("rows", "expect rows N", "the list has N rows, hidden ones included", "rows",
           [](TScriptRunner& r) { return TWindowProbe(r.Host()).AllRows()->rowCount(); });
  AddCount("visible", "expect visible N", "N rows of the list are not hidden", "visible rows",
           [](TScriptRunner& r) { return TWindowProbe(r.Host()).VisibleRows()->rowCount(); });
  Add("row", "expect row N TEXT",
      "the message column of the N-th row that is not hidden reads exactly TEXT (from 0; -1 is the last)", 2, 3,
      [](TScriptRunner& r, const TWords& w) {
        const TWindowProbe probe(r.Host());
        // The probe turns the number, which may be negative, into a row; a result below 0 means
        // there is no such row and fails the expectation with the number of visible rows.
        const int row = probe.VisibleRow(ParseInteger(w[2], QStringLiteral("the row")));
        const TExpected e = ExpectedAt(w, 3);
        QAbstractItemModel* m = probe.VisibleRows();
        if (row < 0)
          ExpectFail(QStringLiteral("row %1").arg(w[2].FText), e.Shown(),
                     QStringLiteral("no such row (%1 visible)").arg(m->rowCount()));
        // The message column is the last, with or without the Duration column before it.
        const QString got = m->data(m->index(row, m->columnCount() - 1), Qt::DisplayRole).toString();
        if (!e.Holds(got)) ExpectFail(QStringLiteral("row %1").arg(w[2].FText), e.Shown(), Quoted(got));
      });
  Add("selected", "expect selected N|nil", "the selected row is the N-th row that is not hidden / no row is selected",
      1, 1, [](TScriptRunner& r, const TWords& w) {
        const TWindowProbe probe(r.Host());
        const int got = probe.SelectedRow();
        const QString gotText = got < 0 ? QStringLiteral("nil") : QString::number(got);
        // Handled before the number is parsed, as `nil` is not one.
        if (w[2].Is("nil")) {
          if (got >= 0) ExpectFail(QStringLiteral("selected"), QStringLiteral("nil"), gotText);
          return;
        }
        int64_t n = ParseInteger(w[2], QStringLiteral("the selected row"));
        // Negative numbers count from the end: with 5 visible rows, -1 becomes 4. The failure
        // message still shows the number as the script wrote it.
        if (n < 0) n += probe.VisibleRows()->rowCount();
        if (n != got) ExpectFail(QStringLiteral("selected"), w[2].FText, gotText);
      });
  Add("checked", "expect checked NAME True|False", "the tool button NAME (as for click) is pressed / not pressed", 2, 2,
      [](TScriptRunner& r, const TWords& w) {
        const bool want = ParseBool(w[3]);
        const bool got = TWindowProbe(r.Host()).Button(w[2].FText)->isChecked();
        if (want != got) ExpectFail(QStringLiteral("checked %1").arg(Quoted(w[2].FText)), w[3].FText, BoolWord(got));
      });
  AddCount("retention", "expect retention N", "the Log Retention up-down shows N", "retention",
           [](TScriptRunner& r) { return TWindowProbe(r.Host()).Retention()->value(); });
  Add("column", "expect column N WIDTH",
      "the list's column N is WIDTH pixels wide, not counting the stretch of the last column", 2, 3,
      [](TScriptRunner& r, const TWords& w) {
        const int64_t n = ParseInteger(w[2], QStringLiteral("the column"));
        const TExpected e = ExpectedAt(w, 3);
        // The width is compared as text, so an exact one is parsed here only to refuse a word that
        // is no number. A pattern such as `like 1..` is left alone.
        if (!e.FLike) ParseInteger(w[3], QStringLiteral("the width"));
        const int got = TWindowProbe(r.Host()).ColumnWidth(n);
        if (!e.Holds(QString::number(got)))
          ExpectFail(QStringLiteral("column %1 width").arg(n), e.FLike ? e.Shown() : e.FText, QString::number(got));
      });
  Add("notifiers", "expect notifiers TARGET N",
      "the host holds N notifiers for TARGET: a service name, aboutbox (its entries), or module FILE", 2, 3,
      [](TScriptRunner& r, const TWords& w) {
        // The count's place depends on the target: w[3] after a single word, w[4] after `module
        // FILE`. The registered limits allow both lengths, so each branch checks its own.
        size_t got = 0, pos = 3;
        TServiceId id;
        if (w[2].Is("module")) {
          if (w.size() != 5) ScriptFail(QStringLiteral("wrong number of words: usage: expect notifiers module FILE N"));
          THostModule* m = r.Host().FindModule(w[3].FText);
          // A module the host does not know counts as 0 notifiers, so `expect notifiers module
          // FILE 0` holds for it too.
          got = m ? m->Notifiers().Count() : 0;
          pos = 4;
        } else if (w.size() != 4) {
          ScriptFail(QStringLiteral("wrong number of words: usage: expect notifiers SERVICE N"));
        } else if (!w[2].FQuoted && ServiceFromName(w[2].FText, id) && int(id) < iNotifierServiceCount) {
          // Reached only for ids below iNotifierServiceCount; the name of another service ends in
          // the error below.
          got = r.Host().NotifierList(id).Count();
        } else if (w[2].Is("aboutbox")) {
          got = r.Host().FAboutEntries.size();
        } else {
          ScriptFail(QStringLiteral("unknown notifier target %1: expected ide, versioncontrol, compile, ideinsight, "
                                    "message, storage, editor, debugger, aboutbox or module FILE")
                         .arg(Quoted(w[2].FText)));
        }
        const int64_t n = ParseInteger(w[pos], QStringLiteral("the notifier count"));
        if (int64_t(got) != n) ExpectFail(QStringLiteral("notifiers"), QString::number(n), QString::number(got));
      });
  AddText("splash", "expect splash TEXT", "the last plug-in entry of the splash screen has the title TEXT",
          [](TScriptRunner& r) { return Last(r.Host().FSplashEntries, &Title); });
  AddText("about", "expect about TEXT", "the last plug-in entry of the about box has the title TEXT",
          [](TScriptRunner& r) { return Last(r.Host().FAboutEntries, &Title); });
  AddCount("about-entries", "expect about-entries N", "the about box lists N plug-in entries", "about entries",
           [](TScriptRunner& r) { return int64_t(r.Host().FAboutEntries.size()); });
  // THost::SplashMessage records each message before it looks for a splash screen, so this also
  // works when none is open or when the repaint is still held back.
  AddText("splash-message", "expect splash-message TEXT", "the splash screen's last status message is TEXT",
          [](TScriptRunner& r) -> std::optional<QString> {
            if (r.Host().FSplashMessages.isEmpty()) return std::nullopt;
            return r.Host().FSplashMessages.back();
          });
  Add("menu", "expect menu TEXT", "the host's menu holds an item TEXT made from the wizard", 1, 2,
      [](TScriptRunner& r, const TWords& w) {
        const TExpected e = ExpectedAt(w, 2);
        // One matching item is enough, wherever it stands; the failure lists all the items instead
        // of a single text.
        for (const QString& m : r.Host().FMenuItems)
          if (e.Holds(m)) return;
        ExpectFail(QStringLiteral("a menu item"), e.Shown(),
                   QStringLiteral("[%1]").arg(r.Host().FMenuItems.join(QStringLiteral(", "))));
      });
  AddText("result", "expect result VALUE", "the last call returned VALUE",
          [](TScriptRunner& r) -> std::optional<QString> { return r.FLastResult; });
  AddText("var", "expect var VALUE", "the last call's var parameter (Cancel, Handled, ProjectName) is VALUE after it",
          [](TScriptRunner& r) -> std::optional<QString> { return r.FLastVar; });
  // Counts the same list that `call` indexes, so after `expect calls 3` the valid numbers are 0 to
  // 2, or -3 to -1.
  AddCount("calls", "expect calls N", "the last command sent N callbacks", "calls",
           [](TScriptRunner& r) { return int64_t(r.FSent.size()); });
  Add("call", "expect call N TEXT",
      "the last command's N-th callback (from 0; -1 the last) as call words, e.g. \"ide FileNotification "
      "ofnFileOpened C:\\Src\\U.pas False\"",
      2, 3, [](TScriptRunner& r, const TWords& w) {
        int64_t n = ParseInteger(w[2], QStringLiteral("the call"));
        const TExpected e = ExpectedAt(w, 3);
        // With 3 callbacks sent, -1 becomes 2 and -3 becomes 0, while -4 becomes -1 and fails
        // below as no such call.
        if (n < 0) n += r.FSent.size();
        if (n < 0 || n >= r.FSent.size())
          ExpectFail(QStringLiteral("call %1").arg(w[2].FText), e.Shown(),
                     QStringLiteral("no such call (%1 sent)").arg(r.FSent.size()));
        if (!e.Holds(r.FSent[n])) ExpectFail(QStringLiteral("call %1").arg(w[2].FText), e.Shown(), Quoted(r.FSent[n]));
      });
}
