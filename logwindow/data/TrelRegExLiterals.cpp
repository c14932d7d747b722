#include "TrelRegExLiterals.h"

#include <immintrin.h>

#include <algorithm>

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

// The literals that start at p and end by end: the shortest first, as they are sorted.
template <class C>
bool HitAt(const C* p, const C* end, const TFoldedLiteral* Literals, size_t n, TLiteralHit& Out) {
  for (size_t k = 0; k < n; ++k) {
    const std::u16string& t = Literals[k].FText;
    if (size_t(end - p) >= t.size() && EqualsFolded(p, t)) {
      Out = TLiteralHit{reinterpret_cast<const char*>(p), uint32_t(k)};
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
  TLiteralHit hit;                                                                      \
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
  return TLiteralHit{};

__attribute__((target("avx2"))) TLiteralHit FindAnyAvx2(const char16_t* p, const char16_t* end,
                                                        const TFoldedLiteral* Literals, size_t n){
    TREL_FIND_ANY_BODY(char16_t, short, 1, __m256i, 16, _mm256_set1_epi16, _mm256_loadu_si256, _mm256_or_si256,
                       _mm256_cmpeq_epi16, _mm256_and_si256, _mm256_movemask_epi8)}

TLiteralHit FindAnySse2(const char16_t* p, const char16_t* end, const TFoldedLiteral* Literals, size_t n) {
  TREL_FIND_ANY_BODY(char16_t, short, 1, __m128i, 8, _mm_set1_epi16, _mm_loadu_si128, _mm_or_si128, _mm_cmpeq_epi16,
                     _mm_and_si128, _mm_movemask_epi8)
}

__attribute__((target("avx2"))) TLiteralHit FindAnyAvx2(const char* p, const char* end, const TFoldedLiteral* Literals,
                                                        size_t n){
    TREL_FIND_ANY_BODY(char, char, 0, __m256i, 32, _mm256_set1_epi8, _mm256_loadu_si256, _mm256_or_si256,
                       _mm256_cmpeq_epi8, _mm256_and_si256, _mm256_movemask_epi8)}

TLiteralHit FindAnySse2(const char* p, const char* end, const TFoldedLiteral* Literals, size_t n) {
  TREL_FIND_ANY_BODY(char, char, 0, __m128i, 16, _mm_set1_epi8, _mm_loadu_si128, _mm_or_si128, _mm_cmpeq_epi8,
                     _mm_and_si128, _mm_movemask_epi8)
}
#undef TREL_FIND_ANY_BODY

const bool boolHasAvx2 = __builtin_cpu_supports("avx2");

template <class C>
TLiteralHit FindAny(const C* p, const C* end, const std::vector<TFoldedLiteral>& Literals) {
  return boolHasAvx2 ? FindAnyAvx2(p, end, Literals.data(), Literals.size())
                     : FindAnySse2(p, end, Literals.data(), Literals.size());
}

}  // namespace

TLiteralHit FindAnyLiteral(bool boolLatin1, const char* p, const char* end,
                           const std::vector<TFoldedLiteral>& Literals) {
  if (boolLatin1) return FindAny(p, end, Literals);
  return FindAny(reinterpret_cast<const char16_t*>(p), reinterpret_cast<const char16_t*>(end), Literals);
}

qsizetype FindFolded(QStringView Text, const TFoldedLiteral& Literal, qsizetype iFrom) {
  if (Literal.FText.empty() || iFrom < 0 || iFrom > Text.size()) return -1;
  const char16_t* base = Text.utf16();
  const TLiteralHit hit = FindAny(base + iFrom, base + Text.size(), std::vector<TFoldedLiteral>{Literal});
  return hit.FAt ? reinterpret_cast<const char16_t*>(hit.FAt) - base : -1;
}
