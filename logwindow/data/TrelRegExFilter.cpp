#include "TrelRegExFilter.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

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
                const std::function<TMsgText(int64_t)>& Message, std::chrono::steady_clock::time_point Deadline,
                TChunkResult& Out) {
  const bool boolTimed = Deadline != std::chrono::steady_clock::time_point::max();
  for (int64_t r = iBegin; r < iEnd; ++r) {
    if (boolTimed && (r - iBegin) % iClockEvery == 0 && std::chrono::steady_clock::now() >= Deadline) {
      Out.FFailedRow = r;
      Out.FError = TTrelRegEx::MatchLimitError();
      return;
    }
    try {
      const TMsgText m = Message(r);
      if (m.IsLatin1() ? Matcher.IsMatch(m.Latin1()) : Matcher.IsMatch(m.Utf16())) Out.FMatched.push_back(int32_t(r));
    } catch (const ERegularExpressionError& e) {
      Out.FFailedRow = r;
      Out.FError = e.Message();
      return;
    }
  }
}

// The chunks' results in row order, up to the first failed chunk.
TRegExFilterResult Gather(std::vector<TChunkResult>& Parts, int64_t iFailed, int64_t iChunks) {
  TRegExFilterResult result;
  size_t total = 0;
  for (int64_t c = 0; c < std::min(iFailed + 1, iChunks); ++c) total += Parts[size_t(c)].FMatched.size();
  result.FMatched.reserve(total);
  for (int64_t c = 0; c < std::min(iFailed + 1, iChunks); ++c) {
    const auto& m = Parts[size_t(c)].FMatched;
    result.FMatched.insert(result.FMatched.end(), m.begin(), m.end());
  }
  if (iFailed < iChunks) {
    result.FFailedRow = Parts[size_t(iFailed)].FFailedRow;
    result.FError = Parts[size_t(iFailed)].FError;
  }
  return result;
}

// The rows [0, iRows) matched in chunks by MatchChunk(matcher, from, to, result), on one thread
// for a small pass, else side by side with a matcher per worker; chunks after the first that
// fails are not matched, and the result is that of one pass in row order. A large pass is begun
// on other threads when made; Finish takes the calling thread's share and gives the result.
template <typename TMatchChunk>
class TChunkedPass {
 public:
  TChunkedPass(const TTrelRegEx& RegEx, int64_t iRows, unsigned iThreads, TMatchChunk MatchChunk)
      : FRegEx(RegEx), FRows(iRows), FMatchChunk(std::move(MatchChunk)) {
    if (iThreads == 0) iThreads = UsableCores();
    FChunks = (iRows + iChunkRows - 1) / iChunkRows;
    if (iRows < iParallelFrom || iThreads == 1 || FChunks < 2) return;
    FParts.resize(size_t(FChunks));
    FFirstFailedChunk = FChunks;
    const unsigned n = unsigned(std::min<int64_t>(iThreads, FChunks));
    FMatchers.resize(n);
    FTasks.emplace(FChunks, n, TChunkWork{this});
  }
  TChunkedPass(const TChunkedPass&) = delete;
  TChunkedPass& operator=(const TChunkedPass&) = delete;

  TRegExFilterResult Finish() {
    TRegExFilterResult result;
    if (!FTasks) {
      TTrelRegExMatcher matcher(FRegEx);
      TChunkResult r;
      FMatchChunk(matcher, 0, FRows, r);
      result.FMatched = std::move(r.FMatched);
      result.FFailedRow = r.FFailedRow;
      result.FError = std::move(r.FError);
      return result;
    }
    FTasks->Finish();
    return Gather(FParts, FFirstFailedChunk.load(), FChunks);
  }
  // The workers take no chunk after the ones they are at.
  void Cancel() { FFirstFailedChunk.store(-1); }

 private:
  struct TChunkWork {
    TChunkedPass* FPass;
    void operator()(int64_t c, unsigned w) const { FPass->MatchChunkOf(c, w); }
  };
  void MatchChunkOf(int64_t c, unsigned w) {
    if (c > FFirstFailedChunk.load(std::memory_order_relaxed)) return;
    // A matcher per worker, made by the worker on its first chunk.
    if (!FMatchers[w]) FMatchers[w] = std::make_unique<TTrelRegExMatcher>(FRegEx);
    TChunkResult& part = FParts[size_t(c)];
    FMatchChunk(*FMatchers[w], c * iChunkRows, std::min(FRows, (c + 1) * iChunkRows), part);
    if (part.FFailedRow >= 0) {
      int64_t seen = FFirstFailedChunk.load();
      while (c < seen && !FFirstFailedChunk.compare_exchange_weak(seen, c)) {
      }
    }
  }

