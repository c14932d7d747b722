#include "TrelLogPreview.h"

#include <algorithm>

#include "TrelMsgNotificationList.h"
#include "TrelRegExFilter.h"

namespace {
// Rows searched on either side of the place at most: a screen of sparse matches is the pass's,
// and the search takes no more than a small part of it.
constexpr int64_t iMostRows = 16384;
// Rows matched at a time: a screen of common matches lies within the first few.
constexpr int64_t iFirstBlock = 256;
constexpr int64_t iLargestBlock = 8192;
}  // namespace

bool FindPreviewRows(const TRegExFilterEngine& Engine, const TMsgNotificationList& Store,
                     const std::vector<int32_t>& Rows, const TLogPreviewPlace& Place,
                     std::chrono::steady_clock::time_point Deadline, TLogPreviewRows& Out) {
  Out = TLogPreviewRows();
  const auto n = int64_t(Rows.size());
  // The last row at or before the place: -1 before the first row.
  int64_t at = -1;
  switch (Place.FAt) {
    case TLogPreviewPlace::TAt::Start: at = -1; break;
    case TLogPreviewPlace::TAt::End: at = n - 1; break;
    case TLogPreviewPlace::TAt::Record:
      at = int64_t(std::upper_bound(Rows.begin(), Rows.end(), Place.FRecord.Value()) - Rows.begin()) - 1;
      break;
  }
  TTrelRegExMatcher matcher(Engine.FRegEx);
  // Back from the place: blocks ending at its row, nearest first.
  std::vector<int32_t> before;
  int64_t from = at + 1;
  for (int64_t block = iFirstBlock; from > 0 && int64_t(before.size()) < Place.FBefore;
       block = std::min(block * 2, iLargestBlock)) {
    if (at + 1 - from >= iMostRows) return false;
    const int64_t begin = std::max<int64_t>(0, from - block);
    TRegExFilterResult r = MatchStoreRowRange(Engine, matcher, Store, Rows, begin, from, Deadline);
    if (r.FFailedRow >= 0) return false;
    before.insert(before.begin(), r.FMatched.begin(), r.FMatched.end());
    from = begin;
  }
  Out.FFromStart = from == 0;
  // On after it.
  std::vector<int32_t> after;
  int64_t to = at + 1;
  for (int64_t block = iFirstBlock; to < n && int64_t(after.size()) < Place.FAfter;
       block = std::min(block * 2, iLargestBlock)) {
    if (to - (at + 1) >= iMostRows) return false;
    const int64_t end = std::min(n, to + block);
    TRegExFilterResult r = MatchStoreRowRange(Engine, matcher, Store, Rows, to, end, Deadline);
    if (r.FFailedRow >= 0) return false;
    after.insert(after.end(), r.FMatched.begin(), r.FMatched.end());
    to = end;
  }
  Out.FToEnd = to == n;
  Out.FRows = std::move(before);
  Out.FRows.insert(Out.FRows.end(), after.begin(), after.end());
  return true;
}

bool MatchesNarrowed(const TRegExFilterEngine& Narrower, const TRegExFilterEngine& Wider) {
  if (!Narrower.FLiteralsOnly || !Wider.FLiteralsOnly || Wider.FLiterals.empty()) return false;
  return std::all_of(Narrower.FLiterals.begin(), Narrower.FLiterals.end(), [&](const TFoldedLiteral& n) {
    return std::any_of(Wider.FLiterals.begin(), Wider.FLiterals.end(),
                       [&](const TFoldedLiteral& w) { return n.FText.find(w.FText) != std::u16string::npos; });
  });
}
