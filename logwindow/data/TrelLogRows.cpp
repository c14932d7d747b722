#include "TrelLogRows.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "TrelLogRefresh.h"
#include "TrelLogTexts.h"
#include "TrelRegExFilter.h"

namespace {
// The changes of every rows object, counted together: a version is never that of another log's
// rows, so that what a view worked out for one log is not taken for another's once they exchange.
uint64_t GRowsVersions = 0;
}  // namespace

TLogRows::TLogRows(TMsgNotificationList& Store, TLogRefresh* Pace, const TLogSessions* Sessions)
    : FStore(&Store), FPace(Pace), FSessions(Sessions), FVisible(Store) {}
TLogRows::~TLogRows() = default;

void TLogRows::AddListener(IListener* Listener) {
  if (Listener && std::find(FListeners.begin(), FListeners.end(), Listener) == FListeners.end())
    FListeners.push_back(Listener);
}

void TLogRows::RemoveListener(IListener* Listener) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), Listener), FListeners.end());
}

TLogRows::TRowsChange::TRowsChange(TLogRows& Rows, bool boolRowsRebuilt, bool boolOtherLog) : FRowsOf(Rows) {
  FRowsOf.FRowsVersion = ++GRowsVersions;
  FRowsOf.FChange = TChange{boolRowsRebuilt, std::nullopt, boolOtherLog};
  FRowsOf.Tell([](IListener& l) { l.BeginRowsChange(); });
}

TLogRows::TRowsChange::~TRowsChange() {
  FRowsOf.MarkRowsTold();
  FRowsOf.FRowsTold = FRowsOf.FVisible.RowCount();
  if (TLogRefresh* pace = FRowsOf.FPace) {
    pace->RowsTold(false);
    pace->ArmRefresh();
  }
  FRowsOf.Tell([](IListener& l) { l.EndRowsChange(); });
}

TRowIndex TLogRows::AddViewItem(TRecordIndex Record) {
  if (!FSessionSpan.All() && !FSessionSpan.Holds(FStore->DateTime(Record))) return TRowIndex();
  // Matched against the named filters only while one is on, against the expression only while it
  // filters some rows out.
  const bool named = !FNamed.AnyOn() || FNamed.Leaves(FStore->Message(Record));
  const bool matched = FVisible.AllMatched() || FExpression.Matches(FStore->Message(Record));
  if (FVisible.Append(Record, matched, named) == TLogVisibleRows::TAppended::Repeat) FRepeated = true;
  // Only the first row waiting for the refresh reads the clock; the row is pending before the
  // timers are armed for it.
  if (FPace) {
    FPace->RowsAdded();
    FPace->RowAppended();
  }
  Tell([](IListener& l) { l.RowAppended(); });
  return TRowIndex(FVisible.RowCount() - 1);
}

void TLogRows::Clear() {
  FStore->Clear();
  FBookmarks.Clear();
  const TRowsChange change(*this, true);
  FVisible.Clear();
}

void TLogRows::RecordsReplaced() {
  BuildRows();
  // The expression is left as it is: it applies to the new rows (a pass with none would only
  // make every row visible, which the build did).
  if (!FExpression.Text().isEmpty()) FilterMessages();
}

void TLogRows::ToggleCategory(TTrelIDENotification iCategory) {
  if (FMessageFilter.Contains(iCategory)) FMessageFilter.Exclude(iCategory);
  else FMessageFilter.Include(iCategory);
}

TRowIndex TLogRows::RebuildRows() {
  FExpression.SetText(QString());
  FilterMessages();
  return BuildRows();
}

TRowIndex TLogRows::BuildRows() {
  const TRowsChange change(*this, true);
  FVisible.Build(FMessageFilter, FHiddenKinds, &FNamed, FSessionSpan);
  if (FVisible.RowCount() == 0) return TRowIndex();
  // As AddViewItem does for each row it adds: the refresh runs once the rows pause.
  if (FPace) FPace->RowsAdded();
  return TRowIndex(FVisible.RowCount() - 1);
}

bool TLogRows::HideKind(const QString& strKind) {
  if (!FHiddenKinds.Hide(strKind)) return false;
  RecordsReplaced();
  return true;
}

bool TLogRows::ShowKind(const QString& strKind) {
  if (!FHiddenKinds.Show(strKind)) return false;
  RecordsReplaced();
  return true;
}

bool TLogRows::ShowAllKinds() {
  if (!FHiddenKinds.ShowAll()) return false;
  RecordsReplaced();
  return true;
}

void TLogRows::SetNamedFilters(const TLogNamedFilters& Filters) {
  const bool boolWasOn = FNamed.AnyOn();
  FNamed = Filters;
  // None on before or now: the rows they leave are every row, as they were.
  if (!boolWasOn && !FNamed.AnyOn()) return;
  {
    const TRowsChange change(*this, false);
    FVisible.ApplyNamed(FNamed);
  }
  // The expression applied anew to the rows they leave now.
  if (!FExpression.Text().isEmpty()) FilterMessages();
}

