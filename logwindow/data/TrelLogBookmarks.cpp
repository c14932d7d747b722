/*
 * Keeps the marks as one sorted vector without duplicates, which the binary search and the set
 * merges depend on. Toggle and Restore each build a new vector in that order and then move it in.
 * Take leaves the set empty, and Restore can later put its result ahead of newer marks.
 */
#include "TrelLogBookmarks.h"

#include <algorithm>
#include <iterator>
#include <utility>

bool TLogBookmarks::Contains(TRecordIndex Record) const {
  return std::binary_search(FRecords.begin(), FRecords.end(), Record);
}

void TLogBookmarks::Toggle(std::vector<TRecordIndex> Records) {
  std::sort(Records.begin(), Records.end());
  Records.erase(std::unique(Records.begin(), Records.end()), Records.end());
  if (Records.empty()) return;
  // With {2, 5} marked, toggling {5, 7} gives {2, 5, 7}; toggling {5, 7} again leaves {2}.
  const bool allMarked = std::includes(FRecords.begin(), FRecords.end(), Records.begin(), Records.end());
  std::vector<TRecordIndex> out;
  out.reserve(allMarked ? FRecords.size() : FRecords.size() + Records.size());
  // Sorted sets both: one merge, also for a million rows selected.
  if (allMarked)
    std::set_difference(FRecords.begin(), FRecords.end(), Records.begin(), Records.end(), std::back_inserter(out));
  else std::set_union(FRecords.begin(), FRecords.end(), Records.begin(), Records.end(), std::back_inserter(out));
  FRecords = std::move(out);
}

std::vector<TRecordIndex> TLogBookmarks::Take() { return std::exchange(FRecords, {}); }

void TLogBookmarks::Restore(const std::vector<TRecordIndex>& Earlier, int32_t iShift) {
  std::vector<TRecordIndex> out;
  out.reserve(Earlier.size() + FRecords.size());
  for (TRecordIndex r : Earlier)
    if (r.Valid() && r.Value() < iShift) out.push_back(r);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  // Kept earlier marks are all below iShift, so appending needs no second sort: iShift 10, Earlier
  // {3, 12} and held {0, 4} give {3, 10, 14}.
  for (TRecordIndex r : FRecords) out.push_back(TRecordIndex(r.Value() + iShift));
  FRecords = std::move(out);
}