  const TTrelRegEx& FRegEx;
  const int64_t FRows;
  const TMatchChunk FMatchChunk;
  int64_t FChunks = 0;
  std::vector<TChunkResult> FParts;
  // The first chunk known to fail: later chunks need not be matched at all.
  std::atomic<int64_t> FFirstFailedChunk{0};
  std::vector<std::unique_ptr<TTrelRegExMatcher>> FMatchers;
  // Last: its destructor waits for the workers, which use the members above.
  std::optional<TParallelTasks<TChunkWork>> FTasks;
};

template <typename TMatchChunk>
TRegExFilterResult MatchInChunks(const TTrelRegEx& RegEx, int64_t iRows, unsigned iThreads,
                                 const TMatchChunk& MatchChunk) {
  return TChunkedPass<const TMatchChunk&>(RegEx, iRows, iThreads, MatchChunk).Finish();
}
}  // namespace

TRegExFilterResult MatchRows(const TTrelRegEx& RegEx, int64_t iRows, const std::function<TMsgText(int64_t)>& Message,
                             unsigned iThreads, std::chrono::steady_clock::time_point Deadline) {
  return MatchInChunks(RegEx, iRows, iThreads,
                       [&](TTrelRegExMatcher& Matcher, int64_t iFrom, int64_t iTo, TChunkResult& Out) {
                         MatchRange(Matcher, iFrom, iTo, Message, Deadline, Out);
                       });
}

std::chrono::steady_clock::time_point PassDeadline(int64_t iRows, unsigned iThreads) {
  if (iThreads == 0) iThreads = UsableCores();
  // A microsecond a row, several times what a plain expression needs on a slow core.
  const auto extra = std::chrono::microseconds(iRows / int64_t(iThreads));
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(800) + extra;
}

TRegExFilterEngine::TRegExFilterEngine(const QString& strPattern) : FRegEx(strPattern) {
  const TRequiredLiterals r = RequiredLiterals(strPattern);
  for (const auto& l : r.FLiterals) FLiterals.emplace_back(l);
  const bool usable = !FLiterals.empty() && std::all_of(FLiterals.begin(), FLiterals.end(),
                                                        [](const TFoldedLiteral& l) { return l.Usable(); });
  if (!usable) FLiterals.clear();
  FLiteralsOnly = usable && r.FLiteralsOnly;
  // The shortest first: of the literals that start at one place, the scan reports the first.
  std::stable_sort(FLiterals.begin(), FLiterals.end(),
                   [](const TFoldedLiteral& a, const TFoldedLiteral& b) { return a.FText.size() < b.FText.size(); });
}

// ---------------------------------------------------------------------------------------------
// The pass over the store
// ---------------------------------------------------------------------------------------------

