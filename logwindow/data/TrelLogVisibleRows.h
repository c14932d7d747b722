// The rows of a log, stage by stage, each with its own index type (TrelLogIndex.h):
//   records (the store)  ->  rows (those of the shown categories and kinds)
//   ->  matched rows (those the named filters and the expression leave)  ->  visible rows (repeats
//   folded).
// This object owns the maps between them and the fold, and, while a filter pass shows its first
// screen, the matched rows that screen stands in for. Each stage is rebuilt from the one before;
// what decides a stage (the categories, the expression's result) is the coordinator's
// (TLogRows), which changes the stages here, within one change of the rows.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelLogIndex.h"

class TMsgNotificationList;
class TLogHiddenKinds;
class TLogNamedFilters;

// A span of time, [FFrom, FTo) in days: the records of a session picked. Every time by default.
struct TLogTimeSpan {
  double FFrom = -HUGE_VAL;
  double FTo = HUGE_VAL;
  bool All() const { return FFrom == -HUGE_VAL && FTo == HUGE_VAL; }
  bool Holds(double dtTime) const { return dtTime >= FFrom && dtTime < FTo; }
  bool operator==(const TLogTimeSpan&) const = default;
};

class TLogVisibleRows {
 public:
  explicit TLogVisibleRows(const TMsgNotificationList& Store);

  int RowCount() const { return int(FRows.size()); }
  int MatchedCount() const { return FAllMatched ? PassCount() : int(FMatched.size()); }
  int VisibleCount() const { return FFolded ? int(FFoldStarts.size()) : MatchedCount(); }
  // The last visible row, or none when no row is visible.
  TVisibleRow LastVisible() const { return TVisibleRow(VisibleCount() - 1); }

  // Down the stages: a visible row stands for the matched rows [MatchedOf, MatchedOf + Repeats).
  TRecordIndex RecordOf(TRowIndex Row) const { return TRecordIndex(FRows[size_t(Row.Value())]); }
  TRowIndex RowOf(TMatchedRow Matched) const {
    const std::vector<int32_t>* matched = MatchedRows();
    return TRowIndex(matched ? (*matched)[size_t(Matched.Value())] : Matched.Value());
  }
  TMatchedRow MatchedOf(TVisibleRow Visible) const {
    return TMatchedRow(FFolded ? FFoldStarts[size_t(Visible.Value())] : Visible.Value());
  }
  TRowIndex RowOf(TVisibleRow Visible) const { return RowOf(MatchedOf(Visible)); }
  TRecordIndex RecordOf(TMatchedRow Matched) const { return RecordOf(RowOf(Matched)); }
  TRecordIndex RecordOf(TVisibleRow Visible) const { return RecordOf(RowOf(Visible)); }
  int Repeats(TVisibleRow Visible) const;

  // Up the stages.
  bool RowVisible(TRowIndex Row) const;
  // The visible row that shows a record (folded away: the first row of its run), or none when it
  // has no row or the expression hides it.
  TVisibleRow VisibleOf(TRecordIndex Record) const;
  // The visible row that shows a record, or else the nearest visible row before it: where the
  // user's place is once the rows changed under it. None when no visible row is at or before it.
  TVisibleRow VisibleAtOrBefore(TRecordIndex Record) const;

  // The stages as plain numbers, for a pass over them without a copy: each row's record in row
  // order; the matched rows' row numbers (null when every row is matched); and the records of
  // the visible rows when they are the named filters' rows, or all rows (null when the
  // expression leaves out some or repeats fold).
  const std::vector<int32_t>& RowRecords() const { return FRows; }
  const std::vector<int32_t>* MatchedRows() const {
    return !FAllMatched ? &FMatched : FNamedOn ? &FNamedRows : nullptr;
  }
  const std::vector<int32_t>* AllVisibleRecords() const { return FAllMatched && !FFolded ? &PassRecords() : nullptr; }

  // The named filters' part of the matched rows: the rows they leave (every row while none is
  // switched on). The expression is matched against these rows' records alone (PassRecords, in
  // row order), and a pass's result, indexes into them, is turned into rows by PassRowOf.
  bool NamedOn() const { return FNamedOn; }
  const std::vector<int32_t>& PassRecords() const { return FNamedOn ? FNamedRecords : FRows; }
  int PassCount() const { return int(PassRecords().size()); }
  int32_t PassRowOf(int32_t iPass) const { return FNamedOn ? FNamedRows[size_t(iPass)] : iPass; }
  // Whether the expression leaves every row the named filters leave (none filters).
  bool AllMatched() const { return FAllMatched; }

  // Changes, each made within a change of the rows by the coordinator.
  // Every record of a shown category and a shown kind, stamped within Span, a row, and every row
  // the named filters leave (all of them without any) matched.
  void Build(TTrelIDENotifications Shown, const TLogHiddenKinds& Kinds, const TLogNamedFilters* Named = nullptr,
             const TLogTimeSpan& Span = {});
  void Clear();
  // The rows the named filters leave, worked out anew from the rows (none switched on: every
  // row); every one of them matched. The fold follows.
  void ApplyNamed(const TLogNamedFilters& Named);
  // Appends a row for a record after the last; whether the named filters leave it is boolNamed,
  // whether the expression matches it boolMatched. A matched row whose message is its run's joins
  // the run while repeats fold. What it became:
  enum class TAppended { Hidden, Visible, Repeat };
  TAppended Append(TRecordIndex Record, bool boolMatched, bool boolNamed = true);
  // Every row the named filters leave matched, or those of Rows (row numbers, increasing); the
  // fold follows.
  void MatchAll();
  void SetMatched(std::vector<int32_t> Rows);
  bool Folded() const { return FFolded; }
  void SetFolded(bool boolFold);

  // A first screen: the matched rows, for now, are Rows (row numbers, increasing), the result's
  // around the user's place, while the pass goes on; EndFirstScreen puts back those they stood in
  // for. No fold while it is shown.
  void BeginFirstScreen(std::vector<int32_t> Rows);
  void EndFirstScreen();
  bool ShowingFirstScreen() const { return FFirstScreen; }

 private:
  // Folds the matched rows anew.
  void Refold();
  // The named filters' rows from the rows, every one matched; no fold.
  void NamedFromRows(const TLogNamedFilters& Named);

  const TMsgNotificationList* FStore;  // a pointer, so that the rows move with their log (TLogRows::ExchangeLog)
  // Plain numbers inside, for the passes over them: each row's record, and the matched rows' rows.
  std::vector<int32_t> FRows;
  std::vector<int32_t> FMatched;  // row numbers, when not every row is matched
  bool FAllMatched = true;
  // While a named filter is switched on: the rows it leaves (row numbers) and their records.
  bool FNamedOn = false;
  std::vector<int32_t> FNamedRows;
  std::vector<int32_t> FNamedRecords;
  bool FFolded = false;
  std::vector<int32_t> FFoldStarts;  // the matched rows that begin a run, when folding
  // While a first screen is shown: the matched rows it stands in for.
  bool FFirstScreen = false;
  std::vector<int32_t> FBeforeFirstScreen;
  bool FAllMatchedBefore = true;
};
