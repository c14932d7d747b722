// The user's command and the expectations for reading one notification whole: the details pane
// shown or hidden as its "Details" toggle would, what it lists for the selected row, and which
// arguments it marks as differing from the last earlier row of the same kind.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QStringList>
#include <QToolButton>

#include "HostCommandTable.h"
#include "HostExpected.h"
#include "HostProbe.h"
#include "HostScript.h"

namespace {
// The names of the pane's parts, as the plug-in gives them to its objects, and what its table's
// name column tells beside the name.
const char* const strPane = "pnlDetails";
const char* const strTable = "tvwDetails";
constexpr int iDiffersRole = Qt::UserRole;
constexpr int iArgumentRole = Qt::UserRole + 1;

// The pane's rows while it is shown; otherwise the expectation WHAT fails.
const QAbstractItemModel* PaneRows(const TWindowProbe& probe, const QString& strWhat, const QString& strExpected) {
  auto* pane = probe.Form()->findChild<QWidget*>(QLatin1String(strPane));
  auto* table = pane ? pane->findChild<QAbstractItemView*>(QLatin1String(strTable)) : nullptr;
  if (!table || !table->model()) ScriptFail(QStringLiteral("the plug-in's window has no details pane"));
  if (pane->isHidden()) ExpectFail(strWhat, strExpected, QStringLiteral("the details pane hidden (details shows it)"));
  return table->model();
}

// The first of the pane's rows named strName (only an argument's with boolArgument), or -1; Names
// then lists what it has.
int RowNamed(const QAbstractItemModel* Rows, const QString& strName, bool boolArgument, QString* Names) {
  QStringList names;
  for (int r = 0; r < Rows->rowCount(); ++r) {
    const QModelIndex name = Rows->index(r, 0);
    if (boolArgument && !name.data(iArgumentRole).toBool()) continue;
    if (name.data().toString() == strName) return r;
    names << Quoted(name.data().toString());
  }
  *Names = names.isEmpty() ? QStringLiteral("nothing (no row selected)") : names.join(QStringLiteral(", "));
  return -1;
}
}  // namespace

void RegisterDetailsCommands() {
  using G = TCommandGroup;
  AddCommand(
      "details", "details", "shows or hides the details pane under the list, as the \"Details\" toggle would", G::User,
      0, 0, [](TScriptRunner& r, const TWords&) { TWindowProbe(r.Host()).Button(QStringLiteral("Details"))->click(); });

  AddCommand(
      "detail", "expect detail NAME VALUE",
      "the details pane, for the selected row, lists NAME with VALUE: each argument (the Name: Value pairs after the "
      "message's first \" = \"; a bare value has the name \"\"), and Kind, Instance (the text in parentheses, empty "
      "when none), Category (the display name) and Time (as the date column shows it); a list's items stand one a "
      "line, \\n in VALUE standing for a line break (\\t and \\\\ as for clipboard)",
      G::Expectation, 2, 3, [](TScriptRunner& r, const TWords& w) {
        const QString what = QStringLiteral("detail %1").arg(Quoted(w[2].FText));
        QString shown;
        Matches(w, 3, QString(), &shown);
        const QAbstractItemModel* rows = PaneRows(TWindowProbe(r.Host()), what, shown);
        QString names;
        const int row = RowNamed(rows, w[2].FText, false, &names);
        if (row < 0) ExpectFail(what, shown, QStringLiteral("no %1: the pane lists %2").arg(Quoted(w[2].FText), names));
        const QString got = rows->index(row, 1).data().toString();
        if (!Matches(w, 3, got, &shown)) ExpectFail(what, shown, Escaped(got));
      });
  AddCommand(
      "detail-differs", "expect detail-differs NAME True|False",
      "with \"Compare with Previous of This Kind\" on, the details pane marks the argument NAME as differing from the "
      "last earlier row of the same kind (nothing is marked while it is off)",
      G::Expectation, 2, 2, [](TScriptRunner& r, const TWords& w) {
        const bool want = ParseBool(w[3]);
        const QString what = QStringLiteral("detail-differs %1").arg(Quoted(w[2].FText));
        const QAbstractItemModel* rows = PaneRows(TWindowProbe(r.Host()), what, w[3].FText);
        QString names;
        const int row = RowNamed(rows, w[2].FText, true, &names);
        if (row < 0)
          ExpectFail(what, w[3].FText,
                     QStringLiteral("no argument %1: the pane's arguments are %2").arg(Quoted(w[2].FText), names));
        const bool got = rows->index(row, 0).data(iDiffersRole).toBool();
        if (got != want) ExpectFail(what, w[3].FText, BoolWord(got));
      });
}