namespace {
// Longer messages are matched by the expression even when the literals alone would decide, so
// that its limits apply to them as they always have.
constexpr qsizetype iLiteralsOnlyUpTo = 4096;
// Rows between two readings of the clock when no row needs the expression, and expression
// matches between two readings otherwise (one may take up to its match limit).
constexpr int64_t iClockRows = 1024;
constexpr int iClockMatches = 4;

using TTextId = TMsgNotificationList::TTextId;

// The texts Texts[iBegin, iEnd) (ids in increasing order) that match, as indexes into Texts.
void MatchTextRange(const TRegExFilterEngine& Engine, TTrelRegExMatcher& Matcher, const TMsgNotificationList& Store,
                    const std::vector<TTextId>& Rows, int64_t iBegin, int64_t iEnd,
                    std::chrono::steady_clock::time_point Deadline, TChunkResult& Out) {
  if (iBegin >= iEnd) return;
  const bool boolTimed = Deadline != std::chrono::steady_clock::time_point::max();
  const size_t nLiterals = Engine.FLiterals.size();
  // The first place at or after the place searched from where a literal occurs, in the chunk
  // last searched; FAt nullptr: nowhere up to the end of what was searched. Text of either width
  // is walked by its bytes, a character being 1 << shift of them.
  const char* cursorChunk = nullptr;
  TLiteralHit cursor;
  size_t chunk = 0;
  // Below, a row is one of the texts. A scan stops at the end of the range's last text, not at
  // the end of its chunk.
  const TMsgTexts::TRun lastRun = Store.Texts().Run(Rows[size_t(iEnd - 1)], chunk);
  chunk = 0;
  // The last row in [iFrom, iEnd) whose text starts at or before iPos (the row at iFrom does).
  auto lastRowFrom = [&](int64_t iFrom, uint64_t iPos) {
    int64_t lo = iFrom, step = 1;
    while (lo + step < iEnd && Store.Texts().Start(Rows[size_t(lo + step)]) <= iPos) {
      lo += step;
      step *= 2;
    }
    int64_t hi = std::min(lo + step, iEnd);  // Start(Rows[hi]) > iPos, or hi == iEnd
    while (hi - lo > 1) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (Store.Texts().Start(Rows[size_t(mid)]) <= iPos) lo = mid;
      else hi = mid;
    }
    return lo;
  };
  // Texts that lie far apart (a few hundred rows' worth among many thousands of texts) are each
  // scanned alone: scanning all that lies between them would read most of the store's text.
  // Each text counts 64 characters more than its length, for its own scan's start.
  bool boolApart = false;
  const uint64_t span = Store.Texts().Start(Rows[size_t(iEnd - 1)]) +
                        uint64_t(Store.Texts().Length(Rows[size_t(iEnd - 1)])) -
                        Store.Texts().Start(Rows[size_t(iBegin)]);
  if (nLiterals > 0 && span > 4 * 64 * uint64_t(iEnd - iBegin)) {
    uint64_t chars = 0;
    for (int64_t k = iBegin; k < iEnd; ++k) chars += uint64_t(Store.Texts().Length(Rows[size_t(k)])) + 64;
    boolApart = span > 4 * chars;
  }
  int matchesSinceClock = 0;
  int64_t rowsSinceClock = 0;
  int64_t r = iBegin;
  while (r < iEnd) {
    if (boolTimed && (r == iBegin || matchesSinceClock >= iClockMatches || rowsSinceClock >= iClockRows)) {
      if (std::chrono::steady_clock::now() >= Deadline) {
        Out.FFailedRow = r;
        Out.FError = TTrelRegEx::MatchLimitError();
        return;
      }
      matchesSinceClock = 0;
      rowsSinceClock = 0;
    }
    TMsgTexts::TRun run = Store.Texts().Run(Rows[size_t(r)], chunk);
    if (nLiterals > 0) {
      const int shift = run.FLatin1 ? 0 : 1;
      const char* const begin = run.Begin<char>();
      const char* const chunkEnd = run.ChunkEnd<char>();
      const char* limit = chunkEnd == lastRun.ChunkEnd<char>() ? lastRun.End<char>() : chunkEnd;
      limit = std::max(limit, run.End<char>());
      if (boolApart) {
        limit = run.End<char>();
        cursor = FindAnyLiteral(run.FLatin1, begin, limit, Engine.FLiterals);
        if (!cursor.FAt) {
          ++rowsSinceClock;
          ++r;
          continue;
        }
      } else if (cursorChunk != chunkEnd || (cursor.FAt && cursor.FAt < begin)) {
        cursorChunk = chunkEnd;
        cursor = FindAnyLiteral(run.FLatin1, begin, limit, Engine.FLiterals);
      }
      if (!cursor.FAt) {
        // No literal in the rest of this chunk: every row whose text lies there is done.
        const uint64_t endPos = run.FPos + uint64_t((chunkEnd - begin) >> shift);
        const int64_t next = std::max(r + 1, lastRowFrom(r, endPos - (endPos > 0 ? 1 : 0)) + 1);
        rowsSinceClock += next - r;
        r = next;
        continue;
      }
      // The rows before the one the place lies in hold none.
      const int64_t at = lastRowFrom(r, run.FPos + uint64_t((cursor.FAt - begin) >> shift));
      if (at != r) {
        rowsSinceClock += at - r;
        r = at;
        run = Store.Texts().Run(Rows[size_t(r)], chunk);
      }
      // A literal that runs past the row's end: another may still lie within it.
      const char* const rowEnd = run.End<char>();
      while (cursor.FAt && cursor.FAt < rowEnd &&
             cursor.FAt + (Engine.FLiterals[cursor.FWhich].FText.size() << shift) > rowEnd)
        cursor = FindAnyLiteral(run.FLatin1, cursor.FAt + (1 << shift), limit, Engine.FLiterals);
      const bool boolCandidate = cursor.FAt && cursor.FAt >= run.Begin<char>() && cursor.FAt < rowEnd;
      ++rowsSinceClock;
      if (!boolCandidate) {
        ++r;
        continue;
      }
    } else {
      ++rowsSinceClock;
    }
    const TMsgText msg = run.Text();
    if (Engine.FLiteralsOnly && msg.size() <= iLiteralsOnlyUpTo) {
      Out.FMatched.push_back(int32_t(r));
      ++r;
      continue;
    }
    ++matchesSinceClock;
    try {
      if (msg.IsLatin1() ? Matcher.IsMatch(msg.Latin1()) : Matcher.IsMatch(msg.Utf16()))
        Out.FMatched.push_back(int32_t(r));
    } catch (const ERegularExpressionError& e) {
      Out.FFailedRow = r;
      Out.FError = e.Message();
      return;
    }
    ++r;
  }
}
}  // namespace

