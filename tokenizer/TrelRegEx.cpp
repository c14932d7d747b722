// Both code widths: every PCRE2 name carries its width.
#define PCRE2_CODE_UNIT_WIDTH 0
#include "TrelRegEx.h"

#include <locale.h>
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// Bounds that keep a pathological pattern from freezing the window: past them matching fails
// with an error instead of running on.
constexpr uint32_t iMatchLimit = 1000000;
constexpr uint32_t iDepthLimit = 10000;
// The JIT's steps of backtracking may each rescan the subject ("(.*a){20}"), so one step costs up
// to its length: the limit shrinks as the subject grows, keeping one match to some 30 ms.
constexpr uint64_t iWorkLimit = 32000000;

uint32_t MatchLimitFor(size_t iLength) {
  return uint32_t(std::clamp<uint64_t>(iWorkLimit / std::max<uint64_t>(iLength, 1), 1, iMatchLimit));
}

QString ErrorText(int iCode) {
  PCRE2_UCHAR16 buf[256];
  const int n = pcre2_get_error_message_16(iCode, buf, 256);
  return n > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buf), n) : QString::number(iCode);
}

[[noreturn]] void Raise(const QString& strText) { throw ERegularExpressionError(strText.toStdString()); }

constexpr uint32_t iOptions = PCRE2_CASELESS | PCRE2_DOTALL;

// The 8-bit code's character tables: PCRE2's own ("C" locale, as its built-in ones), with the
// Latin-1 letters' cases paired as Unicode pairs them (U+00C0-U+00DE with U+00E0-U+00FE, but for
// the multiplication and division signs), as the 16-bit code in UTF mode ignores their case.
// Which characters are word characters, digits or spaces stays ASCII, as in UTF mode.
const uint8_t* Latin1Tables() {
  static const std::array<uint8_t, 1088> tables = [] {
    std::array<uint8_t, 1088> t{};
    const locale_t c = newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
    const locale_t old = c ? uselocale(c) : locale_t(nullptr);
    const uint8_t* made = pcre2_maketables_8(nullptr);
    if (c) {
      uselocale(old);
      freelocale(c);
    }
    if (made) {
      std::memcpy(t.data(), made, t.size());
      pcre2_maketables_free_8(nullptr, made);
    }
    uint8_t* const lcc = t.data();        // lower case
    uint8_t* const fcc = t.data() + 256;  // the other case
    for (int u = 0xC0; u <= 0xDE; ++u) {
      if (u == 0xD7) continue;
      lcc[u] = uint8_t(u + 0x20);
      fcc[u] = uint8_t(u + 0x20);
      fcc[u + 0x20] = uint8_t(u);
    }
    return t;
  }();
  return tables.data();
}

}  // namespace

struct TTrelRegEx::TImpl {
  pcre2_code_16* FCode = nullptr;
  pcre2_match_context_16* FContext = nullptr;
  pcre2_match_data_16* FMatchData = nullptr;
  // The 8-bit code for Latin-1 text, when the pattern has one (else nullptr).
  pcre2_compile_context_8* FCompile8 = nullptr;
  pcre2_code_8* FCode8 = nullptr;
  pcre2_match_context_8* FContext8 = nullptr;
  pcre2_match_data_8* FMatchData8 = nullptr;
  QString FWide;
  ~TImpl() {
    pcre2_match_data_free_16(FMatchData);
    pcre2_match_context_free_16(FContext);
    pcre2_code_free_16(FCode);
    pcre2_match_data_free_8(FMatchData8);
    pcre2_match_context_free_8(FContext8);
    pcre2_code_free_8(FCode8);
    pcre2_compile_context_free_8(FCompile8);
  }
};

namespace {
bool Outcome(int rc) {
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  Raise(ErrorText(rc));
}

bool MatchOnce(const pcre2_code_16* code, pcre2_match_context_16* context, pcre2_match_data_16* md,
               QStringView strSubject) {
  pcre2_set_match_limit_16(context, MatchLimitFor(size_t(strSubject.size())));
  return Outcome(pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(strSubject.utf16()), PCRE2_SIZE(strSubject.size()),
                                0, 0, md, context));
}

