#include "TrelLogVisibleRows.h"

#include <algorithm>
#include <utility>

#include "TrelLogKinds.h"
#include "TrelLogNamedFilters.h"
#include "TrelMsgNotificationList.h"

TLogVisibleRows::TLogVisibleRows(const TMsgNotificationList& Store) : FStore(&Store) {}

int TLogVisibleRows::Repeats(TVisibleRow Visible) const {
  if (!FFolded) return 1;
  const auto v = size_t(Visible.Value());
  const int next = v + 1 < FFoldStarts.size() ? FFoldStarts[v + 1] : MatchedCount();
  return next - FFoldStarts[v];
}

bool TLogVisibleRows::RowVisible(TRowIndex Row) const {
  int32_t matched = Row.Value();
  if (const std::vector<int32_t>* rows = MatchedRows()) {
    const auto it = std::lower_bound(rows->begin(), rows->end(), Row.Value());
    if (it == rows->end() || *it != Row.Value()) return false;
    matched = int32_t(it - rows->begin());
  }
  return !FFolded || std::binary_search(FFoldStarts.begin(), FFoldStarts.end(), matched);
}

TVisibleRow TLogVisibleRows::VisibleOf(TRecordIndex Record) const {
  // Rows hold increasing store indexes, and the matched rows increasing row numbers.
  const auto r = std::lower_bound(FRows.begin(), FRows.end(), Record.Value());
  if (r == FRows.end() || *r != Record.Value()) return TVisibleRow();
  const auto row = int32_t(r - FRows.begin());
  int32_t matched = row;
  if (const std::vector<int32_t>* rows = MatchedRows()) {
    const auto it = std::lower_bound(rows->begin(), rows->end(), row);
    if (it == rows->end() || *it != row) return TVisibleRow();
    matched = int32_t(it - rows->begin());
  }
  if (!FFolded) return TVisibleRow(matched);
  // Folded away: the run's first row stands for it.
  return TVisibleRow(int32_t(std::upper_bound(FFoldStarts.begin(), FFoldStarts.end(), matched) - FFoldStarts.begin()) -
                     1);
}

TVisibleRow TLogVisibleRows::VisibleAtOrBefore(TRecordIndex Record) const {
  // Rows are in store order, matched rows in row order.
  const auto row = int32_t(std::upper_bound(FRows.begin(), FRows.end(), Record.Value()) - FRows.begin()) - 1;
  if (row < 0) return TVisibleRow();
  const std::vector<int32_t>* rows = MatchedRows();
  const int32_t matched = !rows ? row : int32_t(std::upper_bound(rows->begin(), rows->end(), row) - rows->begin()) - 1;
  if (matched < 0 || !FFolded) return TVisibleRow(matched);
  // Folded away: the run's first row stands for it.
  return TVisibleRow(int32_t(std::upper_bound(FFoldStarts.begin(), FFoldStarts.end(), matched) - FFoldStarts.begin()) -
                     1);
}

void TLogVisibleRows::Build(TTrelIDENotifications Shown, const TLogHiddenKinds& Kinds, const TLogNamedFilters* Named,
                            const TLogTimeSpan& Span) {
  FMatched.clear();
  FAllMatched = true;
  // Rows hold only store indexes: one pass over the categories, no per-row view work.
  const uint32_t shown = Shown.Bits();
  const qsizetype n = FStore->Count();
  // The categories in their own array, and each index written whether or not it is kept: no
  // branch to mispredict. The old rows are written over, not cleared first: only the room a
  // longer list needs is zeroed.
  const uint8_t* cats = FStore->Categories();
  FRows.resize(size_t(n));
  int32_t* out = FRows.data();
  size_t kept = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const uint32_t cat = cats[i];
    out[kept] = int32_t(i);
    kept += cat < 32 && ((shown >> (cat & 31)) & 1u);
  }
  FRows.resize(kept);
  // A second pass only when kinds are hidden, by each record's kind id.
  if (!Kinds.IsEmpty())
    FRows.erase(std::remove_if(FRows.begin(), FRows.end(),
                               [&](int32_t r) { return Kinds.HidesRecord(*FStore, TRecordIndex(r)); }),
                FRows.end());
  // And when a session is picked, by each record's time.
  if (!Span.All())
    FRows.erase(std::remove_if(FRows.begin(), FRows.end(),
                               [&](int32_t r) { return !Span.Holds(FStore->DateTime(TRecordIndex(r))); }),
                FRows.end());
  if (Named || FNamedOn) NamedFromRows(Named ? *Named : TLogNamedFilters());
  Refold();
}

