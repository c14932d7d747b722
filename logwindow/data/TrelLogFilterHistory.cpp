/*
 * Keeps the expressions newest first in one list and walks it by the index FAt, which Up raises,
 * Down lowers and a call to SetItems or Take sets back to -1.
 */
#include "TrelLogFilterHistory.h"

void TLogFilterHistory::SetItems(const QStringList& Items) {
  FItems.clear();
  FAt = -1;
  for (const QString& s : Items) {
    if (FItems.size() == iMaxItems) break;
    if (!s.isEmpty() && !FItems.contains(s)) FItems << s;
  }
}

bool TLogFilterHistory::Take(const QString& strExpression) {
  FAt = -1;
  if (strExpression.isEmpty() || (!FItems.isEmpty() && FItems.first() == strExpression)) return false;
  // Removing it first keeps the list free of repeats when an older expression moves to the top.
  FItems.removeAll(strExpression);
  FItems.prepend(strExpression);
  if (FItems.size() > iMaxItems) FItems.resize(iMaxItems);
  return true;
}

std::optional<QString> TLogFilterHistory::Up(const QString& strCurrent) {
  if (FAt + 1 >= FItems.size()) return std::nullopt;
  // Saved on the walk's first step alone.
  if (FAt < 0) FBefore = strCurrent;
  ++FAt;
  // The field already showing the newest: the walk starts at the one after it.
  if (FAt == 0 && FItems.first() == strCurrent && FItems.size() > 1) ++FAt;
  return FItems[FAt];
}

std::optional<QString> TLogFilterHistory::Down() {
  if (FAt < 0) return std::nullopt;
  --FAt;
  if (FAt < 0) return FBefore;
  return FItems[FAt];
}
