#include "TrelRegExFilter.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "TrelParallel.h"

namespace {
// Rows a worker takes at a time: small enough to balance, large enough to cost nothing to hand out.
constexpr int64_t iChunkRows = 8192;
// Below this a single pass beats starting threads.
constexpr int64_t iParallelFrom = 32768;
// Rows between two readings of the clock: few, as one row may take up to its match limit.
constexpr int64_t iClockEvery = 4;

struct TChunkResult {
  std::vector<int32_t> FMatched;
  int64_t FFailedRow = -1;
  QString FError;
};

// Rows [iBegin, iEnd) in order, stopping at the first failure.
void MatchRange(TTrelRegExMatcher& Matcher, int64_t iBegin, int64_t iEnd,
                const std::function<QStringView(int64_t)>& Message, std::chrono::steady_clock::time_point Deadline,
                TChunkResult& Out) {
  const bool boolTimed = Deadline != std::chrono::steady_clock::time_point::max();
  for (int64_t r = iBegin; r < iEnd; ++r) {
    if (boolTimed && (r - iBegin) % iClockEvery == 0 && std::chrono::steady_clock::now() >= Deadline) {
      Out.FFailedRow = r;
      Out.FError = TTrelRegEx::MatchLimitError();
      return;
    }
    try {
      if (Matcher.IsMatch(Message(r))) Out.FMatched.push_back(int32_t(r));
    } catch (const ERegularExpressionError& e) {
      Out.FFailedRow = r;
      Out.FError = e.Message();
      return;
    }
  }
}
}  // namespace

TRegExFilterResult MatchRows(const TTrelRegEx& RegEx, int64_t iRows,
                             const std::function<QStringView(int64_t)>& Message, unsigned iThreads,
                             std::chrono::steady_clock::time_point Deadline) {
  TRegExFilterResult result;
  if (iThreads == 0) iThreads = UsableCores();
  const int64_t chunks = (iRows + iChunkRows - 1) / iChunkRows;
  if (iRows < iParallelFrom || iThreads == 1 || chunks < 2) {
    TTrelRegExMatcher matcher(RegEx);
    TChunkResult r;
    MatchRange(matcher, 0, iRows, Message, Deadline, r);
    result.FMatched = std::move(r.FMatched);
    result.FFailedRow = r.FFailedRow;
    result.FError = std::move(r.FError);
    return result;
  }
  std::vector<TChunkResult> parts(static_cast<size_t>(chunks));
  // The first chunk known to fail: later chunks need not be matched at all.
  std::atomic<int64_t> firstFailedChunk{chunks};
  const unsigned n = unsigned(std::min<int64_t>(iThreads, chunks));
  // A matcher per worker, made by the worker on its first chunk.
  std::vector<std::unique_ptr<TTrelRegExMatcher>> matchers(n);
  ParallelFor(chunks, n, [&](int64_t c, unsigned w) {
    if (c > firstFailedChunk.load(std::memory_order_relaxed)) return;
    if (!matchers[w]) matchers[w] = std::make_unique<TTrelRegExMatcher>(RegEx);
    TChunkResult& part = parts[size_t(c)];
    MatchRange(*matchers[w], c * iChunkRows, std::min(iRows, (c + 1) * iChunkRows), Message, Deadline, part);
    if (part.FFailedRow >= 0) {
      int64_t seen = firstFailedChunk.load();
      while (c < seen && !firstFailedChunk.compare_exchange_weak(seen, c)) {
      }
    }
  });
  const int64_t failed = firstFailedChunk.load();
  size_t total = 0;
  for (int64_t c = 0; c < std::min(failed + 1, chunks); ++c) total += parts[size_t(c)].FMatched.size();
  result.FMatched.reserve(total);
  for (int64_t c = 0; c < std::min(failed + 1, chunks); ++c) {
    const auto& m = parts[size_t(c)].FMatched;
    result.FMatched.insert(result.FMatched.end(), m.begin(), m.end());
  }
  if (failed < chunks) {
    result.FFailedRow = parts[size_t(failed)].FFailedRow;
    result.FError = parts[size_t(failed)].FError;
  }
  return result;
}

TRegExFilterResult MatchStoreRows(const TRegExFilterEngine& Engine, const TMsgNotificationList& Store,
                                  const std::vector<int32_t>& Rows, unsigned iThreads,
                                  std::chrono::steady_clock::time_point Deadline) {
  return MatchRows(Engine.FRegEx, int64_t(Rows.size()), [&](int64_t i) { return Store.Message(Rows[size_t(i)]); },
                   iThreads, Deadline);
}