void TLogVisibleRows::ApplyNamed(const TLogNamedFilters& Named) {
  if (!Named.AnyOn() && !FNamedOn) {
    MatchAll();
    return;
  }
  FMatched.clear();
  FAllMatched = true;
  NamedFromRows(Named);
  Refold();
}

void TLogVisibleRows::NamedFromRows(const TLogNamedFilters& Named) {
  FNamedOn = Named.AnyOn();
  if (!FNamedOn) {
    FNamedRows.clear();
    FNamedRecords.clear();
    FNamedRows.shrink_to_fit();
    FNamedRecords.shrink_to_fit();
    return;
  }
  Named.RowsLeft(*FStore, FRows, FNamedRows, FNamedRecords);
}

void TLogVisibleRows::Clear() {
  FRows.clear();
  FRows.shrink_to_fit();
  FMatched.clear();
  FAllMatched = true;
  FFoldStarts.clear();
  // The named filters stay switched on: the rows to come go through them.
  FNamedRows.clear();
  FNamedRows.shrink_to_fit();
  FNamedRecords.clear();
  FNamedRecords.shrink_to_fit();
}

TLogVisibleRows::TAppended TLogVisibleRows::Append(TRecordIndex Record, bool boolMatched, bool boolNamed) {
  const int row = int(FRows.size());
  FRows.push_back(Record.Value());
  if (FNamedOn) {
    if (!boolNamed) return TAppended::Hidden;
    FNamedRows.push_back(row);
    FNamedRecords.push_back(Record.Value());
  }
  const bool matched = FAllMatched || boolMatched;
  if (!FAllMatched && matched) FMatched.push_back(row);
  if (!matched) return TAppended::Hidden;
  if (!FFolded) return TAppended::Visible;
  // A repeat of the run's message joins the run: no new visible row.
  if (!FFoldStarts.empty() && FStore->Message(RecordOf(TMatchedRow(FFoldStarts.back()))) == FStore->Message(Record))
    return TAppended::Repeat;
  FFoldStarts.push_back(MatchedCount() - 1);
  return TAppended::Visible;
}

void TLogVisibleRows::MatchAll() {
  FAllMatched = true;
  FMatched.clear();
  Refold();
}

void TLogVisibleRows::SetMatched(std::vector<int32_t> Rows) {
  FMatched = std::move(Rows);
  FAllMatched = false;
  Refold();
}

void TLogVisibleRows::SetFolded(bool boolFold) {
  FFolded = boolFold;
  Refold();
}

void TLogVisibleRows::BeginFirstScreen(std::vector<int32_t> Rows) {
  FBeforeFirstScreen = std::exchange(FMatched, std::move(Rows));
  FAllMatchedBefore = std::exchange(FAllMatched, false);
  FFirstScreen = true;
}

void TLogVisibleRows::EndFirstScreen() {
  if (!FFirstScreen) return;
  FMatched = std::move(FBeforeFirstScreen);
  FBeforeFirstScreen = {};
  FAllMatched = FAllMatchedBefore;
  FFirstScreen = false;
}

void TLogVisibleRows::Refold() {
  FFoldStarts.clear();
  if (!FFolded) return;
  TMsgText last;
  const int n = MatchedCount();
  for (int m = 0; m < n; ++m) {
    const TMsgText msg = FStore->Message(RecordOf(TMatchedRow(m)));
    if (m == 0 || !(msg == last)) FFoldStarts.push_back(m);
    last = msg;
  }
}
