#include "TrelLogFilterPass.h"

#include <algorithm>
#include <utility>

#include "TrelLogTexts.h"
#include "TrelLogVisibleRows.h"
#include "TrelRegExFilter.h"

// ---------------------------------------------------------------------------------------------
// The expression
// ---------------------------------------------------------------------------------------------

TLogExpression::TLogExpression() = default;
TLogExpression::~TLogExpression() = default;
TLogExpression::TLogExpression(TLogExpression&&) noexcept = default;
TLogExpression& TLogExpression::operator=(TLogExpression&&) noexcept = default;

bool TLogExpression::Edit(QChar Key) {
  const char16_t k = Key.unicode();
  if (k == 0x0008) FText.chop(1);
  else if (k == 0x001B) FText.clear();
  else if (k >= 0x0020 && k <= 0x20AC) FText.append(Key);
  else return false;
  return true;
}

bool TLogExpression::Matches(TMsgText Message) const {
  if (!FEngine) return true;
  try {
    return Message.IsLatin1() ? FEngine->FRegEx.IsMatch(Message.Latin1()) : FEngine->FRegEx.IsMatch(Message.Utf16());
  } catch (const ERegularExpressionError&) {
    return true;
  }
}

std::unique_ptr<const TRegExFilterEngine> TLogExpression::Begin(bool& boolCompiled) {
  std::unique_ptr<const TRegExFilterEngine> wider(FEngine && !FFailed ? std::move(FEngine) : nullptr);
  FEngine.reset();
  FFailed = false;
  FError.clear();
  boolCompiled = true;
  try {
    if (!FText.isEmpty()) FEngine = std::make_unique<TRegExFilterEngine>(FText);
  } catch (const ERegularExpressionError& e) {
    FFailed = true;
    FError = e.Message();
    FStatusText = QString::fromLatin1("(%1) %2").arg(FText, FError);
    boolCompiled = false;
  }
  return wider;
}

void TLogExpression::End(int iMatched, const QString* Error) {
  FFailed = Error != nullptr;
  FError = Error ? *Error : QString();
  if (Error) FStatusText = QString::fromLatin1("(%1) %2").arg(FText, *Error);
  else if (!FText.isEmpty()) Recount(iMatched);
  else FStatusText = QString::fromLatin1("No filtering in effect");
}

bool TLogExpression::Recount(int iMatched) {
  if (!FEngine || FFailed) return false;
  FStatusText =
      QString::fromLatin1("Filtering for \"%1\" (%2 messages)...").arg(FText, TLogTexts::FormatCount(double(iMatched)));
  return true;
}

// ---------------------------------------------------------------------------------------------
// One pass
// ---------------------------------------------------------------------------------------------

TLogFilterPass::TLogFilterPass(const TRegExFilterEngine& Engine, const TMsgNotificationList& Store,
                               TLogVisibleRows& Rows, bool boolNoMore)
    : FEngine(Engine),
      FStore(Store),
      FRows(Rows),
      FNoMore(boolNoMore),
      // Each row has its match limit, but a million rows each just below it would keep the window
      // from answering for minutes: the pass has a deadline too.
      FDeadline(PassDeadline(int64_t(Rows.PassRecords().size()))),
      FPass(std::make_unique<TStoreRowsPass>(Engine, Store, Rows.PassRecords(), 0, FDeadline)) {}

TLogFilterPass::~TLogFilterPass() { Supersede(); }

bool TLogFilterPass::ShowFirstScreen(const TLogPreviewPlace& Place) {
  // Small passes are over before a screen could be painted; folded rows depend on their
  // neighbours beyond any screen.
  constexpr size_t iFirstScreenFrom = 65536;
  if (FState != TState::Running || FRows.PassRecords().size() < iFirstScreenFrom || FRows.Folded()) return false;
  TLogPreviewRows found;
  // The pass's own deadline: past it, the pass fails too.
  if (!FindPreviewRows(FEngine, FStore, FRows.PassRecords(), Place, FDeadline, found)) return false;
  // A place at the list's end stays there only if the pass leaves no more rows than there were,
  // unless the search found them all.
  if (Place.FAt == TLogPreviewPlace::TAt::End && !FNoMore && !found.FFromStart) return false;
  // Found among the named filters' rows: made rows.
  if (FRows.NamedOn())
    for (int32_t& r : found.FRows) r = FRows.PassRowOf(r);
  FFirstScreen = found.FRows;
  FRows.BeginFirstScreen(std::move(found.FRows));
  FState = TState::FirstScreenShown;
  return true;
}

void TLogFilterPass::Finish() {
  if (FState != TState::Running && FState != TState::FirstScreenShown) return;
  TRegExFilterResult r;
  try {
    r = FPass->Finish();
  } catch (...) {
    Supersede();
    throw;
  }
  FPass.reset();
  const bool boolShown = FState == TState::FirstScreenShown;
  // The rows as they were before the first screen, which a failure leaves as they were from the
  // failing row on.
  FRows.EndFirstScreen();
  // The pass matched the named filters' rows: its indexes made rows.
  if (FRows.NamedOn())
    for (int32_t& m : r.FMatched) m = FRows.PassRowOf(m);
  if (r.FFailedRow >= 0) {
    FState = TState::Failed;
    FError = r.FError;
    const int64_t passRows = int64_t(FRows.PassRecords().size());
    const int32_t from = r.FFailedRow < passRows ? FRows.PassRowOf(int32_t(r.FFailedRow)) : FRows.RowCount();
    if (const std::vector<int32_t>* matched = FRows.MatchedRows()) {
      auto it = std::lower_bound(matched->begin(), matched->end(), from);
      r.FMatched.insert(r.FMatched.end(), it, matched->end());
    } else {
      for (int32_t row = from; row < FRows.RowCount(); ++row) r.FMatched.push_back(row);
    }
  } else {
    FState = TState::Done;
  }
  FRows.SetMatched(std::move(r.FMatched));
  if (!boolShown || FState != TState::Done) return;
  // The first screen is a run of the result (no fold while it is shown: visible rows are the
  // matched rows), found where its first row lies.
  const std::vector<int32_t>& all = *FRows.MatchedRows();
  const auto at = std::lower_bound(all.begin(), all.end(), FFirstScreen.empty() ? 0 : FFirstScreen.front());
  if (size_t(all.end() - at) >= FFirstScreen.size() && std::equal(FFirstScreen.begin(), FFirstScreen.end(), at))
    FFirstScreenRun = std::make_pair(TVisibleRow(int32_t(at - all.begin())), int(FFirstScreen.size()));
  FFirstScreen = {};
}

void TLogFilterPass::Supersede() {
  if (FState != TState::Running && FState != TState::FirstScreenShown) return;
  if (FPass) FPass->Cancel();
  FPass.reset();
  FRows.EndFirstScreen();
  FFirstScreen = {};
  FState = TState::Superseded;
}