namespace {
// One chunk of the texts, as the pass matches it.
struct TTextChunk {
  const TRegExFilterEngine& FEngine;
  const TMsgNotificationList& FStore;
  const std::vector<TTextId>& FTexts;
  std::chrono::steady_clock::time_point FDeadline;
  void operator()(TTrelRegExMatcher& Matcher, int64_t iFrom, int64_t iTo, TChunkResult& Out) const {
    MatchTextRange(FEngine, Matcher, FStore, FTexts, iFrom, iTo, FDeadline, Out);
  }
};

// What is known of each text, by id, for a pass over rows: the texts the rows name are matched
// once each, however many rows name them.
enum : uint8_t { iTextUnused = 0, iTextNamed = 1, iTextMatches = 2, iTextUnknown = 3 };

// The pass over the rows Rows[iBegin, iEnd) (record indexes, in increasing order): the texts they
// name are gathered when it is made, then matched, and then the rows take their texts' outcome
// (End).
class TRowsByText {
 public:
  TRowsByText(const TMsgNotificationList& Store, const std::vector<int32_t>& Rows, int64_t iBegin, int64_t iEnd,
              unsigned iThreads)
      : FStore(Store), FRows(Rows), FBegin(iBegin), FEnd(iEnd), FThreads(iThreads == 0 ? UsableCores() : iThreads) {
    const size_t texts = size_t(Store.Texts().Count());
    const int64_t rows = iEnd - iBegin;
    const TTextId* const ids = Store.TextIds();
    if (Store.EveryTextUsed() && rows * 2 >= Store.Count()) {
      // Every record, or most of them (a category hidden, the rows a named filter leaves): every
      // text, in order. Matching the few texts no row names costs less than finding which they
      // are, row by row.
      FTexts.resize(texts);
      for (size_t t = 0; t < texts; ++t) FTexts[t] = TTextId(t);
      FState.assign(texts, iTextNamed);
    } else if (size_t(rows) * 8 < texts) {
      // A few rows: their texts sorted.
      FTexts.reserve(size_t(rows));
      for (int64_t r = iBegin; r < iEnd; ++r) FTexts.push_back(ids[Rows[size_t(r)]]);
      std::sort(FTexts.begin(), FTexts.end());
      FTexts.erase(std::unique(FTexts.begin(), FTexts.end()), FTexts.end());
      FState.assign(texts, iTextUnused);
      for (const TTextId t : FTexts) FState[t] = iTextNamed;
    } else {
      FState.assign(texts, iTextUnused);
      // Rows of one text may lie in pieces of different threads: each marks it the same.
      ForPieces([&](int64_t iFrom, int64_t iTo) {
        for (int64_t r = iFrom; r < iTo; ++r)
          std::atomic_ref<uint8_t>(FState[ids[Rows[size_t(r)]]]).store(iTextNamed, std::memory_order_relaxed);
      });
      for (size_t t = 0; t < texts; ++t)
        if (FState[t] == iTextNamed) FTexts.push_back(TTextId(t));
    }
  }
  const std::vector<TTextId>& Texts() const { return FTexts; }

