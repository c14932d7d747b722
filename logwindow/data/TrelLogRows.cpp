#include "TrelLogRows.h"

#include <utility>

#include <algorithm>

#include "TrelLogTexts.h"
#include "TrelRegExFilter.h"

namespace {
double SystemNow() { return Now(); }
}  // namespace

double (*TLogRows::NowFunction)() = SystemNow;

TLogRows::TLogRows() : FRefresh([this] { AnnounceRows(); }, [this] { UpdateTimerEvent(); }) {}
TLogRows::~TLogRows() = default;

void TLogRows::AddListener(IListener* Listener) {
  if (Listener && std::find(FListeners.begin(), FListeners.end(), Listener) == FListeners.end())
    FListeners.push_back(Listener);
}

void TLogRows::RemoveListener(IListener* Listener) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), Listener), FListeners.end());
}

TLogRows::TRowsChange::TRowsChange(TLogRows& Rows) : FRowsOf(Rows) {
  ++FRowsOf.FRowsVersion;
  FRowsOf.Tell([](IListener& l) { l.BeginRowsChange(); });
}

TLogRows::TRowsChange::~TRowsChange() {
  FRowsOf.MarkRowsTold();
  FRowsOf.FRefresh.RowsTold(false);
  FRowsOf.FRefresh.ArmRefresh();
  FRowsOf.Tell([](IListener& l) { l.EndRowsChange(); });
}

bool TLogRows::AddNotification(TTrelIDENotification iNotification, const QString& strMessage) {
  if (!FCapture) return false;
  const double dtNow = NowFunction();
  if (!FRegExFilter.isEmpty() && !FKeepFilter) {
    FRegExFilter.clear();
    FilterMessages();
  }
  // The CR LF pairs replaced as the text is copied into the store.
  const TRecordIndex i = FMessageList.AddRecorded(dtNow, strMessage, iNotification);
  if (FMessageFilter.Contains(iNotification) && (FHiddenKinds.IsEmpty() || !FHiddenKinds.HidesRecord(FMessageList, i)))
    AddViewItem(i);
  return true;
}

TRowIndex TLogRows::AddViewItem(TRecordIndex Record) {
  const int row = int(FRows.size());
  FRows.push_back(Record.Value());
  const bool matched = FAllVisible || MatchesKeptFilter(Record);
  if (!FAllVisible && matched) FVisibleRows.push_back(row);
  // A repeat of the run's message joins the run: no new visible row.
  if (FFoldRepeats && matched) {
    if (FFoldStarts.empty() ||
        !(FMessageList.Message(RowRecord(MatchedRow(FFoldStarts.back()))) == FMessageList.Message(Record)))
      FFoldStarts.push_back(MatchedRowCount() - 1);
    else FRepeated = true;
  }
  // Only the first row waiting for the refresh reads the clock; the row is pending before the
  // timers are armed for it.
  FRefresh.RowsAdded();
  FRefresh.RowAppended();
  Tell([](IListener& l) { l.RowAppended(); });
  return TRowIndex(row);
}

void TLogRows::Clear() {
  if (FMessageList.Count() > 0) {
    // 16 bytes a record: the texts are shared with the store's chunks, which the snapshot keeps.
    FCleared = FMessageList.Snapshot();
    FClearedMarks = FBookmarks.Take();
  }
  FMessageList.Clear();
  FBookmarks.Clear();
  const TRowsChange change(*this);
  FRows.clear();
  FRows.shrink_to_fit();
  FVisibleRows.clear();
  FAllVisible = true;
  FFoldStarts.clear();
}

