#include "TrelLogBookmarks.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "TrelLogRows.h"

bool TLogBookmarks::Contains(int32_t iRecord) const {
  return std::binary_search(FRecords.begin(), FRecords.end(), iRecord);
}

void TLogBookmarks::Toggle(std::vector<int32_t> Records) {
  std::sort(Records.begin(), Records.end());
  Records.erase(std::unique(Records.begin(), Records.end()), Records.end());
  if (Records.empty()) return;
  const bool allMarked = std::includes(FRecords.begin(), FRecords.end(), Records.begin(), Records.end());
  std::vector<int32_t> out;
  out.reserve(allMarked ? FRecords.size() : FRecords.size() + Records.size());
  // Sorted sets both: one merge, also for a million rows selected.
  if (allMarked)
    std::set_difference(FRecords.begin(), FRecords.end(), Records.begin(), Records.end(), std::back_inserter(out));
  else std::set_union(FRecords.begin(), FRecords.end(), Records.begin(), Records.end(), std::back_inserter(out));
  FRecords = std::move(out);
}

std::vector<int32_t> TLogBookmarks::Take() { return std::exchange(FRecords, {}); }

void TLogBookmarks::Restore(const std::vector<int32_t>& Earlier, int32_t iShift) {
  std::vector<int32_t> out;
  out.reserve(Earlier.size() + FRecords.size());
  for (int32_t r : Earlier)
    if (r >= 0 && r < iShift) out.push_back(r);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  for (int32_t r : FRecords) out.push_back(r + iShift);
  FRecords = std::move(out);
}

int NextBookmarkedRow(const TLogRows& Rows, int iFrom, bool boolForward) {
  const std::vector<int32_t>& marks = Rows.Bookmarks().Records();
  const int32_t from = iFrom >= 0 && iFrom < Rows.VisibleRowCount() ? Rows.VisibleRecord(iFrom) : -1;
  // Marks are records in increasing order, as the visible rows are: the ones past the current
  // record first, then round from the other end; a mark on a hidden row is passed over.
  const auto split = std::upper_bound(marks.begin(), marks.end(), from);
  if (boolForward) {
    for (auto it = split; it != marks.end(); ++it)
      if (const int row = Rows.VisibleRowOfRecord(*it); row >= 0) return row;
    for (auto it = marks.begin(); it != split; ++it)
      if (const int row = Rows.VisibleRowOfRecord(*it); row >= 0) return row;
    return -1;
  }
  // Back: the ones before the current record, nearest first, then round from the end.
  auto before = from >= 0 ? std::lower_bound(marks.begin(), marks.end(), from) : marks.end();
  for (auto it = before; it != marks.begin();)
    if (const int row = Rows.VisibleRowOfRecord(*--it); row >= 0) return row;
  for (auto it = marks.end(); it != before;)
    if (const int row = Rows.VisibleRowOfRecord(*--it); row >= 0) return row;
  return -1;
}
