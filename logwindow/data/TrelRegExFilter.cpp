#include "TrelRegExFilter.h"

#include <immintrin.h>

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

// ---------------------------------------------------------------------------------------------
// Required literals
// ---------------------------------------------------------------------------------------------

namespace {
char16_t FoldUnit(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c | 0x20);
  if (c == 0x212A) return u'k';  // KELVIN SIGN
  if (c == 0x017F) return u's';  // LATIN SMALL LETTER LONG S
  return c;
}
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiAlnum(char16_t c) { return IsAsciiLetter(c) || (c >= u'0' && c <= u'9'); }

// How often a character turns up in log lines, lower is rarer; the scan anchors on rare ones.
int Commonness(char16_t c) {
  static const char strByFrequency[] = " eotianrsldcufmpNhgy.bvw:,=()kxqjz";
  if (c >= u'A' && c <= u'Z') c = char16_t(c | 0x20);
  for (int i = 0; strByFrequency[i]; ++i)
    if (strByFrequency[i] == c) return 100 - i;
  return c >= u'0' && c <= u'9' ? 60 : 10;
}

// Past a class that starts at p[i] == '['; returns the index after its ']', or -1.
qsizetype SkipClass(QStringView p, qsizetype i) {
  ++i;
  if (i < p.size() && p[i] == u'^') ++i;
  if (i < p.size() && p[i] == u']') ++i;  // a leading ']' is a member
  while (i < p.size()) {
    const char16_t c = p[i].unicode();
    if (c == u'\\') {
      i += 2;
    } else if (c == u'[' && i + 1 < p.size() && (p[i + 1] == u':' || p[i + 1] == u'.' || p[i + 1] == u'=')) {
      const char16_t kind = p[i + 1].unicode();
      qsizetype j = i + 2;
      while (j + 1 < p.size() && !(p[j] == kind && p[j + 1] == u']')) ++j;
      if (j + 1 >= p.size()) return -1;
      i = j + 2;
    } else if (c == u']') {
      return i + 1;
    } else {
      ++i;
    }
  }
  return -1;
}

// Past a group that starts at p[i] == '('; returns the index after its ')', or -1.
qsizetype SkipGroup(QStringView p, qsizetype i) {
  int depth = 0;
  while (i < p.size()) {
    const char16_t c = p[i].unicode();
    if (c == u'\\') {
      i += 2;
    } else if (c == u'[') {
      i = SkipClass(p, i);
      if (i < 0) return -1;
    } else if (c == u'(') {
      ++depth;
      ++i;
    } else if (c == u')') {
      ++i;
      if (--depth == 0) return i;
    } else {
      ++i;
    }
  }
  return -1;
}

// Escapes of one letter that stand for no literal character and take no argument.
bool IsPlainClassEscape(char16_t c) {
  for (char16_t e : u"dDwWsSbBhHvVRAzZGK")
    if (c == e) return true;
  return false;
}
}  // namespace