bool TLogRows::UndoClear() {
  if (!CanUndoClear()) return false;
  const std::unique_ptr<const TMsgNotificationList> cleared = std::move(FCleared);
  const std::unique_ptr<const TMsgNotificationList> since = FMessageList.Snapshot();
  FMessageList.Clear();
  FMessageList.Reserve(cleared->Count() + since->Count());
  for (const TMsgNotificationList* part : {cleared.get(), since.get()})
    for (qsizetype i = 0; i < part->Count(); ++i)
      FMessageList.Add(part->DateTime(TRecordIndex(i)), part->Message(TRecordIndex(i)),
                       part->NotificationType(TRecordIndex(i)));
  FBookmarks.Restore(std::exchange(FClearedMarks, {}), int32_t(cleared->Count()));
  KindsChanged();
  return true;
}

void TLogRows::ToggleCategory(TTrelIDENotification iCategory) {
  if (FMessageFilter.Contains(iCategory)) FMessageFilter.Exclude(iCategory);
  else FMessageFilter.Include(iCategory);
}

TRowIndex TLogRows::RebuildRows() {
  FRegExFilter.clear();
  FilterMessages();
  return BuildRows();
}

TRowIndex TLogRows::BuildRows() {
  TRowIndex lastRow;
  const TRowsChange change(*this);
  FVisibleRows.clear();
  FAllVisible = true;
  // Rows hold only store indexes: one pass over the categories, no per-row view work.
  const uint32_t shown = FMessageFilter.Bits();
  const qsizetype n = FMessageList.Count();
  // The categories in their own array, and each index written whether or not it is kept: no
  // branch to mispredict. The old rows are written over, not cleared first: only the room a
  // longer list needs is zeroed.
  const uint8_t* cats = FMessageList.Categories();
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
  if (!FHiddenKinds.IsEmpty())
    FRows.erase(std::remove_if(FRows.begin(), FRows.end(),
                               [this](int32_t r) { return FHiddenKinds.HidesRecord(FMessageList, TRecordIndex(r)); }),
                FRows.end());
  // As AddViewItem does for each row it adds: the timer refreshes once the rows pause.
  Refold();
  if (!FRows.empty()) {
    lastRow = TRowIndex(int32_t(FRows.size()) - 1);
    FRefresh.RowsAdded();
  }
  return lastRow;
}

bool TLogRows::HideKind(const QString& strKind) {
  if (!FHiddenKinds.Hide(strKind)) return false;
  KindsChanged();
  return true;
}

bool TLogRows::ShowKind(const QString& strKind) {
  if (!FHiddenKinds.Show(strKind)) return false;
  KindsChanged();
  return true;
}

bool TLogRows::ShowAllKinds() {
  if (!FHiddenKinds.ShowAll()) return false;
  KindsChanged();
  return true;
}

void TLogRows::KindsChanged() {
  BuildRows();
  // The expression is left as it is: it applies to the new rows (a pass with none would only
  // make every row visible, which the build did).
  if (!FRegExFilter.isEmpty()) FilterMessages();
}

TVisibleRow TLogRows::VisibleRowAtOrBefore(TRecordIndex Record) const {
  // Rows are in store order, visible rows in row order.
  const auto row = int32_t(std::upper_bound(FRows.begin(), FRows.end(), Record.Value()) - FRows.begin()) - 1;
  if (row < 0) return TVisibleRow();
  const int32_t matched =
      FAllVisible ? row
                  : int32_t(std::upper_bound(FVisibleRows.begin(), FVisibleRows.end(), row) - FVisibleRows.begin()) - 1;
  if (matched < 0 || !FFoldRepeats) return TVisibleRow(matched);
  // Folded away: the run's first row stands for it.
  return TVisibleRow(int32_t(std::upper_bound(FFoldStarts.begin(), FFoldStarts.end(), matched) - FFoldStarts.begin()) -
                     1);
}

