// The user's commands and the expectations for durations people define and count: the pair
// rules (as the Pair Rules dialog adds and removes them), the durations of the Notification
// Summary; and a picture of the window with the dialog the plug-in has open over it, for the pages
// that show one (the notice line's expectation is the tabs', HostTabsCommands.cpp).
#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include "HostCommandTable.h"
#include "HostExpected.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {
// Finds a part by type and object name together, at whatever depth it sits in the dialog. The
// result is never null for the callers, which use it unchecked: a missing part ends the command
// through ScriptFail.
template <class T>
T* Part(QDialog* Dialog, const char* strName) {
  auto* w = Dialog->findChild<T*>(QLatin1String(strName));
  if (!w) {
    // Closed before the failure is raised, since nothing after ScriptFail runs and the dialog
    // would stay open over the window.
    Dialog->reject();
    ScriptFail(QStringLiteral("the %1 dialog has no %2").arg(Dialog->windowTitle(), QLatin1String(strName)));
  }
  return w;
}

// The dialog's own OK, and the dialog gone before the script goes on.
void Accept(QDialog* Dialog) {
  // The click or the events after it may already delete the dialog. The guarded pointer is then
  // null and the delete below does nothing; otherwise the dialog is deleted here. Either way the
  // caller must not touch it again.
  const QPointer<QDialog> open(Dialog);
  if (auto* box = Dialog->findChild<QDialogButtonBox*>())
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->click();
  QApplication::processEvents();
  delete open.data();
}

// The durations the Notification Summary lists: by kind, the row of its durations table.
struct TDurationRow {
  qlonglong FPairs = 0;
  QStringList FTexts;  // shortest, mean, longest, total
};
// Opens the summary, copies what its table shows and removes the dialog again, so an expectation
// leaves no window behind. The result holds copied texts and numbers, so it outlives the dialog's
// model. A summary without the table gives an empty list.
QList<std::pair<QString, TDurationRow>> Durations(const TWindowProbe& probe) {
  QDialog* dlg = probe.OpenDialog("actSummary", "dlgSummary");
  auto* table = dlg->findChild<QTableView*>(QStringLiteral("tblSummaryDurations"));
  const QAbstractItemModel* m = table ? table->model() : nullptr;
  QList<std::pair<QString, TDurationRow>> out;
  for (int r = 0; m && r < m->rowCount(); ++r) {
    // The pair count is read from the user role as a number, not from the cell's displayed text.
    TDurationRow row{m->index(r, 1).data(Qt::UserRole).toLongLong(), {}};
    // Columns 2 to 5 become FTexts[0] to FTexts[3], the order `pair-stats` relies on when it
    // indexes them.
    for (int c = 2; c < 6; ++c) row.FTexts << m->index(r, c).data().toString();
    out.append({m->index(r, 0).data().toString(), row});
  }
  dlg->close();
  delete dlg;
  return out;
}
}  // namespace