TRequiredLiterals RequiredLiterals(QStringView p) {
  TRequiredLiterals none;
  // Syntax that changes how the rest reads or what a match may raise: no claim at all.
  for (qsizetype i = 0; i + 1 < p.size(); ++i) {
    if (p[i] == u'\\') {
      if (p[i + 1] == u'Q' || p[i + 1] == u'E') return none;
      ++i;
    } else if (p[i] == u'(' && p[i + 1] == u'*') {
      return none;
    } else if (p[i] == u'(' && p[i + 1] == u'?') {
      for (qsizetype j = i + 2; j < p.size() && (IsAsciiLetter(p[j].unicode()) || p[j] == u'^' || p[j] == u'-'); ++j)
        if (p[j] == u'x') return none;
    }
  }
  TRequiredLiterals out;
  out.FLiteralsOnly = true;
  std::u16string run, best;
  bool pure = true;  // the branch so far is nothing but literal characters
  auto endRun = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  auto endBranch = [&]() -> bool {
    endRun();
    if (best.empty()) return false;
    out.FLiterals.push_back(best);
    if (!pure) out.FLiteralsOnly = false;
    best.clear();
    pure = true;
    return true;
  };
  // Quantifiers after an atom: '?', '*' and '{' make it optional; then lazy or possessive marks.
  auto quantifier = [&](qsizetype& i, bool boolLiteralBefore) -> bool {
    if (i >= p.size()) return true;
    const char16_t q = p[i].unicode();
    if (q == u'{') return false;  // a count, or a literal brace: not worth telling apart
    if (q != u'?' && q != u'*' && q != u'+') return true;
    pure = false;
    if (q != u'+' && boolLiteralBefore && !run.empty()) run.pop_back();
    endRun();
    ++i;
    if (i < p.size() && (p[i] == u'?' || p[i] == u'+')) ++i;
    return i >= p.size() || (p[i] != u'?' && p[i] != u'*' && p[i] != u'+' && p[i] != u'{');
  };
  qsizetype i = 0;
  while (i < p.size()) {
    const char16_t c = p[i].unicode();
    if (c == u'|') {
      if (!endBranch()) return none;
      ++i;
    } else if (c == u'(' || c == u'[') {
      pure = false;
      endRun();
      i = c == u'(' ? SkipGroup(p, i) : SkipClass(p, i);
      if (i < 0 || !quantifier(i, false)) return none;
    } else if (c == u'\\') {
      if (i + 1 >= p.size()) return none;
      const char16_t d = p[i + 1].unicode();
      i += 2;
      if (d >= 0x20 && d < 0x7F && !IsAsciiAlnum(d)) {
        run.push_back(d);
        if (!quantifier(i, true)) return none;
      } else if (IsPlainClassEscape(d)) {
        pure = false;
        endRun();
        if (!quantifier(i, false)) return none;
      } else {
        return none;  // \x41, \1, \p{L}, \cA...: too many forms to follow
      }
    } else if (c == u'.' || c == u'^' || c == u'$') {
      pure = false;
      endRun();
      ++i;
      if (c == u'.' && !quantifier(i, false)) return none;
    } else if (c == u'?' || c == u'*' || c == u'+' || c == u'{' || c == u')' || c == u']' || c == u'}') {
      return none;  // a quantifier with nothing before it, or a stray bracket
    } else if (c >= 0x20 && c < 0x7F) {
      run.push_back(c);
      ++i;
      if (!quantifier(i, true)) return none;
    } else {
      // Other characters have partners in other cases that the scan does not know.
      pure = false;
      endRun();
      ++i;
      if (!quantifier(i, false)) return none;
    }
  }
  if (!endBranch()) return none;
  for (auto& l : out.FLiterals)
    for (char16_t& u : l) u = FoldUnit(u);
  return out;
}

TFoldedLiteral::TFoldedLiteral(std::u16string strText) : FText(std::move(strText)) {
  // The two rarest places, the scan's anchors; never 'k' or 's' (see Usable).
  int bestA = -1, bestB = -1;
  for (size_t i = 0; i < FText.size(); ++i) {
    const char16_t c = FText[i];
    if (c == u'k' || c == u's') continue;
    const int rank = Commonness(c);
    if (bestA < 0 || rank < Commonness(FText[size_t(bestA)])) {
      bestB = bestA;
      bestA = int(i);
    } else if (bestB < 0 || rank < Commonness(FText[size_t(bestB)])) {
      bestB = int(i);
    }
  }
  FUsable = bestA >= 0;
  if (bestB < 0) bestB = bestA;
  FAnchorA = uint32_t(std::max(bestA, 0));
  FAnchorB = uint32_t(std::max(bestB, 0));
}

