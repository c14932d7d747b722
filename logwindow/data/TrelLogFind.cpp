#include "TrelLogFind.h"

#include <algorithm>

#include "TrelLogRows.h"
#include "TrelLogTexts.h"
#include "TrelRegExFilter.h"

TLogFind::TLogFind() = default;
TLogFind::~TLogFind() = default;

void TLogFind::SetText(const QString& strText) {
  if (strText == FText && (FEngine || strText.isEmpty())) return;
  FText = strText;
  Compile();
}

void TLogFind::SetMatchCase(bool boolMatchCase) {
  if (boolMatchCase == FMatchCase) return;
  FMatchCase = boolMatchCase;
  Compile();
}

void TLogFind::Compile() {
  FValid = false;
  FMatches.clear();
  FEngine.reset();
  if (FText.isEmpty()) return;
  const QString literal = RegExLiteral(FText);
  try {
    if (!FMatchCase) {
      FEngine = std::make_unique<TRegExFilterEngine>(literal);
      return;
    }
    // Case matters: the expression says so, and the scan still looks for the text ignoring case
    // first (what matches with case also matches without), then asks the expression.
    FEngine = std::make_unique<TRegExFilterEngine>(QStringLiteral("(?-i)") + literal);
    const TRegExFilterEngine caseless(literal);
    FEngine->FLiterals = caseless.FLiterals;
    FEngine->FLiteralsOnly = false;
  } catch (const ERegularExpressionError&) {
    // Only a text that is not valid UTF-16 (half a surrogate pair) does not compile: it is in no
    // message either.
    FEngine.reset();
  }
}

bool TLogFind::Holds(QStringView strMessage) const {
  if (!FEngine) return false;
  try {
    return FEngine->FRegEx.IsMatch(strMessage);
  } catch (const ERegularExpressionError&) {
    return false;
  }
}

std::vector<std::pair<qsizetype, qsizetype>> TLogFind::Occurrences(QStringView strMessage,
                                                                   qsizetype iStartsBefore) const {
  if (!FEngine) return {};
  try {
    return FEngine->FRegEx.Matches(strMessage, iStartsBefore);
  } catch (const ERegularExpressionError&) {
    return {};
  }
}

const std::vector<int32_t>& TLogFind::MatchedRows(const TLogRows& Rows) {
  if (!FEngine) {
    FMatches.clear();
    return FMatches;
  }
  const TMsgNotificationList& store = Rows.MessageList();
  const int visible = Rows.Visible().VisibleCount();
  const bool same =
      FValid && FRowsVersion == Rows.RowsVersion() && FStoreGeneration == store.Generation() && visible >= FVisibleDone;
  if (!same) {
    FMatches.clear();
    FVisibleDone = 0;
  }
  if (visible > FVisibleDone) {
    // The records of the visible rows not matched yet, in increasing order as the pass wants:
    // the rows themselves when all are visible and none is matched yet.
    const std::vector<int32_t>* all = FVisibleDone == 0 ? Rows.Visible().AllVisibleRecords() : nullptr;
    std::vector<int32_t> records;
    if (!all) {
      records.reserve(size_t(visible - FVisibleDone));
      for (int v = FVisibleDone; v < visible; ++v) records.push_back(Rows.Visible().RecordOf(TVisibleRow(v)).Value());
    }
    TRegExFilterResult r = MatchStoreRows(*FEngine, store, all ? *all : records);
    // A literal never fails to match: a failure (no more than a limit) counts the rows before it.
    if (FMatches.empty() && FVisibleDone == 0) {
      FMatches = std::move(r.FMatched);
    } else {
      FMatches.reserve(FMatches.size() + r.FMatched.size());
      for (int32_t m : r.FMatched) FMatches.push_back(m + FVisibleDone);
    }
  }
  FValid = true;
  FRowsVersion = Rows.RowsVersion();
  FStoreGeneration = store.Generation();
  FVisibleDone = visible;
  return FMatches;
}

std::vector<TVisibleRow> TLogFind::Matches(const TLogRows& Rows) {
  std::vector<TVisibleRow> out;
  for (int32_t m : MatchedRows(Rows)) out.push_back(TVisibleRow(m));
  return out;
}

bool TLogFind::Known(const TLogRows& Rows) const {
  return FValid && FRowsVersion == Rows.RowsVersion() && FStoreGeneration == Rows.MessageList().Generation() &&
         Rows.Visible().VisibleCount() == FVisibleDone;
}

TVisibleRow TLogFind::NearbyMatch(const TLogRows& Rows, TVisibleRow From, bool boolForward, bool boolIncludeFrom) {
  const int visible = Rows.Visible().VisibleCount();
  int first = 0, last = 0;  // the rows looked at, [first, last)
  if (boolForward) {
    first = !From.Valid() ? 0 : From.Value() + (boolIncludeFrom ? 0 : 1);
    last = std::min(visible, first + iNearbyRows);
  } else {
    last = !From.Valid() ? visible : From.Value() + (boolIncludeFrom ? 1 : 0);
    first = std::max(0, last - iNearbyRows);
  }
  if (first < 0 || last > visible || first >= last) return TVisibleRow();
  std::vector<int32_t> records;
  records.reserve(size_t(last - first));
  for (int v = first; v < last; ++v) records.push_back(Rows.Visible().RecordOf(TVisibleRow(v)).Value());
  const TRegExFilterResult r = MatchStoreRows(*FEngine, Rows.MessageList(), records, 1);
  if (r.FMatched.empty()) return TVisibleRow();
  return TVisibleRow(first + (boolForward ? r.FMatched.front() : r.FMatched.back()));
}

TVisibleRow TLogFind::Find(const TLogRows& Rows, TVisibleRow From, bool boolForward, bool boolIncludeFrom) {
  if (!FEngine) return TVisibleRow();
  // Matches not counted yet: the rows near From first (the next match mostly lies among them),
  // so that the row is gone to at once; "N of M" counts them all afterwards.
  if (!Known(Rows))
    if (const TVisibleRow near = NearbyMatch(Rows, From, boolForward, boolIncludeFrom); near.Valid()) return near;
  const std::vector<int32_t>& m = MatchedRows(Rows);
  if (m.empty()) return TVisibleRow();
  const int32_t from = From.Value();
  if (boolForward) {
    if (!From.Valid()) return TVisibleRow(m.front());
    const auto it =
        boolIncludeFrom ? std::lower_bound(m.begin(), m.end(), from) : std::upper_bound(m.begin(), m.end(), from);
    return TVisibleRow(it == m.end() ? m.front() : *it);
  }
  if (!From.Valid()) return TVisibleRow(m.back());
  const auto it =
      boolIncludeFrom ? std::upper_bound(m.begin(), m.end(), from) : std::lower_bound(m.begin(), m.end(), from);
  return TVisibleRow(it == m.begin() ? m.back() : *(it - 1));
}

QString TLogFind::Status(const TLogRows& Rows, TVisibleRow Current) {
  const std::vector<int32_t>& m = MatchedRows(Rows);
  if (m.empty()) return QStringLiteral("No matches");
  const QString count = TLogTexts::FormatCount(double(m.size()));
  const auto it = std::lower_bound(m.begin(), m.end(), Current.Value());
  if (Current.Valid() && it != m.end() && *it == Current.Value())
    return QStringLiteral("%1 of %2").arg(TLogTexts::FormatCount(double(it - m.begin() + 1)), count);
  return m.size() == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(count);
}
