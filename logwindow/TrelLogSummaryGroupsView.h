// The Notification Summary grouped across instances, as a tree: each interface and method with its
// count and first and last time, expandable to its kinds, one for each file or project
// (GroupSummary). The summary's dialog shows it in place of its table while "Group by Interface
// and Method" is checked.
#pragma once

#include <functional>
#include <vector>

#include "TrelLogSummary.h"

class QTreeView;
class QWidget;

// The tree "tvwSummaryGroups" of Lines: column 0 the kind, 1 the count (its number also as
// Qt::UserRole), 2 and 3 the first and last time as the date column shows them. A kind
// double-clicked (one of a group's, or a group that lists none) is handed to OnKind.
QTreeView* MakeSummaryGroupsView(const std::vector<TLogSummaryLine>& Lines, QWidget* Parent,
                                 std::function<void(const QString&)> OnKind);
// Whether the dialog opens grouped: as the user left it the last time, within this run.
bool SummaryGroupedLastTime();
void SetSummaryGroupedLastTime(bool boolGrouped);
