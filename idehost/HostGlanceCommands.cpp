// The user's commands and the expectations for taking in a long session: the highlight rules, the
// Notification Summary; a row's duration, the records folded into it, and the
// colour it is drawn on.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

#include "HostCommandTable.h"
#include "HostExpected.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {
// How many records the list's row stands for, as its model tells (Fold Repeats).
constexpr int iRepeatsRole = Qt::UserRole + 2;

// A caption without its mnemonic marks: "&OK" becomes "OK", so captions can be compared whether or
// not the style or the translation adds one.
QString Plain(QString strText) { return strText.remove(QLatin1Char('&')); }

// The Notification Summary as its dialog lists it: each kind and its count, in order.
QList<std::pair<QString, qlonglong>> Summary(const TWindowProbe& probe) {
  // Opens the dialog, copies its table and removes the dialog again. If the table is not found,
  // the model stays null and the list comes back empty.
  auto* dlg = probe.OpenDialog("actSummary", "dlgSummary");
  auto* table = dlg->findChild<QTableView*>(QStringLiteral("tblSummary"));
  const QAbstractItemModel* m = table ? table->model() : nullptr;
  QList<std::pair<QString, qlonglong>> out;
  // The count is taken from the cell's UserRole as a number, so the way the cell formats it for
  // display has no effect.
  for (int r = 0; m && r < m->rowCount(); ++r)
    out.append({m->index(r, 0).data().toString(), m->index(r, 1).data(Qt::UserRole).toLongLong()});
  dlg->close();
  // Deleted at once, so no closed dialog is left for a later lookup by name. The rows in the
  // result are copies and outlive it.
  delete dlg;
  return out;
}

// The visible row N of the list (negative from the end), or a failed expectation.
int RowOf(const TWindowProbe& probe, const TWord& w, const QString& strWhat, const QString& strExpected) {
  // A word that is no integer is left to ParseInteger; a number beyond the visible rows is a
  // failed expectation. ExpectFail does not return, so callers get a row of 0 or more.
  const int row = probe.VisibleRow(ParseInteger(w, QStringLiteral("the row")));
  if (row < 0)
    ExpectFail(QStringLiteral("%1 %2").arg(strWhat, w.FText), strExpected,
               QStringLiteral("no such row (%1 visible)").arg(probe.VisibleRows()->rowCount()));
  return row;
}
}  // namespace

