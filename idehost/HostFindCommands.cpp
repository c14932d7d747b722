// The user's commands and expectations for finding one's way through a long session: the find
// bar, the keys of find and bookmarks, the header's context menu and a tool button's drop-down
// menu; what the find bar's status reads, which rows carry a bookmark, what the date column shows.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <optional>

#include "HostCommandTable.h"
#include "HostExpected.h"
#include "HostKeyNames.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {
// The names of the window's parts, as the plug-in gives them to its objects.
const char* const strFindBar = "pnlFind";
const char* const strFindEdit = "edtFind";
const char* const strFindStatus = "lblFindStatus";
// The list's model answers this role of a date cell with whether its row carries a bookmark.
constexpr int iBookmarkedRole = Qt::UserRole + 1;

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// The find bar's widget that has the window's focus, when the bar is open and has it.
QWidget* FindBarFocus(const TWindowProbe& probe) {
  QWidget* bar = probe.Form()->findChild<QWidget*>(QLatin1String(strFindBar));
  QWidget* focus = probe.Form()->focusWidget();
  if (!bar || bar->isHidden() || !focus || !bar->isAncestorOf(focus)) return nullptr;
  return focus;
}

// A key NAME of the find bar and the bookmarks: F1 to F12, or Return and Escape, with modifiers.
struct TFindKey {
  int FKey = 0;
  Qt::KeyboardModifiers FModifiers;
  QString FText;
};
std::optional<TFindKey> FindKey(const QString& strName) {
  QString k = strName;
  TFindKey out;
  out.FModifiers = TakeKeyModifiers(k);
  if (k.size() >= 2 && k.size() <= 3 && k[0] == u'F') {
    bool ok = false;
    const int n = k.mid(1).toInt(&ok);
    if (ok && n >= 1 && n <= 12 && k[1] != u'0') {
      out.FKey = Qt::Key_F1 + (n - 1);
      return out;
    }
  }
  if (k == QLatin1String("Return")) out = {Qt::Key_Return, out.FModifiers, QStringLiteral("\r")};
  else if (k == QLatin1String("Escape")) out = {Qt::Key_Escape, out.FModifiers, QStringLiteral("\x1b")};
  else if (k == QLatin1String("F") && out.FModifiers == Qt::ControlModifier)
    out = {Qt::Key_F, out.FModifiers, QString(QChar(6))};
  else return std::nullopt;
  return out;
}

// Opens MENU as the user's click would, picks ITEM and closes it; a script error names the items
// when there is no ITEM or it is disabled.
void PickFrom(QMenu* menu, const QString& strItem, const QString& strWhat) {
  auto plain = [](QString s) { return s.remove(QLatin1Char('&')); };
  QStringList items;
  QAction* pick = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    items << Quoted(plain(a->text()));
    if (!pick && plain(a->text()) == strItem) pick = a;
  }
  menu->close();
  if (!pick)
    ScriptFail(QStringLiteral("%1 has no item %2: expected one of %3")
                   .arg(strWhat, Quoted(strItem), items.join(QStringLiteral(", "))));
  if (!pick->isEnabled()) ScriptFail(QStringLiteral("%1's item %2 is disabled").arg(strWhat, Quoted(strItem)));
  pick->trigger();
  QApplication::processEvents();
}
}  // namespace