void TLogRows::FilterMessages(const TLogPreviewPlace* Place) {
  // What the last pass left: every row matched, or its expression, which a narrower one only
  // narrows (a first screen at the list's end then stays its end).
  const bool boolAllBefore = FVisible.AllMatched();
  bool boolCompiled = true;
  const std::unique_ptr<const TRegExFilterEngine> wider = FExpression.Begin(boolCompiled);
  if (!boolCompiled) {
    // Does not compile: the rows keep the visibility they had.
    FilterTextChanged();
    return;
  }
  std::optional<QString> error;
  // Every row matched already and no expression: the rows do not change, so the view need not be
  // laid out again (a category toggle rebuilds them right after).
  if (FExpression.IsFiltering() || !boolAllBefore) {
    const TRowsChange change(*this, false);
    if (!FExpression.IsFiltering()) {
      FVisible.MatchAll();
    } else {
      // The pass runs on other threads while this one finds the matches around the user's place,
      // for the view to show them at once.
      const TRegExFilterEngine& engine = *FExpression.Engine();
      TLogFilterPass pass(engine, *FStore, FVisible, boolAllBefore || (wider && MatchesNarrowed(engine, *wider)));
      if (Place && pass.ShowFirstScreen(*Place)) {
        MarkRowsTold();
        Tell([](IListener& l) { l.RowsPreviewed(); });
      }
      pass.Finish();
      // The rows before the failing one took their new visibility; it and the rest kept theirs.
      if (pass.State() == TLogFilterPass::TState::Failed) error = pass.Error();
      FChange.FFirstScreen = pass.FirstScreenRun();
    }
  }
  FExpression.End(FVisible.MatchedCount(), error ? &*error : nullptr);
  FilterTextChanged();
}

void TLogRows::KeyPress(QChar& Key, const TLogPreviewPlace* Place) {
  if (!FExpression.Edit(Key)) return;
  FilterMessages(Place);
  Key = QChar(0);
}

void TLogRows::RecountFilterText() {
  if (FExpression.Recount(FVisible.MatchedCount())) FilterTextChanged();
}

void TLogRows::FilterTextChanged() {
  Tell([](IListener& l) { l.FilterTextChanged(); });
}

void TLogRows::SetFoldRepeats(bool boolFold) {
  if (boolFold == FVisible.Folded()) return;
  const TRowsChange change(*this, false);
  FVisible.SetFolded(boolFold);
}

void TLogRows::ShowSession(const TLogTimeSpan& Span) {
  if (Span == FSessionSpan) return;
  FSessionSpan = Span;
  RecordsReplaced();
}

void TLogRows::ExchangeLog(TLogRows& Other) {
  // Every member but the listeners (and the change being told, and its version, which the change
  // sets): a member added to the rows moves with its log here, or stays, said so.
  static_assert(sizeof(TLogRows) == 776,
                "TLogRows gained or lost a member: exchange it here (a log's state moves "
                "with the log; the listeners stay), then set the size");
  {
    const TRowsChange change(*this, true, true);
    std::swap(FStore, Other.FStore);
    std::swap(FPace, Other.FPace);
    std::swap(FSessions, Other.FSessions);
    std::swap(FSessionSpan, Other.FSessionSpan);
    std::swap(FVisible, Other.FVisible);
    std::swap(FMessageFilter, Other.FMessageFilter);
    std::swap(FHiddenKinds, Other.FHiddenKinds);
    std::swap(FNamed, Other.FNamed);
    std::swap(FExpression, Other.FExpression);
    std::swap(FBookmarks, Other.FBookmarks);
    // The pairs found move with their log; the user's pair rules are the window's, on every log
    // it shows.
    const std::vector<TLogUserPairRule> rules = FPairs.UserRules();
    std::swap(FPairs, Other.FPairs);
    FPairs.SetUserRules(rules);
    std::swap(FToldRows, Other.FToldRows);
    std::swap(FRowsTold, Other.FRowsTold);
    std::swap(FRepeated, Other.FRepeated);
  }
  // The other object's views (none, for a log kept aside) learn of theirs when they next look.
  Other.FRowsVersion = ++GRowsVersions;
  FilterTextChanged();
  Tell([](IListener& l) { l.RowsRefreshed(); });
}

const TLogPairs& TLogRows::Pairs() const {
  FPairs.Update(*FStore, FSessions);
  return FPairs;
}

TLogPairs& TLogRows::Pairs() {
  FPairs.Update(*FStore, FSessions);
  return FPairs;
}

void TLogRows::AnnounceRows() {
  const bool boolPending = HasPendingRows();
  if (FPace) FPace->RowsTold(boolPending);
  if (std::exchange(FRepeated, false) && FVisible.VisibleCount() > 0) {
    const TVisibleRow last = FVisible.LastVisible();
    Tell([last](IListener& l) { l.RowRepeated(last); });
  }
  if (FVisible.RowCount() > FRowsTold) {
    const TRowIndex first(FRowsTold), last(FVisible.RowCount() - 1);
    Tell([&](IListener& l) { l.BeginRowsAdded(first, last); });
    FRowsTold = FVisible.RowCount();
    Tell([](IListener& l) { l.EndRowsAdded(); });
  }
  if (!boolPending) return;
  const TVisibleRow first(FToldRows), last = FVisible.LastVisible();
  Tell([&](IListener& l) { l.BeginRowsTold(first, last); });
  MarkRowsTold();
  Tell([](IListener& l) { l.EndRowsTold(); });
}

void TLogRows::Refresh(bool boolRecount) {
  AnnounceRows();
  if (boolRecount) RecountFilterText();
  Tell([](IListener& l) { l.RowsRefreshed(); });
}

QString TLogRows::CountsText() const {
  return QString::fromLatin1("Showing %1 of %2 Messages")
      .arg(TLogTexts::FormatCount(double(FVisible.RowCount())), TLogTexts::FormatCount(double(FStore->Count())));
}
