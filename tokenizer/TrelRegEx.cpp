#define PCRE2_CODE_UNIT_WIDTH 16
#include "TrelRegEx.h"

#include <pcre2.h>

#include <algorithm>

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
  const int n = pcre2_get_error_message(iCode, buf, 256);
  return n > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buf), n) : QString::number(iCode);
}

[[noreturn]] void Raise(const QString& strText) { throw ERegularExpressionError(strText.toStdString()); }

}  // namespace

struct TTrelRegEx::TImpl {
  pcre2_code* FCode = nullptr;
  pcre2_match_context* FContext = nullptr;
  pcre2_match_data* FMatchData = nullptr;
  bool FJit = false;
  ~TImpl() {
    pcre2_match_data_free(FMatchData);
    pcre2_match_context_free(FContext);
    pcre2_code_free(FCode);
  }
};

namespace {
bool MatchOnce(const pcre2_code* code, pcre2_match_context* context, pcre2_match_data* md, QStringView strSubject) {
  pcre2_set_match_limit(context, MatchLimitFor(size_t(strSubject.size())));
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR16>(strSubject.utf16()), PCRE2_SIZE(strSubject.size()), 0,
                             0, md, context);
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  Raise(ErrorText(rc));
}
}  // namespace

TTrelRegEx::TTrelRegEx(const QString& strPattern) : FImpl(new TImpl) {
  int err = 0;
  PCRE2_SIZE offset = 0;
  FImpl->FCode =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(strPattern.utf16()), PCRE2_SIZE(strPattern.size()),
                    PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &err, &offset, nullptr);
  if (!FImpl->FCode) {
    delete FImpl;
    Raise(ErrorText(err) + QString::fromLatin1(" at offset %1").arg(offset));
  }
  FImpl->FJit = pcre2_jit_compile(FImpl->FCode, PCRE2_JIT_COMPLETE) == 0;
  FImpl->FContext = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(FImpl->FContext, iMatchLimit);
  pcre2_set_depth_limit(FImpl->FContext, iDepthLimit);
  FImpl->FMatchData = pcre2_match_data_create_from_pattern(FImpl->FCode, nullptr);
}

TTrelRegEx::~TTrelRegEx() { delete FImpl; }

QString TTrelRegEx::MatchLimitError() { return ErrorText(PCRE2_ERROR_MATCHLIMIT); }

bool TTrelRegEx::IsMatch(QStringView strSubject) const {
  return MatchOnce(FImpl->FCode, FImpl->FContext, FImpl->FMatchData, strSubject);
}

// A context of its own too: the match limit is set per subject.
TTrelRegExMatcher::TTrelRegExMatcher(const TTrelRegEx& RegEx)
    : FRegEx(RegEx),
      FMatchData(pcre2_match_data_create_from_pattern(RegEx.FImpl->FCode, nullptr)),
      FContext(pcre2_match_context_copy(RegEx.FImpl->FContext)) {}

TTrelRegExMatcher::~TTrelRegExMatcher() {
  pcre2_match_context_free(static_cast<pcre2_match_context*>(FContext));
  pcre2_match_data_free(static_cast<pcre2_match_data*>(FMatchData));
}

bool TTrelRegExMatcher::IsMatch(QStringView strSubject) {
  return MatchOnce(FRegEx.FImpl->FCode, static_cast<pcre2_match_context*>(FContext),
                   static_cast<pcre2_match_data*>(FMatchData), strSubject);
}

std::vector<std::pair<qsizetype, qsizetype>> TTrelRegEx::Matches(QStringView strSubject,
                                                                 qsizetype iStartsBefore) const {
  std::vector<std::pair<qsizetype, qsizetype>> out;
  pcre2_match_data* md = FImpl->FMatchData;
  const auto subject = reinterpret_cast<PCRE2_SPTR16>(strSubject.utf16());
  const PCRE2_SIZE len = PCRE2_SIZE(strSubject.size());
  PCRE2_SIZE start = 0;
  const PCRE2_SIZE before = iStartsBefore < 0 ? len + 1 : PCRE2_SIZE(iStartsBefore);
  pcre2_set_match_limit(FImpl->FContext, MatchLimitFor(len));
  while (start <= len && start < before) {
    const int rc = pcre2_match(FImpl->FCode, subject, len, start, 0, md, FImpl->FContext);
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) Raise(ErrorText(rc));
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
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