void RegisterFindCommands() {
  using G = TCommandGroup;
  AddCommand(
      "find", "find TEXT",
      "opens the find bar (Ctrl+F in the list) and types TEXT into it, as the user would: the first row that is not "
      "hidden at or after the selected row (the first row when none is selected) whose message holds TEXT is selected",
      G::User, 1, 1, [](TScriptRunner& r, const TWords& w) {
        const TWindowProbe probe(r.Host());
        QTableView* v = probe.View();
        v->model()->submit();
        v->setFocus();
        SendKey(v, Qt::Key_F, Qt::ControlModifier, QString(QChar(6)));
        auto* edit = probe.Form()->findChild<QLineEdit*>(QLatin1String(strFindEdit));
        if (!edit || !edit->isVisibleTo(probe.Form())) ScriptFail(QStringLiteral("Ctrl+F opened no find bar"));
        for (QChar c : w[1].FText) SendKey(edit, Qt::Key_unknown, Qt::NoModifier, QString(c));
      });
  // The find bar's and the bookmarks' keys extend the list's key command: F2 and F3 go into the
  // list, and while the find bar has the focus its own keys (Return, Escape, F3...) go there.
  if (const TCommand* key = FindCommand(QStringLiteral("key"))) {
    TCommand k = *key;
    const auto base = k.FRun;
    k.FHelp += QStringLiteral(
        "; also F2, F3, Shift+F2, Shift+F3, Ctrl+F2 and Ctrl+F (find, bookmarks); while the find bar has the focus, "
        "Escape, Return, Shift+Return and these keys go to the find bar");
    k.FRun = [base](TScriptRunner& r, const TWords& w) {
      const std::optional<TFindKey> fk = FindKey(w[1].FText);
      if (!fk) return base(r, w);
      const TWindowProbe probe(r.Host());
      if (QWidget* focus = FindBarFocus(probe)) return SendKey(focus, fk->FKey, fk->FModifiers, fk->FText);
      if (fk->FKey == Qt::Key_Return || fk->FKey == Qt::Key_Escape) return base(r, w);
      QTableView* v = probe.View();
      v->setFocus();
      SendKey(v, fk->FKey, fk->FModifiers, fk->FText);
    };
    AddCommand(std::move(k));
  }
  AddCommand("header-menu", "header-menu N ITEM",
             "opens the context menu of the list's header on column N (a right-click on its caption) and picks ITEM",
             G::User, 2, 2, [](TScriptRunner& r, const TWords& w) {
               QHeaderView* h = TWindowProbe(r.Host()).View()->horizontalHeader();
               const int64_t n = ParseInteger(w[1], QStringLiteral("the column"));
               if (n < 0 || n >= h->count())
                 ScriptFail(QStringLiteral("the list has no column %1: expected 0 to %2").arg(n).arg(h->count() - 1));
               const QPoint pos(h->sectionViewportPosition(int(n)) + h->sectionSize(int(n)) / 2, h->height() / 2);
               QContextMenuEvent e(QContextMenuEvent::Mouse, pos, h->viewport()->mapToGlobal(pos));
               QApplication::sendEvent(h->viewport(), &e);
               auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
               if (!menu) ScriptFail(QStringLiteral("no context menu opened on the header of column %1").arg(n));
               PickFrom(menu, w[2].FText, QStringLiteral("the header's context menu"));
             });
  AddCommand("button-menu", "button-menu NAME ITEM",
             "opens the drop-down menu of the tool button NAME (as for click) and picks ITEM", G::User, 2, 2,
             [](TScriptRunner& r, const TWords& w) {
               QToolButton* b = TWindowProbe(r.Host()).Button(w[1].FText);
               QMenu* menu = b->menu() ? b->menu() : b->defaultAction() ? b->defaultAction()->menu() : nullptr;
               if (!menu)
                 ScriptFail(QStringLiteral("the tool button %1 has no drop-down menu").arg(Quoted(w[1].FText)));
               // As the button's arrow opens it, without waiting in a loop of its own.
               menu->popup(b->mapToGlobal(QPoint(0, b->height())));
               PickFrom(menu, w[2].FText, QStringLiteral("the menu of %1").arg(Quoted(w[1].FText)));
             });

  AddCommand(
      "find", "expect find TEXT",
      "the find bar's status reads TEXT: N of M (the selected row holds the N-th of the M visible rows that match) or "
      "No matches",
      G::Expectation, 1, 2, [](TScriptRunner& r, const TWords& w) {
        const TWindowProbe probe(r.Host());
        probe.VisibleRows();
        QApplication::processEvents();
        auto* status = probe.Form()->findChild<QLabel*>(QLatin1String(strFindStatus));
        if (!status) ScriptFail(QStringLiteral("the plug-in's window has no find bar"));
        const TExpected e = ExpectedAt(w, 2);
        if (!e.Holds(status->text())) ExpectFail(QStringLiteral("find"), e.Shown(), Quoted(status->text()));
      });
  AddCommand("bookmarked", "expect bookmarked N True|False", "the N-th row that is not hidden carries a bookmark",
             G::Expectation, 2, 2, [](TScriptRunner& r, const TWords& w) {
               const TWindowProbe probe(r.Host());
               const int row = probe.VisibleRow(ParseInteger(w[2], QStringLiteral("the row")));
               QAbstractItemModel* m = probe.VisibleRows();
               if (row < 0)
                 ExpectFail(QStringLiteral("bookmarked %1").arg(w[2].FText), w[3].FText,
                            QStringLiteral("no such row (%1 visible)").arg(m->rowCount()));
               const bool got = m->data(m->index(row, 0), iBookmarkedRole).toBool();
               if (ParseBool(w[3]) != got)
                 ExpectFail(QStringLiteral("bookmarked %1").arg(w[2].FText), w[3].FText,
                            got ? QStringLiteral("True") : QStringLiteral("False"));
             });
  AddCommand("date", "expect date N TEXT", "the date column of the N-th row that is not hidden reads exactly TEXT",
             G::Expectation, 2, 3, [](TScriptRunner& r, const TWords& w) {
               const TWindowProbe probe(r.Host());
               const int row = probe.VisibleRow(ParseInteger(w[2], QStringLiteral("the row")));
               const TExpected e = ExpectedAt(w, 3);
               QAbstractItemModel* m = probe.VisibleRows();
               if (row < 0)
                 ExpectFail(QStringLiteral("date %1").arg(w[2].FText), e.Shown(),
                            QStringLiteral("no such row (%1 visible)").arg(m->rowCount()));
               const QString got = m->data(m->index(row, 0), Qt::DisplayRole).toString();
               if (!e.Holds(got)) ExpectFail(QStringLiteral("date %1").arg(w[2].FText), e.Shown(), Quoted(got));
             });
}