// In the commands proper w[0] is the command and its arguments begin at w[1]; in the expectations
// w[0] is `expect`, w[1] the name, and the arguments begin at w[2].
void RegisterDurationCommands() {
  using G = TCommandGroup;
  AddCommand("dialog-screenshot", "dialog-screenshot FILE",
             "saves a PNG picture of the host's main window with the dialog the plug-in's window has open (the one "
             "opened last) over its right-hand side, as the user sees them",
             G::Host, 1, 1, [](TScriptRunner& r, const TWords& w) {
               // Rows still waiting and pending events are handled first, so that both grabs show
               // the settled state.
               TWindowProbe::SubmitRows(r.Host());
               QApplication::processEvents();
               QDialog* dlg = nullptr;
               for (QDialog* d : TWindowProbe(r.Host()).Form()->findChildren<QDialog*>())
                 if (d->isVisible()) dlg = d;
               if (!dlg) ScriptFail(QStringLiteral("the plug-in's window has no dialog open"));
               QPixmap shot = r.Host().MainWindow()->grab();
               // For a window of 1200 x 800 and a dialog of 500 x 350 the corner is at x = 1200 -
               // 500 - 12 = 688 and y = 450 / 3 = 150. A dialog larger than the window starts at 0
               // and is cut at the picture's edge.
               const QPixmap over = dlg->grab();
               // Over the right-hand side, so that the list's first columns stay in sight.
               const QPoint at(std::max(0, shot.width() - over.width() - 12),
                               std::max(0, (shot.height() - over.height()) / 3));
               {
                 // The painter lives in its own block, so that it has finished with the picture
                 // before the picture is saved.
                 QPainter p(&shot);
                 // A shadow and a frame, as a window manager draws a dialog.
                 p.fillRect(QRect(at + QPoint(5, 5), over.size()), QColor(0, 0, 0, 70));
                 // Drawn over the shadow, of which only the strip of 5 pixels at the right and the
                 // bottom stays visible.
                 p.drawPixmap(at, over);
                 p.setPen(dlg->palette().color(QPalette::Dark));
                 // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's
                 // width and height. Moving only the left and top edges out by one therefore puts
                 // the frame just around the dialog, covering none of it.
                 p.drawRect(QRect(at, over.size()).adjusted(-1, -1, 0, 0));
               }
               if (!shot.save(w[1].FText, "PNG"))
                 ScriptFail(QStringLiteral("cannot write the screenshot %1").arg(Quoted(w[1].FText)));
             });
  AddCommand("pair-rule", "pair-rule BEGIN END [ARGUMENT]",
             "adds a pair rule, as the Pair Rules dialog would: a row whose message matches BEGIN begins a pair that "
             "the next row matching END ends (with ARGUMENT: the next one whose ARGUMENT has the same value; "
             "`instance`: the same text in parentheses); an end pairs with the latest begin still open. Both are "
             "expressions as the filter's; a rule the dialog refuses is a script error with PCRE2's message",
             G::User, 2, 3, [](TScriptRunner& r, const TWords& w) {
               QDialog* dlg = TWindowProbe(r.Host()).OpenDialog("actPairRules", "dlgPairRules");
               Part<QLineEdit>(dlg, "edtPairBegin")->setText(w[1].FText);
               Part<QLineEdit>(dlg, "edtPairEnd")->setText(w[2].FText);
               // Without ARGUMENT the field is emptied, so that no text already in it becomes part
               // of the rule.
               Part<QLineEdit>(dlg, "edtPairArgument")->setText(w.size() > 3 ? w[3].FText : QString());
               auto* error = Part<QLabel>(dlg, "lblPairError");
               Part<QPushButton>(dlg, "btnPairAdd")->click();
               // Copied as a text of its own, because the label goes with the dialog before the
               // message is built. An empty label after the click means that the rule was taken.
               const QString refused = error->text();
               if (!refused.isEmpty()) {
                 dlg->reject();
                 delete dlg;
                 ScriptFail(QStringLiteral("the pair rule is refused: %1").arg(refused));
               }
               Accept(dlg);
             });
  AddCommand("pair-rule-remove", "pair-rule-remove N",
             "removes the N-th pair rule of the user's (from 0), as the Pair Rules dialog would", G::User, 1, 1,
             [](TScriptRunner& r, const TWords& w) {
               // Parsed before the dialog opens, so that a word refused here leaves no dialog
               // behind.
               const int64_t n = ParseInteger(w[1], QStringLiteral("the rule"));
               QDialog* dlg = TWindowProbe(r.Host()).OpenDialog("actPairRules", "dlgPairRules");
               auto* table = Part<QTableWidget>(dlg, "tblPairRules");
               const int rules = table->rowCount();
               // With 3 rules, 0 to 2 are accepted, and -1 and 3 are refused. The check runs on
               // the 64-bit number, so the narrowing to int below cannot change it.
               if (n < 0 || n >= rules) {
                 dlg->reject();
                 delete dlg;
                 ScriptFail(QStringLiteral("there is no pair rule %1: the user has %2 (from 0)").arg(n).arg(rules));
               }
               // The click that follows passes no row number; the selection is what tells the
               // dialog which rule is meant.
               table->selectRow(int(n));
               Part<QPushButton>(dlg, "btnPairRemove")->click();
               Accept(dlg);
             });

  AddCommand("pairs", "expect pairs KIND COUNT",
             "the Notification Summary's durations list COUNT pairs that end in a row of KIND (0: it does not list "
             "KIND)",
             G::Expectation, 2, 2, [](TScriptRunner& r, const TWords& w) {
               const int64_t want = ParseInteger(w[3], QStringLiteral("the count"));
               // Stays 0 when no row has the kind, which is how `expect pairs KIND 0` holds for a
               // kind the summary does not list.
               qlonglong got = 0;
               for (const auto& [kind, row] : Durations(TWindowProbe(r.Host())))
                 if (kind == w[2].FText) got = row.FPairs;
               if (got != want)
                 ExpectFail(QStringLiteral("pairs %1").arg(Quoted(w[2].FText)), QString::number(want),
                            got == 0 ? QStringLiteral("0 (not listed)") : QString::number(got));
             });
  AddCommand("pair-stats", "expect pair-stats KIND COUNT MIN MEAN MAX TOTAL",
             "the summary's durations list, for the pairs that end in a row of KIND, their count and their shortest, "
             "mean, longest and total durations, each as a duration reads (`2.350 s`)",
             G::Expectation, 6, 6, [](TScriptRunner& r, const TWords& w) {
               const int64_t count = ParseInteger(w[3], QStringLiteral("the count"));
               // The count is put in first, then the four texts in a single call, so that a
               // percent sign with a digit inside one text is not taken for the place of the next.
               const QString want =
                   QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(count)
                       .arg(Quoted(w[4].FText), Quoted(w[5].FText), Quoted(w[6].FText), Quoted(w[7].FText));
               for (const auto& [kind, row] : Durations(TWindowProbe(r.Host()))) {
                 // The first row of the kind decides: a difference leaves through ExpectFail, a
                 // match through the return, and the failure after the loop is reached only when
                 // no row has the kind.
                 if (kind != w[2].FText) continue;
                 const QString got = QStringLiteral("%1 %2 %3 %4 %5")
                                         .arg(row.FPairs)
                                         .arg(Quoted(row.FTexts[0]), Quoted(row.FTexts[1]), Quoted(row.FTexts[2]),
                                              Quoted(row.FTexts[3]));
                 if (got != want) ExpectFail(QStringLiteral("pair-stats %1").arg(Quoted(w[2].FText)), want, got);
                 return;
               }
               ExpectFail(QStringLiteral("pair-stats %1").arg(Quoted(w[2].FText)), want,
                          QStringLiteral("no pairs ending in that kind"));
             });
}