bool MatchOnce8(const pcre2_code_8* code, pcre2_match_context_8* context, pcre2_match_data_8* md,
                QLatin1StringView strSubject) {
  pcre2_set_match_limit_8(context, MatchLimitFor(size_t(strSubject.size())));
  return Outcome(pcre2_match_8(code, reinterpret_cast<PCRE2_SPTR8>(strSubject.data()), PCRE2_SIZE(strSubject.size()), 0,
                               0, md, context));
}

QStringView Widened(QLatin1StringView strSubject, QString& Scratch) {
  Scratch.resize(strSubject.size());
  char16_t* d = reinterpret_cast<char16_t*>(Scratch.data());
  for (qsizetype i = 0; i < strSubject.size(); ++i) d[i] = char16_t(uint8_t(strSubject.data()[i]));
  return Scratch;
}
}  // namespace

TTrelRegEx::TTrelRegEx(const QString& strPattern) : FImpl(new TImpl) {
  int err = 0;
  PCRE2_SIZE offset = 0;
  FImpl->FCode = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(strPattern.utf16()), PCRE2_SIZE(strPattern.size()),
                                  iOptions | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &err, &offset, nullptr);
  if (!FImpl->FCode) {
    delete FImpl;
    Raise(ErrorText(err) + QString::fromLatin1(" at offset %1").arg(offset));
  }
  pcre2_jit_compile_16(FImpl->FCode, PCRE2_JIT_COMPLETE);
  FImpl->FContext = pcre2_match_context_create_16(nullptr);
  pcre2_set_match_limit_16(FImpl->FContext, iMatchLimit);
  pcre2_set_depth_limit_16(FImpl->FContext, iDepthLimit);
  FImpl->FMatchData = pcre2_match_data_create_from_pattern_16(FImpl->FCode, nullptr);
  // The same pattern for Latin-1 text, where every character of it is one: never in UTF or UCP
  // mode ((*UTF) or (*UCP) in it makes it fail to compile, and the text is widened instead).
  const std::u16string_view units(reinterpret_cast<const char16_t*>(strPattern.utf16()), size_t(strPattern.size()));
  if (std::all_of(units.begin(), units.end(), [](char16_t u) { return u < 0x100; })) {
    const QByteArray latin1 = strPattern.toLatin1();
    FImpl->FCompile8 = pcre2_compile_context_create_8(nullptr);
    pcre2_set_character_tables_8(FImpl->FCompile8, Latin1Tables());
    FImpl->FCode8 = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(latin1.constData()), PCRE2_SIZE(latin1.size()),
                                    iOptions | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP, &err, &offset, FImpl->FCompile8);
    if (FImpl->FCode8) {
      pcre2_jit_compile_8(FImpl->FCode8, PCRE2_JIT_COMPLETE);
      FImpl->FContext8 = pcre2_match_context_create_8(nullptr);
      pcre2_set_match_limit_8(FImpl->FContext8, iMatchLimit);
      pcre2_set_depth_limit_8(FImpl->FContext8, iDepthLimit);
      FImpl->FMatchData8 = pcre2_match_data_create_from_pattern_8(FImpl->FCode8, nullptr);
    }
  }
}

TTrelRegEx::~TTrelRegEx() { delete FImpl; }

QString TTrelRegEx::MatchLimitError() { return ErrorText(PCRE2_ERROR_MATCHLIMIT); }

bool TTrelRegEx::IsMatch(QStringView strSubject) const {
  return MatchOnce(FImpl->FCode, FImpl->FContext, FImpl->FMatchData, strSubject);
}

bool TTrelRegEx::IsMatch(QLatin1StringView strSubject) const {
  if (FImpl->FCode8) return MatchOnce8(FImpl->FCode8, FImpl->FContext8, FImpl->FMatchData8, strSubject);
  return IsMatch(Widened(strSubject, FImpl->FWide));
}

bool TTrelRegEx::MatchesLatin1Directly() const { return FImpl->FCode8 != nullptr; }

// A context of its own too: the match limit is set per subject.
TTrelRegExMatcher::TTrelRegExMatcher(const TTrelRegEx& RegEx)
    : FRegEx(RegEx),
      FMatchData(pcre2_match_data_create_from_pattern_16(RegEx.FImpl->FCode, nullptr)),
      FContext(pcre2_match_context_copy_16(RegEx.FImpl->FContext)) {
  if (RegEx.FImpl->FCode8) {
    FMatchData8 = pcre2_match_data_create_from_pattern_8(RegEx.FImpl->FCode8, nullptr);
    FContext8 = pcre2_match_context_copy_8(RegEx.FImpl->FContext8);
  }
}