namespace {
template <class C>
bool EqualsFolded(const C* p, const std::u16string& strLower) {
  for (size_t i = 0; i < strLower.size(); ++i)
    if (FoldUnit(char16_t(std::make_unsigned_t<C>(p[i]))) != strLower[i]) return false;
  return true;
}

// A place where one of the literals occurs, and which (the shortest of those that start there):
// in text of either width, as a pointer to the first byte of its first character.
struct THit {
  const char* FAt = nullptr;
  uint32_t FWhich = 0;
};

// The literals that start at p and end by end: the shortest first, as they are sorted.
template <class C>
bool HitAt(const C* p, const C* end, const TFoldedLiteral* Literals, size_t n, THit& Out) {
  for (size_t k = 0; k < n; ++k) {
    const std::u16string& t = Literals[k].FText;
    if (size_t(end - p) >= t.size() && EqualsFolded(p, t)) {
      Out = THit{reinterpret_cast<const char*>(p), uint32_t(k)};
      return true;
    }
  }
  return false;
}

// One pass over [p, end) for every literal at once: candidates are the places where both anchors
// of a literal hold (a letter in either case), each then compared whole. The vector loop runs
// while the longest literal fits after the block; the rest goes place by place. Written once for
// both vector widths and both text widths (a literal is ASCII, so the same bytes and masks serve
// Latin-1), each compiled for its own instruction set; a mask bit stands for one byte, so a
// UTF-16 unit has two (iShift 1).
#define TREL_FIND_ANY_BODY(C, L, iShift, TVec, W, Set1, Load, Or, Eq, And, MoveMask)    \
  THit hit;                                                                             \
  size_t longest = 0;                                                                   \
  for (size_t k = 0; k < n; ++k) longest = std::max(longest, Literals[k].FText.size()); \
  constexpr size_t iMaxVector = 8;                                                      \
  const size_t nv = std::min(n, iMaxVector);                                            \
  TVec ca[iMaxVector], cb[iMaxVector], ma[iMaxVector], mb[iMaxVector];                  \
  for (size_t k = 0; k < nv; ++k) {                                                     \
    const TFoldedLiteral& l = Literals[k];                                              \
    const char16_t a = l.FText[l.FAnchorA], b = l.FText[l.FAnchorB];                    \
    ca[k] = Set1(L(a));                                                                 \
    cb[k] = Set1(L(b));                                                                 \
    ma[k] = Set1(L(IsAsciiLetter(a) ? 0x20 : 0));                                       \
    mb[k] = Set1(L(IsAsciiLetter(b) ? 0x20 : 0));                                       \
  }                                                                                     \
  const C* s = p;                                                                       \
  if (nv == n && size_t(end - p) >= longest + W) {                                      \
    const C* stop = end - longest - W + 1; /* blocks start before this */               \
    for (; s < stop; s += W) {                                                          \
      uint32_t m = 0;                                                                   \
      for (size_t k = 0; k < nv; ++k) {                                                 \
        const TFoldedLiteral& l = Literals[k];                                          \
        const TVec va = Or(Load(reinterpret_cast<const TVec*>(s + l.FAnchorA)), ma[k]); \
        const TVec vb = Or(Load(reinterpret_cast<const TVec*>(s + l.FAnchorB)), mb[k]); \
        m |= uint32_t(MoveMask(And(Eq(va, ca[k]), Eq(vb, cb[k]))));                     \
      }                                                                                 \
      while (m) {                                                                       \
        const int bit = __builtin_ctz(m);                                               \
        if (HitAt(s + (bit >> iShift), end, Literals, n, hit)) return hit;              \
        m &= ~(((1u << (1 << iShift)) - 1) << bit);                                     \
      }                                                                                 \
    }                                                                                   \
  }                                                                                     \
  for (; s < end; ++s)                                                                  \
    if (HitAt(s, end, Literals, n, hit)) return hit;                                    \
  return THit{};

__attribute__((target("avx2"))) THit FindAnyAvx2(const char16_t* p, const char16_t* end, const TFoldedLiteral* Literals,
                                                 size_t n){
    TREL_FIND_ANY_BODY(char16_t, short, 1, __m256i, 16, _mm256_set1_epi16, _mm256_loadu_si256, _mm256_or_si256,
                       _mm256_cmpeq_epi16, _mm256_and_si256, _mm256_movemask_epi8)}

THit FindAnySse2(const char16_t* p, const char16_t* end, const TFoldedLiteral* Literals, size_t n) {
  TREL_FIND_ANY_BODY(char16_t, short, 1, __m128i, 8, _mm_set1_epi16, _mm_loadu_si128, _mm_or_si128, _mm_cmpeq_epi16,
                     _mm_and_si128, _mm_movemask_epi8)
}

__attribute__((target("avx2"))) THit FindAnyAvx2(const char* p, const char* end, const TFoldedLiteral* Literals,
                                                 size_t n){
    TREL_FIND_ANY_BODY(char, char, 0, __m256i, 32, _mm256_set1_epi8, _mm256_loadu_si256, _mm256_or_si256,
                       _mm256_cmpeq_epi8, _mm256_and_si256, _mm256_movemask_epi8)}

THit FindAnySse2(const char* p, const char* end, const TFoldedLiteral* Literals, size_t n) {
  TREL_FIND_ANY_BODY(char, char, 0, __m128i, 16, _mm_set1_epi8, _mm_loadu_si128, _mm_or_si128, _mm_cmpeq_epi8,
                     _mm_and_si128, _mm_movemask_epi8)
}
#undef TREL_FIND_ANY_BODY

const bool boolHasAvx2 = __builtin_cpu_supports("avx2");

template <class C>
THit FindAny(const C* p, const C* end, const std::vector<TFoldedLiteral>& Literals) {
  return boolHasAvx2 ? FindAnyAvx2(p, end, Literals.data(), Literals.size())
                     : FindAnySse2(p, end, Literals.data(), Literals.size());
}

// The same over text of the width a run has, from and to byte pointers.
THit FindAnyIn(bool boolLatin1, const char* p, const char* end, const std::vector<TFoldedLiteral>& Literals) {
  if (boolLatin1) return FindAny(p, end, Literals);
  return FindAny(reinterpret_cast<const char16_t*>(p), reinterpret_cast<const char16_t*>(end), Literals);
}
}  // namespace

