#include "TrelLogBookmarks.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "TrelLogVisibleRows.h"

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

TVisibleRow TLogBookmarks::Next(const TLogVisibleRows& Rows, TVisibleRow From, bool boolForward) const {
  const std::vector<TRecordIndex>& marks = FRecords;
  const TRecordIndex from = From.Valid() && From.Value() < Rows.VisibleCount() ? Rows.RecordOf(From) : TRecordIndex();
  // Marks are records in increasing order, as the visible rows are: the ones past the current
  // record first, then round from the other end; a mark on a hidden row is passed over.
  const auto split = std::upper_bound(marks.begin(), marks.end(), from);
  if (boolForward) {
    for (auto it = split; it != marks.end(); ++it)
      if (const TVisibleRow row = Rows.VisibleOf(*it); row.Valid()) return row;
    for (auto it = marks.begin(); it != split; ++it)
      if (const TVisibleRow row = Rows.VisibleOf(*it); row.Valid()) return row;
    return TVisibleRow();
  }
  // Back: the ones before the current record, nearest first, then round from the end.
  const auto before = from.Valid() ? std::lower_bound(marks.begin(), marks.end(), from) : marks.end();
  for (auto it = before; it != marks.begin();)
    if (const TVisibleRow row = Rows.VisibleOf(*--it); row.Valid()) return row;
  for (auto it = marks.end(); it != before;)
    if (const TVisibleRow row = Rows.VisibleOf(*--it); row.Valid()) return row;
  return TVisibleRow();
}
