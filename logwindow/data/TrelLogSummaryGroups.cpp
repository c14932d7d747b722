/*
 * Folds the summary lines whose kinds differ only in the instance named into one group each,
 * finding a group by its index through a hash, then sorts instances and groups by one shared
 * order.
 */
#include "TrelLogSummaryGroups.h"

#include <QHash>
#include <algorithm>

#include "TrelLogKinds.h"
#include "TrelMsgParts.h"

std::vector<TLogSummaryGroup> GroupSummary(const std::vector<TLogSummaryLine>& Lines) {
  std::vector<TLogSummaryGroup> groups;
  std::vector<bool> anyInstance;
  QHash<QString, size_t> byKind;
  for (const TLogSummaryLine& line : Lines) {
    const QString kind = KindInEveryInstance(line.FKind);
    auto it = byKind.constFind(kind);
    if (it == byKind.cend()) {
      it = byKind.insert(kind, groups.size());
      // The count starts at 0 because this line is added below like the others: lines of 3 and 2
      // records give 3, then 5. Its times seed the minimum and maximum.
      groups.push_back({{kind, 0, line.FFirst, line.FLast}, {}});
      anyInstance.push_back(false);
    }
    TLogSummaryGroup& g = groups[*it];
    g.FTotal.FCount += line.FCount;
    g.FTotal.FFirst = std::min(g.FTotal.FFirst, line.FFirst);
    g.FTotal.FLast = std::max(g.FTotal.FLast, line.FLast);
    g.FInstances.push_back(line);
    const TMsgParts parts(line.FKind);
    if (parts.Valid() && !parts.Instance().isNull()) anyInstance[*it] = true;
  }
  auto order = [](const TLogSummaryLine& a, const TLogSummaryLine& b) {
    return a.FCount != b.FCount ? a.FCount > b.FCount : a.FKind < b.FKind;
  };
  // This must run before the groups are sorted, since anyInstance goes by their order of
  // insertion.
  for (size_t i = 0; i < groups.size(); ++i) {
    // A kind named by no instance is its own group: there is nothing to list under it.
    if (!anyInstance[i]) groups[i].FInstances.clear();
    std::sort(groups[i].FInstances.begin(), groups[i].FInstances.end(), order);
  }
  std::sort(groups.begin(), groups.end(),
            [&](const TLogSummaryGroup& a, const TLogSummaryGroup& b) { return order(a.FTotal, b.FTotal); });
  return groups;
}