  // The rows whose texts matched (indexes into Rows), given the outcome of the pass
  // over Texts(). A text the pass did not reach (past the one that failed) is matched here when
  // a row names it before a row of the failed text does, so that the row that fails is the first
  // whose own match fails, as in a pass row by row.
  TRegExFilterResult End(TRegExFilterResult Texts, const TTrelRegEx& RegEx, TTrelRegExMatcher* Matcher,
                         std::chrono::steady_clock::time_point Deadline) {
    for (const int32_t p : Texts.FMatched) FState[FTexts[size_t(p)]] = iTextMatches;
    TTextId failed = TMsgTexts::iNoText;
    if (Texts.FFailedRow >= 0) {
      failed = FTexts[size_t(Texts.FFailedRow)];
      for (size_t p = size_t(Texts.FFailedRow); p < FTexts.size(); ++p) FState[FTexts[p]] = iTextUnknown;
    }
    TRegExFilterResult result;
    const TTextId* const ids = FStore.TextIds();
    const int32_t* const rows = FRows.data();
    if (failed == TMsgTexts::iNoText) {
      // Every text's outcome known: the rows take theirs side by side, piece by piece.
      struct TPiece {
        std::unique_ptr<int32_t[]> FRows;  // not zeroed: only the first FCount are written
        size_t FCount = 0;
      };
      std::vector<TPiece> pieces(size_t((FEnd - FBegin + iPieceRows - 1) / iPieceRows));
      const uint8_t* const state = FState.data();
      // Every record a row: the row is the record.
      const bool boolAll = FBegin == 0 && FEnd == FStore.Count();
      ForPieces([&pieces, ids, rows, state, boolAll, this](int64_t iFrom, int64_t iTo) {
        TPiece& piece = pieces[size_t((iFrom - FBegin) / iPieceRows)];
        piece.FRows.reset(new int32_t[size_t(iTo - iFrom)]);
        int32_t* const o = piece.FRows.get();
        // Every row written, and counted only when its text matches: no branch to mispredict.
        size_t n = 0;
        if (boolAll) {
          for (int64_t r = iFrom; r < iTo; ++r) {
            o[n] = int32_t(r);
            n += state[ids[r]] == iTextMatches;
          }
        } else {
          for (int64_t r = iFrom; r < iTo; ++r) {
            o[n] = int32_t(r);
            n += state[ids[rows[r]]] == iTextMatches;
          }
        }
        piece.FCount = n;
      });
      size_t total = 0;
      for (const TPiece& p : pieces) total += p.FCount;
      result.FMatched.reserve(total);
      for (const TPiece& p : pieces)
        result.FMatched.insert(result.FMatched.end(), p.FRows.get(), p.FRows.get() + p.FCount);
      return result;
    }
    std::unique_ptr<TTrelRegExMatcher> own;
    for (int64_t r = FBegin; r < FEnd; ++r) {
      const TTextId t = ids[rows[r]];
      uint8_t s = FState[t];
      if (s == iTextUnknown) {
        if (t == failed) {
          result.FFailedRow = r;
          result.FError = Texts.FError;
          break;
        }
        if (Deadline != std::chrono::steady_clock::time_point::max() && std::chrono::steady_clock::now() >= Deadline) {
          result.FFailedRow = r;
          result.FError = TTrelRegEx::MatchLimitError();
          break;
        }
        if (!Matcher) {
          own = std::make_unique<TTrelRegExMatcher>(RegEx);
          Matcher = own.get();
        }
        try {
          const TMsgText m = FStore.Text(t);
          s = (m.IsLatin1() ? Matcher->IsMatch(m.Latin1()) : Matcher->IsMatch(m.Utf16())) ? iTextMatches : iTextNamed;
        } catch (const ERegularExpressionError& e) {
          result.FFailedRow = r;
          result.FError = e.Message();
          break;
        }
        FState[t] = s;
      }
      if (s == iTextMatches) result.FMatched.push_back(int32_t(r));
    }
    return result;
  }

 private:
  // Rows a piece: a thread's share of a pass over the rows costs a nanosecond or so a row.
  static constexpr int64_t iPieceRows = 65536;
  // Work(from, to) over the rows [FBegin, FEnd) in pieces, on the pass's threads when there are
  // many rows.
  template <class F>
  void ForPieces(F Work) const {
    const int64_t pieces = (FEnd - FBegin + iPieceRows - 1) / iPieceRows;
    // A thread costs tens of microseconds to start: one for every four pieces at most.
    const int64_t threads = std::min<int64_t>(FThreads, (pieces + 3) / 4);
    if (threads <= 1) {
      for (int64_t p = 0; p < pieces; ++p) Work(FBegin + p * iPieceRows, std::min(FEnd, FBegin + (p + 1) * iPieceRows));
      return;
    }
    ParallelFor(pieces, unsigned(threads), [&](int64_t p, unsigned) {
      Work(FBegin + p * iPieceRows, std::min(FEnd, FBegin + (p + 1) * iPieceRows));
    });
  }