// Adds the commands to the table. Those that look at a row get it from RowOf and use it as an
// index into VisibleRows, the model whose rows it counts.
void RegisterGlanceCommands() {
  using G = TCommandGroup;
  AddCommand(
      "highlight", "highlight REGEX COLOUR",
      "adds a highlight rule, as the Highlight Rules dialog would: the rows whose message matches REGEX are drawn on "
      "COLOUR (#RRGGBB); the first matching rule wins. A rule the dialog refuses is a script error with its reason",
      G::User, 2, 2, [](TScriptRunner& r, const TWords& w) {
        const TWindowProbe probe(r.Host());
        auto* dlg = probe.OpenDialog("actHighlightRules", "dlgHighlightRules");
        auto* expression = dlg->findChild<QLineEdit*>(QStringLiteral("edtHighlightExpression"));
        auto* colour = dlg->findChild<QLineEdit*>(QStringLiteral("edtHighlightColour"));
        auto* add = dlg->findChild<QPushButton*>(QStringLiteral("btnHighlightAdd"));
        auto* error = dlg->findChild<QLabel*>(QStringLiteral("lblHighlightError"));
        // All four parts are checked before any is used, so an incomplete dialog is reported
        // before something has been typed into it.
        if (!expression || !colour || !add || !error)
          ScriptFail(QStringLiteral("the Highlight Rules dialog is incomplete"));
        expression->setText(w[1].FText);
        colour->setText(w[2].FText);
        add->click();
        // click runs the button's handler before it returns, so the label already holds the
        // verdict on this rule; empty means accepted.
        const QString refused = error->text();
        if (!refused.isEmpty()) {
          dlg->reject();
          ScriptFail(QStringLiteral("the highlight rule is refused: %1").arg(refused));
        }
        // The dialog's own OK.
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
          if (Plain(b->text()) == QLatin1String("OK")) {
            b->click();
            // One OK is enough, and after the click the dialog may be on its way out, so the other
            // buttons are left alone.
            break;
          }
        QApplication::processEvents();
      });
  AddCommand("summary", "summary",
             "prints the Notification Summary as its dialog lists it, one line a kind: `summary: KIND`, a tab, `COUNT`",
             G::User, 0, 0, [](TScriptRunner& r, const TWords&) {
               QStringList out;
               // Summary returns its list by value; the list lives as long as the loop, while the
               // dialog it was read from is already gone.
               for (const auto& [kind, count] : Summary(TWindowProbe(r.Host())))
                 out << QStringLiteral("summary: %1\t%2").arg(kind).arg(count);
               if (!out.isEmpty()) r.Out(out.join(QLatin1Char('\n')));
             });

  AddCommand("duration", "expect duration N TEXT",
             "the Duration column of the N-th row that is not hidden reads TEXT (empty when the row ends no pair)",
             G::Expectation, 2, 3, [](TScriptRunner& r, const TWords& w) {
               const TWindowProbe probe(r.Host());
               // TEXT, or like REGEX matched as a whole.
               const bool like = w.size() == 5 && w[3].Is("like");
               // The table allows up to three words after the name only for the sake of `like
               // REGEX`. `expect duration 2 like 1.*` has five words and passes; `expect duration
               // 2 a b` has five as well and is stopped here. With four words, "like" is itself
               // the plain text to compare.
               if (w.size() == 5 && !like)
                 ScriptFail(QStringLiteral("wrong number of words: usage: expect duration N TEXT"));
               const QString want = like ? w[4].FText : w[3].FText;
               const QString shown = like ? QStringLiteral("like ") + Quoted(want) : Quoted(want);
               // Anchored at both ends, so `1.` matches "12" but not "123". It is built for plain
               // text too but not used then, which is why only the `like` form has its validity
               // checked.
               const QRegularExpression re(QRegularExpression::anchoredPattern(want));
               if (like && !re.isValid())
                 ScriptFail(QStringLiteral("bad regular expression %1: %2").arg(Quoted(want), re.errorString()));
               // Comes after the checks of the script line, so that a wrong line is a script error
               // whatever the list holds at the moment.
               const int row = RowOf(probe, w[2], QStringLiteral("duration"), shown);
               QAbstractItemModel* m = probe.VisibleRows();
               // The column is found by its caption each time, since it need not be among those
               // shown. -1 stands for not found and makes a failed expectation, not a script
               // error.
               int column = -1;
               for (int c = 0; c < m->columnCount(); ++c)
                 if (m->headerData(c, Qt::Horizontal).toString() == QLatin1String("Duration")) column = c;
               if (column < 0)
                 ExpectFail(QStringLiteral("duration %1").arg(w[2].FText), shown,
                            QStringLiteral("no Duration column shown"));
               const QString got = m->index(row, column).data().toString();
               // The pattern form fails when nothing matches, the plain form when the texts differ
               // in any character.
               if (like ? !re.match(got).hasMatch() : got != want)
                 ExpectFail(QStringLiteral("duration %1").arg(w[2].FText), shown, Quoted(got));
             });
  AddCommand("repeats", "expect repeats N COUNT",
             "the N-th row that is not hidden stands for COUNT records (1 when nothing is folded into it)",
             G::Expectation, 2, 2, [](TScriptRunner& r, const TWords& w) {
               const TWindowProbe probe(r.Host());
               const int64_t want = ParseInteger(w[3], QStringLiteral("the count"));
               const int row = RowOf(probe, w[2], QStringLiteral("repeats"), QString::number(want));
               const QVariant v = probe.VisibleRows()->index(row, 0).data(iRepeatsRole);
               // A row for which the model gives no count stands for itself alone, hence 1 and not
               // the 0 that an invalid value would convert to.
               const int64_t got = v.isValid() ? v.toLongLong() : 1;
               if (got != want)
                 ExpectFail(QStringLiteral("repeats %1").arg(w[2].FText), QString::number(want), QString::number(got));
             });
  AddCommand("summary", "expect summary KIND COUNT",
             "the Notification Summary lists KIND with COUNT records (0: it does not list KIND)", G::Expectation, 2, 2,
             [](TScriptRunner& r, const TWords& w) {
               const int64_t want = ParseInteger(w[3], QStringLiteral("the count"));
               // A listed kind is settled inside the loop, and the return keeps it from the check
               // below. With 3 records listed, a COUNT of 3 holds and a COUNT of 0 fails with "got
               // 3"; only an unlisted kind gets past the loop.
               for (const auto& [kind, count] : Summary(TWindowProbe(r.Host())))
                 if (kind == w[2].FText) {
                   if (count != want)
                     ExpectFail(QStringLiteral("summary %1").arg(Quoted(w[2].FText)), QString::number(want),
                                QString::number(count));
                   return;
                 }
               // A kind the summary does not list has no record among the visible rows.
               if (want != 0)
                 ExpectFail(QStringLiteral("summary %1").arg(Quoted(w[2].FText)), QString::number(want),
                            QStringLiteral("0 (not listed)"));
             });
  AddCommand(
      "background", "expect background N COLOUR",
      "the message cell of the N-th row that is not hidden is drawn on COLOUR (#RRGGBB) behind its tokens, when it is "
      "not selected",
      G::Expectation, 2, 2, [](TScriptRunner& r, const TWords& w) {
        const TWindowProbe probe(r.Host());
        const QColor want(w[3].FText);
        // QColor also takes colour names and other lengths such as #RGB. The # and the length of 7
        // narrow it to #RRGGBB, and isValid catches digits that are not hexadecimal, as in
        // #12345G.
        if (!w[3].FText.startsWith(QLatin1Char('#')) || w[3].FText.size() != 7 || !want.isValid())
          ScriptFail(QStringLiteral("expected a colour #RRGGBB, got %1").arg(Quoted(w[3].FText)));
        const int row = RowOf(probe, w[2], QStringLiteral("background"), w[3].FText.toUpper());
        QTableView* v = probe.View();
        QAbstractItemModel* m = probe.VisibleRows();
        // What the list draws an unselected row on: the row's own colour, else the list's base.
        const QVariant own = m->index(row, m->columnCount() - 1).data(Qt::BackgroundRole);
        const QColor got = own.isValid() ? own.value<QColor>() : v->palette().color(QPalette::Active, QPalette::Base);
        // HexRgb leaves out the alpha, and both sides are compared in upper case, so #ff8000 in a
        // script equals #FF8000.
        const QString gotText = got.name(QColor::HexRgb).toUpper();
        if (gotText != w[3].FText.toUpper())
          ExpectFail(QStringLiteral("background %1").arg(w[2].FText), w[3].FText.toUpper(), gotText);
      });
}