bool TLogRows::MatchesKeptFilter(TRecordIndex Record) const {
  // Without a kept expression a new row is visible; so it is while the expression does not
  // compile, or when matching it fails (the rows keep their visibility then, and a new row had
  // none to keep).
  if (!FKeepFilter || !FIsFiltering || !FRegExEng) return true;
  try {
    const TMsgText msg = FMessageList.Message(Record);
    return msg.IsLatin1() ? FRegExEng->FRegEx.IsMatch(msg.Latin1()) : FRegExEng->FRegEx.IsMatch(msg.Utf16());
  } catch (const ERegularExpressionError&) {
    return true;
  }
}

void TLogRows::RecountFilterText() {
  if (FIsFiltering && !FFilterFailed)
    SetFilterText(QString::fromLatin1("Filtering for \"%1\" (%2 messages)...")
                      .arg(FRegExFilter, TLogTexts::FormatCount(double(MatchedRowCount()))));
}

void TLogRows::FilterMessages(const TLogPreviewPlace* Place) {
  // What the last pass left, for a preview at the list's end (see Preview).
  const bool boolAllBefore = FAllVisible;
  const std::unique_ptr<const TRegExFilterEngine> before(
      FIsFiltering && !FFilterFailed ? std::move(FRegExEng) : std::unique_ptr<TRegExFilterEngine>());
  FIsFiltering = false;
  FFilterFailed = false;
  FRegExEng.reset();
  bool boolFailed = false;
  QString strError;
  try {
    if (!FRegExFilter.isEmpty()) {
      FRegExEng = std::make_unique<TRegExFilterEngine>(FRegExFilter);
      FIsFiltering = true;
    }
  } catch (const ERegularExpressionError& e) {
    // Does not compile: the rows keep the visibility they had.
    FFilterFailed = true;
    SetFilterText(QString::fromLatin1("(%1) %2").arg(FRegExFilter, e.Message()));
    return;
  }
  // Every row visible already: the rows do not change, so the view need not be laid out again
  // (a category toggle rebuilds them right after).
  if (FIsFiltering || !FAllVisible) {
    const TRowsChange change(*this);
    if (!FIsFiltering) {
      FAllVisible = true;
      FVisibleRows.clear();
    } else {
      const std::vector<int32_t>& rows = FRows;
      const TMsgNotificationList& store = FMessageList;
      // Each row has its match limit, but a million rows each just below it would keep the window
      // from answering for minutes: the pass has a deadline too. It runs on other threads while
      // this one finds the matches around the user's place, for the view to show them at once.
      const auto deadline = PassDeadline(int64_t(rows.size()));
      TStoreRowsPass pass(*FRegExEng, store, rows, 0, deadline);
      std::vector<int32_t> oldVisible;
      const bool boolNoMore = boolAllBefore || (before && MatchesNarrowed(*FRegExEng, *before));
      const bool boolPreviewed = Place && Preview(*Place, boolNoMore, deadline, oldVisible);
      // The rows as they were before the preview, which a failure below leaves as they were.
      auto unpreview = [&] {
        if (!boolPreviewed) return;
        FVisibleRows = std::move(oldVisible);
        FAllVisible = boolAllBefore;
        FPreviewing = false;
      };
      TRegExFilterResult r;
      try {
        r = pass.Finish();
      } catch (...) {
        unpreview();
        throw;
      }
      unpreview();
      if (r.FFailedRow >= 0) {
        // The rows before the failing one take their new visibility; it and the rest keep theirs.
        boolFailed = true;
        strError = r.FError;
        const auto from = int32_t(r.FFailedRow);
        if (FAllVisible) {
          for (int32_t row = from; row < int32_t(rows.size()); ++row) r.FMatched.push_back(row);
        } else {
          auto it = std::lower_bound(FVisibleRows.begin(), FVisibleRows.end(), from);
          r.FMatched.insert(r.FMatched.end(), it, FVisibleRows.end());
        }
      }
      FVisibleRows = std::move(r.FMatched);
      FAllVisible = false;
    }
    Refold();
  }
  FFilterFailed = boolFailed;
  if (boolFailed) SetFilterText(QString::fromLatin1("(%1) %2").arg(FRegExFilter, strError));
  else if (!FRegExFilter.isEmpty()) RecountFilterText();
  else SetFilterText(QString::fromLatin1("No filtering in effect"));
}

