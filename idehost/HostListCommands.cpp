// The user's commands and the expectations for what the window offers beside its toolbar and
// filter: selecting rows with the mouse, scrolling, the context menu, export, fitting a column to
// its text; the clipboard, a button's hint, whether the list follows, the row at the top.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <memory>

#include "HostCommandTable.h"
#include "HostExpected.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {
// The visible row N (negative from the end), scrolled into view as a user would before a click.
QModelIndex RowInView(QTableView* v, const TWindowProbe& probe, const TWord& w) {
  // VisibleRow tells the view of pending rows before it counts, so -1 means the newest row even
  // when the view had not heard of it yet. It gives -1 for a number outside the list.
  const int row = probe.VisibleRow(ParseInteger(w, QStringLiteral("the row")));
  if (row < 0)
    ScriptFail(QStringLiteral("the list has no row %1: %2 rows are visible").arg(w.FText).arg(v->model()->rowCount()));
  const QModelIndex index = v->model()->index(row, 1);
  // visualRect gives a place in the viewport as it is scrolled now, so callers ask for it only
  // after this call; for a row out of view the click would land outside the viewport.
  v->scrollTo(index);
  return index;
}

// Sends one mouse event to the target and returns once it has been handled. The position is in the
// target's own coordinates. On a release the buttons still held are none, as Qt reports it, while
// the button that changed is named in both cases.
void Mouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
           Qt::KeyboardModifiers modifiers) {
  QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
  QApplication::sendEvent(target, &e);
}

void Click(QWidget* target, const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  Mouse(target, QEvent::MouseButtonPress, pos, button, modifiers);
  Mouse(target, QEvent::MouseButtonRelease, pos, button, modifiers);
}

// Takes the mnemonic marks out of a menu text, so "&Copy" is compared and shown as "Copy". Only
// the menu's side is stripped: an ITEM written with an ampersand matches nothing.
QString Plain(QString strText) { return strText.remove(QLatin1Char('&')); }

QToolButton* PauseButton(const TWindowProbe& probe) { return probe.Button(QStringLiteral("tbtnPauseFollowing")); }
}  // namespace

