/*
 * Turns the summary's lines into a tree: GroupSummary gathers them, each group's total becomes a
 * top row and its instances become child rows, all built by LineItems. The kind that a
 * double-click hands to OnKind travels in Qt::UserRole of column 0; a row without it does nothing
 * beyond what the tree itself does. The model is a child of the tree and the tree of Parent, so
 * both go with the parent.
 */
#include "TrelLogSummaryGroupsView.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include "TrelLogSummaryGroups.h"
#include "TrelLogTexts.h"

namespace {
bool GGroupedLastTime = false;

QList<QStandardItem*> LineItems(const TLogSummaryLine& Line, bool boolKind) {
  auto* kind = new QStandardItem(Line.FKind);
  // What a double-click filters on: a kind of the log, not a group's name.
  if (boolKind) kind->setData(Line.FKind, Qt::UserRole);
  auto* count = new QStandardItem(TLogTexts::FormatCount(double(Line.FCount)));
  count->setData(qlonglong(Line.FCount), Qt::UserRole);
  // A plain number, as the list's models give it (no flags type registered from this module).
  count->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
  QList<QStandardItem*> row{kind, count, new QStandardItem(TLogTexts::FormatDateTime(Line.FFirst)),
                            new QStandardItem(TLogTexts::FormatDateTime(Line.FLast))};
  for (QStandardItem* i : row) i->setEditable(false);
  return row;
}
}  // namespace

bool SummaryGroupedLastTime() { return GGroupedLastTime; }
void SetSummaryGroupedLastTime(bool boolGrouped) { GGroupedLastTime = boolGrouped; }

QTreeView* MakeSummaryGroupsView(const std::vector<TLogSummaryLine>& Lines, QWidget* Parent,
                                 std::function<void(const QString&)> OnKind) {
  auto* tree = new QTreeView(Parent);
  tree->setObjectName(QStringLiteral("tvwSummaryGroups"));
  auto* model = new QStandardItemModel(0, 4, tree);
  model->setHorizontalHeaderLabels(
      {QStringLiteral("Kind"), QStringLiteral("Count"), QStringLiteral("First"), QStringLiteral("Last")});
  for (const TLogSummaryGroup& g : GroupSummary(Lines)) {
    // A group that lists no instances is itself a kind of the log, so its own row gets the role
    // that filters.
    QList<QStandardItem*> row = LineItems(g.FTotal, g.FInstances.empty());
    // Children hang on the item of column 0, the column under which a tree view shows them.
    for (const TLogSummaryLine& l : g.FInstances) row.front()->appendRow(LineItems(l, true));
    model->appendRow(row);
  }
  tree->setModel(model);
  tree->setUniformRowHeights(true);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->header()->setStretchLastSection(true);
  tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  QObject::connect(tree, &QAbstractItemView::doubleClicked, tree, [OnKind](const QModelIndex& Index) {
    // The click may land in any column, so the kind is read from column 0 of its row.
    const QString kind = Index.siblingAtColumn(0).data(Qt::UserRole).toString();
    if (!kind.isEmpty() && OnKind) OnKind(kind);
  });
  return tree;
}