bool TLogRows::Preview(const TLogPreviewPlace& Place, bool boolNoMore, std::chrono::steady_clock::time_point Deadline,
                       std::vector<int32_t>& OldVisible) {
  // Small passes are over before a screen could be painted; folded rows depend on their
  // neighbours beyond any screen.
  constexpr size_t iPreviewFrom = 65536;
  if (FRows.size() < iPreviewFrom || FFoldRepeats || !FRegExEng) return false;
  TLogPreviewRows found;
  // The pass's own deadline: past it, the pass fails too.
  if (!FindPreviewRows(*FRegExEng, FMessageList, FRows, Place, Deadline, found)) return false;
  // A place at the list's end stays there only if the pass leaves no more visible rows than there
  // were (boolNoMore), unless the search found them all.
  if (Place.FAt == TLogPreviewPlace::TAt::End && !boolNoMore && !found.FFromStart) return false;
  OldVisible = std::exchange(FVisibleRows, std::move(found.FRows));
  FAllVisible = false;
  FPreviewing = true;
  MarkRowsTold();
  Tell([](IListener& l) { l.RowsPreviewed(); });
  return true;
}

void TLogRows::KeyPress(QChar& Key, const TLogPreviewPlace* Place) {
  const char16_t k = Key.unicode();
  if (k == 0x0008) {
    FRegExFilter.chop(1);
  } else if (k == 0x001B) {
    FRegExFilter.clear();
  } else if (k >= 0x0020 && k <= 0x20AC) {
    FRegExFilter.append(Key);
  } else {
    return;
  }
  FilterMessages(Place);
  Key = QChar(0);
}

void TLogRows::SetFilterText(const QString& strText) {
  FFilterText = strText;
  Tell([](IListener& l) { l.FilterTextChanged(); });
}

void TLogRows::AnnounceRows() {
  const bool boolPending = HasPendingRows();
  FRefresh.RowsTold(boolPending);
  if (std::exchange(FRepeated, false) && VisibleRowCount() > 0) {
    const TVisibleRow last = LastVisibleRow();
    Tell([last](IListener& l) { l.RowRepeated(last); });
  }
  if (!boolPending) return;
  const TVisibleRow first(FToldRows), last = LastVisibleRow();
  Tell([&](IListener& l) { l.BeginRowsTold(first, last); });
  MarkRowsTold();
  Tell([](IListener& l) { l.EndRowsTold(); });
}

void TLogRows::UpdateTimerEvent() {
  if (!FRefresh.Due()) {
    FRefresh.ArmRefresh();
    return;
  }
  AnnounceRows();
  if (FKeepFilter) RecountFilterText();
  Tell([](IListener& l) { l.RowsRefreshed(); });
  FRefresh.Refreshed();
}

bool TLogRows::RowVisible(TRowIndex Row) const {
  int32_t matched = Row.Value();
  if (!FAllVisible) {
    const auto it = std::lower_bound(FVisibleRows.begin(), FVisibleRows.end(), Row.Value());
    if (it == FVisibleRows.end() || *it != Row.Value()) return false;
    matched = int32_t(it - FVisibleRows.begin());
  }
  return !FFoldRepeats || std::binary_search(FFoldStarts.begin(), FFoldStarts.end(), matched);
}

void TLogRows::SetFoldRepeats(bool boolFold) {
  if (boolFold == FFoldRepeats) return;
  const TRowsChange change(*this);
  FFoldRepeats = boolFold;
  Refold();
}

void TLogRows::Refold() {
  FFoldStarts.clear();
  if (!FFoldRepeats) return;
  TMsgText last;
  const int n = MatchedRowCount();
  for (int m = 0; m < n; ++m) {
    const TMsgText msg = FMessageList.Message(RowRecord(MatchedRow(m)));
    if (m == 0 || !(msg == last)) FFoldStarts.push_back(m);
    last = msg;
  }
}