  const TMsgNotificationList& FStore;
  const std::vector<int32_t>& FRows;
  const int64_t FBegin, FEnd;
  const unsigned FThreads;
  std::vector<TTextId> FTexts;
  std::vector<uint8_t> FState;
};
}  // namespace

struct TStoreRowsPass::TState {
  TState(const TRegExFilterEngine& Engine, const TMsgNotificationList& Store, const std::vector<int32_t>& Rows,
         unsigned iThreads, std::chrono::steady_clock::time_point Deadline)
      : FEngine(Engine),
        FDeadline(Deadline),
        FByText(Store, Rows, 0, int64_t(Rows.size()), iThreads),
        FPass(Engine.FRegEx, int64_t(FByText.Texts().size()), TextThreads(FByText.Texts().size(), iThreads),
              TTextChunk{Engine, Store, FByText.Texts(), Deadline}) {}
  // A thread for every 16,384 texts at most (about a megabyte of log lines, some tens of
  // microseconds to scan for a word): a thread costs tens of microseconds to start.
  static unsigned TextThreads(size_t iTexts, unsigned iThreads) {
    if (iThreads == 0) iThreads = UsableCores();
    return unsigned(std::clamp<size_t>(iTexts / 16384, 1, iThreads));
  }
  const TRegExFilterEngine& FEngine;
  std::chrono::steady_clock::time_point FDeadline;
  TRowsByText FByText;
  TChunkedPass<TTextChunk> FPass;
};

TStoreRowsPass::TStoreRowsPass(const TRegExFilterEngine& Engine, const TMsgNotificationList& Store,
                               const std::vector<int32_t>& Rows, unsigned iThreads,
                               std::chrono::steady_clock::time_point Deadline) {
  if (!Rows.empty()) FState = std::make_unique<TState>(Engine, Store, Rows, iThreads, Deadline);
}

TStoreRowsPass::~TStoreRowsPass() = default;

void TStoreRowsPass::Cancel() {
  if (FState) FState->FPass.Cancel();
}

TRegExFilterResult TStoreRowsPass::Finish() {
  if (!FState) return TRegExFilterResult();
  TRegExFilterResult r =
      FState->FByText.End(FState->FPass.Finish(), FState->FEngine.FRegEx, nullptr, FState->FDeadline);
  FState.reset();
  return r;
}

TRegExFilterResult MatchStoreRows(const TRegExFilterEngine& Engine, const TMsgNotificationList& Store,
                                  const std::vector<int32_t>& Rows, unsigned iThreads,
                                  std::chrono::steady_clock::time_point Deadline) {
  return TStoreRowsPass(Engine, Store, Rows, iThreads, Deadline).Finish();
}

TRegExFilterResult MatchStoreRowRange(const TRegExFilterEngine& Engine, TTrelRegExMatcher& Matcher,
                                      const TMsgNotificationList& Store, const std::vector<int32_t>& Rows,
                                      int64_t iBegin, int64_t iEnd, std::chrono::steady_clock::time_point Deadline) {
  iBegin = std::max<int64_t>(iBegin, 0);
  iEnd = std::min<int64_t>(iEnd, int64_t(Rows.size()));
  if (iBegin >= iEnd) return TRegExFilterResult();
  TRowsByText byText(Store, Rows, iBegin, iEnd, 1);
  TChunkResult r;
  if (!byText.Texts().empty())
    MatchTextRange(Engine, Matcher, Store, byText.Texts(), 0, int64_t(byText.Texts().size()), Deadline, r);
  TRegExFilterResult texts;
  texts.FMatched = std::move(r.FMatched);
  texts.FFailedRow = r.FFailedRow;
  texts.FError = std::move(r.FError);
  return byText.End(std::move(texts), Engine.FRegEx, &Matcher, Deadline);
}

QString RegExLiteral(QStringView strText) {
  QString out;
  out.reserve(strText.size() * 2);
  for (QChar c : strText) {
    if (QStringView(u"\\^$.|?*+()[]{}").contains(c)) out.append(u'\\');
    out.append(c);
  }
  return out;
}