TTrelRegExMatcher::~TTrelRegExMatcher() {
  pcre2_match_context_free_16(static_cast<pcre2_match_context_16*>(FContext));
  pcre2_match_data_free_16(static_cast<pcre2_match_data_16*>(FMatchData));
  pcre2_match_context_free_8(static_cast<pcre2_match_context_8*>(FContext8));
  pcre2_match_data_free_8(static_cast<pcre2_match_data_8*>(FMatchData8));
}

bool TTrelRegExMatcher::IsMatch(QStringView strSubject) {
  return MatchOnce(FRegEx.FImpl->FCode, static_cast<pcre2_match_context_16*>(FContext),
                   static_cast<pcre2_match_data_16*>(FMatchData), strSubject);
}

bool TTrelRegExMatcher::IsMatch(QLatin1StringView strSubject) {
  if (FRegEx.FImpl->FCode8)
    return MatchOnce8(FRegEx.FImpl->FCode8, static_cast<pcre2_match_context_8*>(FContext8),
                      static_cast<pcre2_match_data_8*>(FMatchData8), strSubject);
  return IsMatch(Widened(strSubject, FWide));
}

std::vector<std::pair<qsizetype, qsizetype>> TTrelRegEx::Matches(QStringView strSubject,
                                                                 qsizetype iStartsBefore) const {
  std::vector<std::pair<qsizetype, qsizetype>> out;
  pcre2_match_data_16* md = FImpl->FMatchData;
  const auto subject = reinterpret_cast<PCRE2_SPTR16>(strSubject.utf16());
  const PCRE2_SIZE len = PCRE2_SIZE(strSubject.size());
  PCRE2_SIZE start = 0;
  const PCRE2_SIZE before = iStartsBefore < 0 ? len + 1 : PCRE2_SIZE(iStartsBefore);
  pcre2_set_match_limit_16(FImpl->FContext, MatchLimitFor(len));
  while (start <= len && start < before) {
    const int rc = pcre2_match_16(FImpl->FCode, subject, len, start, 0, md, FImpl->FContext);
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) Raise(ErrorText(rc));
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(md);
    if (ov[0] >= before) break;
    out.emplace_back(qsizetype(ov[0]), qsizetype(ov[1] - ov[0]));
    if (ov[1] > ov[0]) {
      start = ov[1];
    } else {
      // An empty match: step one character on (a whole surrogate pair), as a match-all does.
      start = ov[1] + 1;
      if (start < len && (subject[start - 1] & 0xFC00) == 0xD800 && (subject[start] & 0xFC00) == 0xDC00) ++start;
    }
  }
  return out;
}

std::vector<std::pair<qsizetype, qsizetype>> TTrelRegEx::Matches(QLatin1StringView strSubject,
                                                                 qsizetype iStartsBefore) const {
  if (!FImpl->FCode8) return Matches(Widened(strSubject, FImpl->FWide), iStartsBefore);
  std::vector<std::pair<qsizetype, qsizetype>> out;
  pcre2_match_data_8* md = FImpl->FMatchData8;
  const auto subject = reinterpret_cast<PCRE2_SPTR8>(strSubject.data());
  const PCRE2_SIZE len = PCRE2_SIZE(strSubject.size());
  PCRE2_SIZE start = 0;
  const PCRE2_SIZE before = iStartsBefore < 0 ? len + 1 : PCRE2_SIZE(iStartsBefore);
  pcre2_set_match_limit_8(FImpl->FContext8, MatchLimitFor(len));
  while (start <= len && start < before) {
    const int rc = pcre2_match_8(FImpl->FCode8, subject, len, start, 0, md, FImpl->FContext8);
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) Raise(ErrorText(rc));
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_8(md);
    if (ov[0] >= before) break;
    out.emplace_back(qsizetype(ov[0]), qsizetype(ov[1] - ov[0]));
    // An empty match: one character on, as a match-all does.
    start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
  }
  return out;
}