int TLogRows::Repeats(TVisibleRow Visible) const {
  if (!FFoldRepeats) return 1;
  const auto v = size_t(Visible.Value());
  const int next = v + 1 < FFoldStarts.size() ? FFoldStarts[v + 1] : MatchedRowCount();
  return next - FFoldStarts[v];
}

const TLogPairs& TLogRows::Pairs() const {
  FPairs.Update(FMessageList);
  return FPairs;
}

TVisibleRow TLogRows::VisibleRowOfRecord(TRecordIndex Record) const {
  // Rows hold increasing store indexes, and the visible rows increasing row numbers.
  const auto r = std::lower_bound(FRows.begin(), FRows.end(), Record.Value());
  if (r == FRows.end() || *r != Record.Value()) return TVisibleRow();
  const auto row = int32_t(r - FRows.begin());
  int32_t matched = row;
  if (!FAllVisible) {
    const auto it = std::lower_bound(FVisibleRows.begin(), FVisibleRows.end(), row);
    if (it == FVisibleRows.end() || *it != row) return TVisibleRow();
    matched = int32_t(it - FVisibleRows.begin());
  }
  if (!FFoldRepeats) return TVisibleRow(matched);
  // Folded away: the run's first row stands for it.
  return TVisibleRow(int32_t(std::upper_bound(FFoldStarts.begin(), FFoldStarts.end(), matched) - FFoldStarts.begin()) -
                     1);
}

QString TLogRows::LogViewGetText(TRecordIndex Record, int iColumn) const {
  if (!Record.Valid() || Record.Value() >= FMessageList.Count()) return {};
  if (iColumn == 0) return TLogTexts::FormatDateTime(FMessageList.DateTime(Record));
  if (iColumn == 1) return FMessageList.Message(Record).ToString();
  return {};
}

int TLogRows::LogViewGetImageIndex(TRecordIndex Record, int iColumn) const {
  if (iColumn != 1 || !Record.Valid() || Record.Value() >= FMessageList.Count()) return -1;
  return int(FMessageList.NotificationType(Record)) + 2;
}

QString TLogRows::CountsText() const {
  return QString::fromLatin1("Showing %1 of %2 Messages")
      .arg(TLogTexts::FormatCount(double(RowCount())), TLogTexts::FormatCount(double(FMessageList.Count())));
}

TVisibleRow TLogRows::NextBookmarkedRow(TVisibleRow From, bool boolForward) const {
  const std::vector<TRecordIndex>& marks = FBookmarks.Records();
  const TRecordIndex from = From.Valid() && From.Value() < VisibleRowCount() ? VisibleRecord(From) : TRecordIndex();
  // Marks are records in increasing order, as the visible rows are: the ones past the current
  // record first, then round from the other end; a mark on a hidden row is passed over.
  const auto split = std::upper_bound(marks.begin(), marks.end(), from);
  if (boolForward) {
    for (auto it = split; it != marks.end(); ++it)
      if (const TVisibleRow row = VisibleRowOfRecord(*it); row.Valid()) return row;
    for (auto it = marks.begin(); it != split; ++it)
      if (const TVisibleRow row = VisibleRowOfRecord(*it); row.Valid()) return row;
    return TVisibleRow();
  }
  // Back: the ones before the current record, nearest first, then round from the end.
  const auto before = from.Valid() ? std::lower_bound(marks.begin(), marks.end(), from) : marks.end();
  for (auto it = before; it != marks.begin();)
    if (const TVisibleRow row = VisibleRowOfRecord(*--it); row.Valid()) return row;
  for (auto it = marks.end(); it != before;)
    if (const TVisibleRow row = VisibleRowOfRecord(*--it); row.Valid()) return row;
  return TVisibleRow();
}