// The two numbers after the group are the least and the most words a command takes after its name.
// A user command finds its first argument in w[1]; an expectation finds it in w[2], since "expect"
// and the name come before it. ScriptFail reports that a command or check could not be carried
// out, ExpectFail that a check was made and the value differed.
void RegisterListCommands() {
  using G = TCommandGroup;
  AddCommand(
      "select", "select N [M ...]",
      "selects the rows that are not hidden with indexes N, M ... (from 0, negative from the end), as a click on the "
      "first and Ctrl+clicks on the others would",
      G::User, 1, iManyWords, [](TScriptRunner& r, const TWords& w) {
        const TWindowProbe probe(r.Host());
        QTableView* v = probe.View();
        v->setFocus();
        // Each row is looked up just before its click, so a bad index in a later word fails the
        // command with the earlier rows already clicked.
        for (size_t i = 1; i < w.size(); ++i) {
          const QModelIndex index = RowInView(v, probe, w[i]);
          // The plain click drops the old selection and the Ctrl+clicks add to it: with 5 rows,
          // "select 0 -1" clicks row 0 and Ctrl+clicks row 4. Ctrl toggles in an extended
          // selection, so a row named twice ends up unselected.
          Click(v->viewport(), v->visualRect(index).center(), Qt::LeftButton,
                i == 1 ? Qt::NoModifier : Qt::ControlModifier);
        }
      });
  AddCommand("scroll", "scroll N",
             "scrolls the list so that the N-th row that is not hidden is at the top (as far as the list goes), as the "
             "user's wheel would",
             G::User, 1, 1, [](TScriptRunner& r, const TWords& w) {
               const TWindowProbe probe(r.Host());
               const int row = probe.VisibleRow(ParseInteger(w[1], QStringLiteral("the row")));
               if (row < 0) ScriptFail(QStringLiteral("the list has no row %1").arg(w[1].FText));
               // The position is set through setSliderPosition, which announces a slider action as
               // a user's move does; setValue would change the value without it. The row is capped
               // at the bar's maximum: with a maximum of 80, "scroll 90" goes to 80.
               QScrollBar* bar = probe.View()->verticalScrollBar();
               // One step a row: the bar's position is the row at the top.
               bar->setSliderPosition(std::min(row, bar->maximum()));
             });
  AddCommand("menu", "menu N ITEM",
             "opens the context menu on the N-th row that is not hidden (a right-click on it) and picks the item ITEM",
             G::User, 2, 2, [](TScriptRunner& r, const TWords& w) {
               const TWindowProbe probe(r.Host());
               QTableView* v = probe.View();
               v->setFocus();
               // The row is scrolled into view first and its rectangle taken afterwards, so the
               // same point serves the click and the menu event.
               const QPoint pos = v->visualRect(RowInView(v, probe, w[1])).center();
               Click(v->viewport(), pos, Qt::RightButton, Qt::NoModifier);
               // A mouse event sent straight to a widget does not bring a context menu event with
               // it, as a real right-click does through the window system, so it is sent
               // separately.
               QContextMenuEvent e(QContextMenuEvent::Mouse, pos, v->viewport()->mapToGlobal(pos));
               QApplication::sendEvent(v->viewport(), &e);
               // The menu is looked for after the event has been handled, so it has to be one that
               // stays open without blocking; a menu run with exec() would hold up sendEvent until
               // it closed.
               auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
               if (!menu) ScriptFail(QStringLiteral("no context menu opened on row %1").arg(w[1].FText));
               QStringList items;
               QAction* pick = nullptr;
               // The loop goes through the whole menu even after a match, because the failure
               // message lists every item. Of two items with the same text the later one is
               // picked.
               for (QAction* a : menu->actions()) {
                 if (a->isSeparator()) continue;
                 items << Quoted(Plain(a->text()));
                 if (Plain(a->text()) == w[2].FText) pick = a;
               }
               // The menu is closed before the script fails, or the popup would stay active for
               // whatever runs next. ScriptFail does not return, so the second message is reached
               // only when no item matched.
               if (!pick || !pick->isEnabled()) {
                 menu->close();
                 if (pick) ScriptFail(QStringLiteral("the context menu's item %1 is disabled").arg(Quoted(w[2].FText)));
                 ScriptFail(QStringLiteral("the context menu has no item %1: expected one of %2")
                                .arg(Quoted(w[2].FText), items.join(QStringLiteral(", "))));
               }
               // Closed before the trigger, so that the popup is gone while the action runs, as
               // after a user's click.
               menu->close();
               pick->trigger();
               QApplication::processEvents();
             });
  AddCommand(
      "export", "export FILE csv|jsonl|trace",
      "exports the visible rows to FILE, as the context menu's Export visible rows... does with FILE and its type "
      "picked in the dialog (trace: the Trace Event format's JSON, as the type Trace); a failed write is a script "
      "error with the window's message",
      G::User, 2, 2, [](TScriptRunner& r, const TWords& w) {
        // Each script word stands beside the dialog's name filter for it. The filter is selected
        // by its text, so it has to agree with the one the dialog offers.
        const char* const types[][2] = {
            {"csv", "CSV (*.csv)"}, {"jsonl", "JSON Lines (*.jsonl)"}, {"trace", "Trace (*.json)"}};
        QString filter;
        for (const auto& t : types)
          if (w[2].Is(t[0])) filter = QLatin1String(t[1]);
        // The type and the file name are checked before the export is triggered, so a wrong word
        // leaves no dialog open.
        if (filter.isEmpty())
          ScriptFail(QStringLiteral("expected csv, jsonl or trace, got %1").arg(Quoted(w[2].FText)));
        if (w[1].FText.isEmpty()) ScriptFail(QStringLiteral("expected the file to export to, got \"\""));
        const TWindowProbe probe(r.Host());
        auto* act = probe.Form()->findChild<QAction*>(QStringLiteral("actExportVisibleRows"));
        if (!act) ScriptFail(QStringLiteral("the plug-in's window has no export"));
        act->trigger();
        // The dialog is looked up right after the trigger, which therefore has to return with the
        // dialog still open.
        auto* dlg = probe.Form()->findChild<QFileDialog*>(QStringLiteral("dlgExport"));
        if (!dlg) ScriptFail(QStringLiteral("the export opened no file dialog"));
        // The type picked as the user picks it, so the dialog hears of it as of the user's choice.
        dlg->selectNameFilter(filter);
        emit dlg->filterSelected(filter);
        // The script's path is taken as written: no ending is added to it.
        dlg->setDefaultSuffix(QString());
        // The user has agreed to replace a file of that name.
        dlg->setOption(QFileDialog::DontConfirmOverwrite);
        // The path as written: absolute as it is, relative to the working folder. The dialog
        // takes a folder it cannot enter as relative to its own, so the whole path is typed.
        const QString file = QDir::cleanPath(QDir::current().absoluteFilePath(w[1].FText));
        // Stays empty unless the dialog announces a file, which is how a refusal is told from a
        // success below. The connection shares ownership, so the string outlives this command if
        // the dialog does.
        auto chosen = std::make_shared<QString>();
        QObject::connect(dlg, &QFileDialog::fileSelected, dlg, [chosen](const QString& f) { *chosen = f; });
        // The dialog may be deleted once it is accepted, so after that point it is reached only
        // through this guarded pointer, which turns null with it.
        const QPointer<QFileDialog> open(dlg);
        dlg->selectFile(file);
        if (auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(file);
        // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dlg)->accept();  // the dialog's own Save
        QApplication::processEvents();
        if (chosen->isEmpty()) {
          // The dialog did not take it (a folder's name, say): it would still wait for the user.
          if (open) open->close();
          ScriptFail(QStringLiteral("the export dialog did not accept %1: expected the name of a file")
                         .arg(Quoted(w[1].FText)));
        }
        // The text is copied before the box is deleted. Deleting it at once, not merely closing
        // it, keeps a later export from finding this box by its name and reporting an old failure.
        if (auto* box = probe.Form()->findChild<QMessageBox*>(QStringLiteral("msgExportFailed"))) {
          const QString text = box->text();
          box->close();
          delete box;
          ScriptFail(QStringLiteral("the export to %1 failed: %2").arg(Quoted(w[1].FText), text));
        }
      });
  AddCommand("fit-column", "fit-column N", "double-clicks the header divider at the right edge of column N", G::User, 1,
             1, [](TScriptRunner& r, const TWords& w) {
               QHeaderView* h = TWindowProbe(r.Host()).View()->horizontalHeader();
               const int64_t n = ParseInteger(w[1], QStringLiteral("the column"));
               // Columns do not count from the end as rows do: with 7 columns, 0 to 6 are taken
               // and -1 is refused. The check is made on the 64-bit number, before it is narrowed
               // to int.
               if (n < 0 || n >= h->count())
                 ScriptFail(QStringLiteral("the list has no column %1: expected 0 to %2").arg(n).arg(h->count() - 1));
               // What the header does on a double-click at the divider: it announces the divider's column.
               emit h->sectionHandleDoubleClicked(int(n));
             });

  AddCommand(
      "clipboard", "expect clipboard TEXT",
      "the clipboard holds exactly TEXT, in which \\t, \\n and \\\\ stand for a tab, a line break and a backslash "
      "(with like REGEX the REGEX is taken as written)",
      G::Expectation, 1, 2, [](TScriptRunner&, const TWords& w) {
        const QString got = QApplication::clipboard()->text();
        QString shown;
        // Matches is given the index where the expected words begin: 2 here, 3 where a name or a
        // row comes before the text.
        if (!Matches(w, 2, got, &shown)) ExpectFail(QStringLiteral("clipboard"), shown, Escaped(got));
      });
  AddCommand("hint", "expect hint NAME TEXT", "the tool button NAME (as for click) has the hint TEXT", G::Expectation,
             2, 3, [](TScriptRunner& r, const TWords& w) {
               // Button fails the script for an unknown name, so there is always a button to ask
               // here.
               const QString got = TWindowProbe(r.Host()).Button(w[2].FText)->toolTip();
               QString shown;
               if (!Matches(w, 3, got, &shown))
                 ExpectFail(QStringLiteral("hint %1").arg(Quoted(w[2].FText)), shown, Escaped(got));
             });
  AddCommand("following", "expect following True|False",
             "the list follows the newest row (Pause Following is not pressed)", G::Expectation, 1, 1,
             [](TScriptRunner& r, const TWords& w) {
               // The button says the opposite of the expectation: checked means paused, so
               // following is False.
               const bool got = !PauseButton(TWindowProbe(r.Host()))->isChecked();
               if (ParseBool(w[2]) != got) ExpectFail(QStringLiteral("following"), w[2].FText, BoolWord(got));
             });
  AddCommand(
      "tooltip", "expect tooltip N TEXT",
      "the tooltip of the message cell of the N-th row that is not hidden reads TEXT (the message alone; \\t, \\n "
      "and \\\\ as for clipboard)",
      G::Expectation, 2, 3, [](TScriptRunner& r, const TWords& w) {
        const TWindowProbe probe(r.Host());
        const int row = probe.VisibleRow(ParseInteger(w[2], QStringLiteral("the row")));
        if (row < 0) ScriptFail(QStringLiteral("the list has no row %1").arg(w[2].FText));
        // The message column is the last, with or without the Duration column before it.
        const QAbstractItemModel* m = probe.View()->model();
        // The model is asked directly, with no mouse hovering. VisibleRow counts in this same
        // model, so its row fits here. With 7 columns the cell is in column 6; a cell without a
        // tooltip gives an empty text.
        const QString got = m->index(row, m->columnCount() - 1).data(Qt::ToolTipRole).toString();
        QString shown;
        if (!Matches(w, 3, got, &shown)) ExpectFail(QStringLiteral("tooltip %1").arg(w[2].FText), shown, Escaped(got));
      });
  AddCommand("top", "expect top N", "the N-th row that is not hidden (negative from the end) is the first one in view",
             G::Expectation, 1, 1, [](TScriptRunner& r, const TWords& w) {
               const TWindowProbe probe(r.Host());
               const int64_t n = ParseInteger(w[2], QStringLiteral("the row"));
               const int want = probe.VisibleRow(n);
               // A point one pixel inside the viewport finds the row there, even one that is
               // partly scrolled out. With no row at that point the index is invalid and its row
               // is -1.
               const int got = probe.View()->indexAt(QPoint(1, 1)).row();
               // In an empty list both numbers are -1 and would agree, so a wanted row that does
               // not exist fails on its own account.
               if (want != got || want < 0)
                 ExpectFail(QStringLiteral("top"), w[2].FText,
                            got < 0 ? QStringLiteral("no row") : QString::number(got));
             });
}