qsizetype FindFolded(QStringView Text, const TFoldedLiteral& Literal, qsizetype iFrom) {
  if (Literal.FText.empty() || iFrom < 0 || iFrom > Text.size()) return -1;
  const char16_t* base = Text.utf16();
  const THit hit = FindAny(base + iFrom, base + Text.size(), std::vector<TFoldedLiteral>{Literal});
  return hit.FAt ? reinterpret_cast<const char16_t*>(hit.FAt) - base : -1;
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

void MatchStoreRange(const TRegExFilterEngine& Engine, TTrelRegExMatcher& Matcher, const TMsgNotificationList& Store,
                     const std::vector<int32_t>& Rows, int64_t iBegin, int64_t iEnd,
                     std::chrono::steady_clock::time_point Deadline, TChunkResult& Out) {
  const bool boolTimed = Deadline != std::chrono::steady_clock::time_point::max();
  const size_t nLiterals = Engine.FLiterals.size();
  // The first place at or after the place searched from where a literal occurs, in the chunk
  // last searched; FAt nullptr: nowhere up to the end of what was searched. Text of either width
  // is walked by its bytes, a character being 1 << shift of them.
  const char* cursorChunk = nullptr;
  THit cursor;
  size_t chunk = 0;
  // A scan stops at the end of the range's last message, not at the end of its chunk.
  const TMsgNotificationList::TTextRun lastRun = Store.TextRun(Rows[size_t(iEnd - 1)], chunk);
  chunk = 0;
  // The last row in [iFrom, iEnd) whose text starts at or before iPos (the row at iFrom does).
  auto lastRowFrom = [&](int64_t iFrom, uint64_t iPos) {
    int64_t lo = iFrom, step = 1;
    while (lo + step < iEnd && Store.TextStart(Rows[size_t(lo + step)]) <= iPos) {
      lo += step;
      step *= 2;
    }
    int64_t hi = std::min(lo + step, iEnd);  // Start(Rows[hi]) > iPos, or hi == iEnd
    while (hi - lo > 1) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (Store.TextStart(Rows[size_t(mid)]) <= iPos) lo = mid;
      else hi = mid;
    }
    return lo;
  };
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
    TMsgNotificationList::TTextRun run = Store.TextRun(Rows[size_t(r)], chunk);
    if (nLiterals > 0) {
      const int shift = run.FLatin1 ? 0 : 1;
      const char* const begin = run.Begin<char>();
      const char* const chunkEnd = run.ChunkEnd<char>();
      const char* limit = chunkEnd == lastRun.ChunkEnd<char>() ? lastRun.End<char>() : chunkEnd;
      limit = std::max(limit, run.End<char>());
      if (cursorChunk != chunkEnd || (cursor.FAt && cursor.FAt < begin)) {
        cursorChunk = chunkEnd;
        cursor = FindAnyIn(run.FLatin1, begin, limit, Engine.FLiterals);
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
        run = Store.TextRun(Rows[size_t(r)], chunk);
      }
      // A literal that runs past the row's end: another may still lie within it.
      const char* const rowEnd = run.End<char>();
      while (cursor.FAt && cursor.FAt < rowEnd &&
             cursor.FAt + (Engine.FLiterals[cursor.FWhich].FText.size() << shift) > rowEnd)
        cursor = FindAnyIn(run.FLatin1, cursor.FAt + (1 << shift), limit, Engine.FLiterals);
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
// One chunk of the store's rows, as the pass matches it.
struct TStoreChunk {
  const TRegExFilterEngine& FEngine;
  const TMsgNotificationList& FStore;
  const std::vector<int32_t>& FRows;
  std::chrono::steady_clock::time_point FDeadline;
  void operator()(TTrelRegExMatcher& Matcher, int64_t iFrom, int64_t iTo, TChunkResult& Out) const {
    MatchStoreRange(FEngine, Matcher, FStore, FRows, iFrom, iTo, FDeadline, Out);
  }
};
}  // namespace

struct TStoreRowsPass::TState {
  TState(const TRegExFilterEngine& Engine, const TMsgNotificationList& Store, const std::vector<int32_t>& Rows,
         unsigned iThreads, std::chrono::steady_clock::time_point Deadline)
      : FPass(Engine.FRegEx, int64_t(Rows.size()), iThreads, TStoreChunk{Engine, Store, Rows, Deadline}) {}
  TChunkedPass<TStoreChunk> FPass;
};

TStoreRowsPass::TStoreRowsPass(const TRegExFilterEngine& Engine, const TMsgNotificationList& Store,
                               const std::vector<int32_t>& Rows, unsigned iThreads,
                               std::chrono::steady_clock::time_point Deadline) {
  if (!Rows.empty()) FState = std::make_unique<TState>(Engine, Store, Rows, iThreads, Deadline);
}

TStoreRowsPass::~TStoreRowsPass() = default;

TRegExFilterResult TStoreRowsPass::Finish() {
  if (!FState) return TRegExFilterResult();
  TRegExFilterResult r = FState->FPass.Finish();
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
  TRegExFilterResult result;
  iBegin = std::max<int64_t>(iBegin, 0);
  iEnd = std::min<int64_t>(iEnd, int64_t(Rows.size()));
  if (iBegin >= iEnd) return result;
  TChunkResult r;
  MatchStoreRange(Engine, Matcher, Store, Rows, iBegin, iEnd, Deadline, r);
  result.FMatched = std::move(r.FMatched);
  result.FFailedRow = r.FFailedRow;
  result.FError = std::move(r.FError);
  return result;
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
