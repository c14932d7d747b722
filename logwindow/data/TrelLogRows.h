// The log as the window shows it, without any widget: the record store, capture, the category set
// that decides which records have a row, the expression that decides which rows are visible, the
// status texts of both panels, the rows the view has been told of, and when the status is due for
// a refresh. The Qt models (TrelLogModels) and the window are views over it.
#pragma once

#include <QChar>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelLogBookmarks.h"
#include "TrelLogIndex.h"
#include "TrelLogKinds.h"
#include "TrelLogPairs.h"
#include "TrelLogPreview.h"
#include "TrelLogRefresh.h"
#include "TrelMsgNotificationList.h"

struct TRegExFilterEngine;

class TLogRows {
 public:
  // Told of each change, so that the views stay in step with the rows. Every view listens for
  // itself and only reads the rows while it is told: the rows finish each change on their own.
  class IListener {
   public:
    // Around a change of the rows as a whole (a rebuild, a filter pass, a clear); when it ends,
    // every visible row has been told.
    virtual void BeginRowsChange() {}
    virtual void EndRowsChange() {}
    // Within a filter pass's change, while the pass still runs: the visible rows are for now the
    // matches around the place the key press gave (Previewing), every one told; a view may show
    // them. EndRowsChange comes with the whole result.
    virtual void RowsPreviewed() {}
    // A row was appended; the views learn of it with the next announce.
    virtual void RowAppended() {}
    // Around the announce of the visible rows iFirst..iLast, appended since the last ones told.
    virtual void BeginRowsTold(TVisibleRow /*First*/, TVisibleRow /*Last*/) {}
    virtual void EndRowsTold() {}
    // A repeat was folded into a visible row (Fold Repeats): the count it shows grew.
    virtual void RowRepeated(TVisibleRow /*Visible*/) {}
    // Status panel 1's text (FilterText) changed.
    virtual void FilterTextChanged() {}
    // The status refresh ran, at most 250 ms after the first row waiting for it: the newest row
    // is to be shown while the list follows, panel 0 to count the rows (CountsText).
    virtual void RowsRefreshed() {}

   protected:
    ~IListener() = default;
  };

  TLogRows();
  ~TLogRows();
  TLogRows(const TLogRows&) = delete;
  TLogRows& operator=(const TLogRows&) = delete;
  // Listeners are told in the order they were added; each removes itself before it goes.
  void AddListener(IListener* Listener);
  void RemoveListener(IListener* Listener);

  // The clock of time stamps and retention. Tests replace it (and TLogRefresh::TickFunction, the
  // clock of the status refresh).
  static double (*NowFunction)();

  // Records one line, as the window's AddNotification does: dropped (false) when capture is off;
  // otherwise an active expression is cleared (unless KeepFilter), the record stored and, when its
  // category is shown, given a row.
  bool AddNotification(TTrelIDENotification iNotification, const QString& strMessage);
  // Appends a row for a store index and arms the announce and the status refresh; returns the
  // row. The row is visible, unless the expression is kept while capturing and the message does
  // not match it.
  TRowIndex AddViewItem(TRecordIndex Record);
  // Empties the store and the rows; capture, categories, expression and status texts stay. What
  // it removed (records and bookmarks) is kept for UndoClear until the next Clear that removes
  // something (a Clear of an empty store keeps the last one), or until the rows go.
  void Clear();
  // Whether the last Clear can be undone.
  bool CanUndoClear() const { return FCleared && FCleared->Count() > 0; }
  // The records of the last Clear put back before those that came since, with their bookmarks;
  // the rows built again under the categories, kinds and expression in force. False when there
  // was nothing to undo.
  bool UndoClear();

  bool Capture() const { return FCapture; }
  // Keep Filter While Capturing: a captured line leaves the expression as it is.
  bool KeepFilter() const { return FKeepFilter; }
  void SetKeepFilter(bool boolKeep) { FKeepFilter = boolKeep; }
  void SetCapture(bool boolCapture) { FCapture = boolCapture; }
  TTrelIDENotifications MessageFilter() const { return FMessageFilter; }
  // Sets the category set without touching the rows (settings, before the rows are built).
  void SetMessageFilter(TTrelIDENotifications Filter) { FMessageFilter = Filter; }
  void ToggleCategory(TTrelIDENotification iCategory);
  // Clears the expression, then gives every record of a shown category a row, in store order, all
  // visible, and arms the status refresh when there is a row. Returns the last row, or none.
  TRowIndex RebuildRows();

  // The kinds "Hide Lines Like This" hid: a record of a hidden kind has no row, as one of a hidden
  // category has none, but the expression stays and is applied to the rows built again.
  const TLogHiddenKinds& HiddenKinds() const { return FHiddenKinds; }
  // Sets them without touching the rows (settings, before the rows are built).
  void SetHiddenKinds(const QStringList& Kinds) { FHiddenKinds.SetKinds(Kinds); }
  // Each returns whether the kinds changed; the rows are built again when they did.
  bool HideKind(const QString& strKind);
  bool ShowKind(const QString& strKind);
  bool ShowAllKinds();

  // The records the user marked; cleared with the store.
  const TLogBookmarks& Bookmarks() const { return FBookmarks; }
  TLogBookmarks& Bookmarks() { return FBookmarks; }
  // The nearest visible row after From (before it, going back) whose record carries a bookmark,
  // wrapping at the ends; from no row the first (the last); no row when no visible row has one.
  TVisibleRow NextBookmarkedRow(TVisibleRow From, bool boolForward) const;

  // The expression filter: FilterMessages applies RegExFilter to the rows and writes FilterText.
  const QString& RegExFilter() const { return FRegExFilter; }
  void SetRegExFilter(const QString& strRegEx) { FRegExFilter = strRegEx; }
  bool IsFiltering() const { return FIsFiltering; }
  // With a place, a pass that matches many rows first finds the matches around it and tells the
  // listeners of them (RowsPreviewed) while it matches the rest; the result is the same.
  void FilterMessages(const TLogPreviewPlace* Place = nullptr);
  // A character typed into the list: Backspace, Escape and U+0020..U+20AC edit the expression and
  // re-run the pass (with the list's place, see FilterMessages); a character taken is set to NUL,
  // any other is left alone.
  void KeyPress(QChar& Key, const TLogPreviewPlace* Place = nullptr);
  // Whether the visible rows are, for now, only the matches around a place (see RowsPreviewed).
  bool Previewing() const { return FPreviewing; }
  // The expression the last pass compiled, or nullptr when it had none or it did not compile.
  const TRegExFilterEngine* RegExEng() const { return FRegExEng.get(); }

  // Rows: each holds a store index; RowOfVisible maps the visible rows onto them.
  int RowCount() const { return int(FRows.size()); }
  int VisibleRowCount() const { return FFoldRepeats ? int(FFoldStarts.size()) : MatchedRowCount(); }
  TRowIndex RowOfVisible(TVisibleRow Visible) const { return MatchedRow(FirstMatched(Visible)); }
  bool RowVisible(TRowIndex Row) const;
  TRecordIndex RowRecord(TRowIndex Row) const { return TRecordIndex(FRows[size_t(Row.Value())]); }
  // The record shown at a visible row.
  TRecordIndex VisibleRecord(TVisibleRow Visible) const { return RowRecord(RowOfVisible(Visible)); }
  // The last visible row, or none when no row is visible.
  TVisibleRow LastVisibleRow() const { return TVisibleRow(VisibleRowCount() - 1); }
  // The visible row that shows a record (folded away: the first row of its run), or none when it
  // has no row or the expression hides it.
  TVisibleRow VisibleRowOfRecord(TRecordIndex Record) const;
  // The visible row that shows a record, or else the nearest visible row before it: where the
  // user's place is once the rows changed under it. None when no visible row is at or before it.
  TVisibleRow VisibleRowAtOrBefore(TRecordIndex Record) const;
  // The records of the visible rows, in order, when every row is visible (they are the rows); null
  // when an expression hides some or repeats are folded. A pass over the visible rows reads them without a copy.
  const std::vector<int32_t>* AllVisibleRecords() const { return FAllVisible && !FFoldRepeats ? &FRows : nullptr; }
  // The rows the expression leaves visible, folded or not (what export and the summary read),
  // counted from 0 in row order.
  int MatchedRowCount() const { return FAllVisible ? int(FRows.size()) : int(FVisibleRows.size()); }
  TRowIndex MatchedRow(int iMatched) const {
    return TRowIndex(FAllVisible ? iMatched : FVisibleRows[size_t(iMatched)]);
  }
  // The same without a copy, for a pass over them: the rows' records in row order, and the
  // matched rows' numbers (null when the expression leaves every row).
  const std::vector<int32_t>& RowRecords() const { return FRows; }
  const std::vector<int32_t>* MatchedRows() const { return FAllVisible ? nullptr : &FVisibleRows; }

  // Fold Repeats: a run of visible rows with the same message shows as its first row, the others
  // hidden. A visible row then stands for the matched rows [FirstMatched, FirstMatched + Repeats).
  bool FoldRepeats() const { return FFoldRepeats; }
  void SetFoldRepeats(bool boolFold);
  int FirstMatched(TVisibleRow Visible) const {
    return FFoldRepeats ? FFoldStarts[size_t(Visible.Value())] : Visible.Value();
  }
  int Repeats(TVisibleRow Visible) const;

  // The pairs of events over the store's records, brought up to date with the store when asked.
  const TLogPairs& Pairs() const;
  // Counts the changes of the rows as a whole (a rebuild, a filter pass, a clear); rows appended
  // leave it as it is. What is worked out from the rows stays valid while it does.
  uint64_t RowsVersion() const { return FRowsVersion; }

  // The text of a cell of the record at a store index (column 0 the date, 1 the message), and its
  // image (-1 or the index into the window's images: a category c has image c + 2).
  QString LogViewGetText(TRecordIndex Record, int iColumn) const;
  int LogViewGetImageIndex(TRecordIndex Record, int iColumn) const;

  // Status panel 0, "Showing ROWS of RECORDS Messages", as of now.
  QString CountsText() const;
  // Status panel 1 as the last filter pass left it; empty before the first pass.
  const QString& FilterText() const { return FFilterText; }
  // Panel 1 counts the visible rows again, for rows added under a kept expression.
  void RecountFilterText();
  // How many records of a category the store holds.
  qsizetype CategoryCount(TTrelIDENotification iCategory) const { return FMessageList.CountOf(iCategory); }

  // The visible rows the views have been told of; rows past them are pending. A change of the
  // rows as a whole tells the views of every row, pending ones included; AnnounceRows tells them
  // of the pending rows now (the announce timer does a frame after the last announce).
  int ToldRows() const { return FToldRows; }
  bool HasPendingRows() const { return VisibleRowCount() > FToldRows; }
  void AnnounceRows();

  // The status refresh: due at most 250 ms after the first row still waiting for it (see
  // TLogRefreshSchedule); RefreshDueAt is 0 when none is pending.
  bool RefreshPending() const { return FRefresh.Pending(); }
  uint64_t RefreshDueAt() const { return FRefresh.DueAt(); }
  bool RefreshDue() const { return FRefresh.Due(); }
  // The refresh timer's tick: not yet due, it is armed again; due, the pending rows are told,
  // panel 1 counts again under a kept expression, and the listeners refresh (RowsRefreshed).
  void UpdateTimerEvent();
  // Marks the refresh as run without running it.
  void RefreshDone() { FRefresh.Refreshed(); }
  // The timers stopped, as the window goes.
  void StopTimers() { FRefresh.Stop(); }

  const TMsgNotificationList& MessageList() const { return FMessageList; }
  // For the log file loader, which appends records before the rows are built.
  TMsgNotificationList& MessageList() { return FMessageList; }

 private:
  // Brackets a change of the rows: the listener learns the new rows when it ends, also when the
  // change fails part-way.
  class TRowsChange {
   public:
    explicit TRowsChange(TLogRows& Rows);
    ~TRowsChange();
    TRowsChange(const TRowsChange&) = delete;
    TRowsChange& operator=(const TRowsChange&) = delete;

   private:
    TLogRows& FRowsOf;
  };
  void SetFilterText(const QString& strText);
  // Gives every record of a shown category and a shown kind a row, all visible; the last row or -1.
  TRowIndex BuildRows();
  // The rows built again for other hidden kinds, the expression applied to them again.
  void KindsChanged();
  void MarkRowsTold() { FToldRows = VisibleRowCount(); }
  // Tells every listener, in order.
  template <class F>
  void Tell(F&& Notice) {
    for (IListener* l : FListeners) Notice(*l);
  }
  // Whether a row added now for the record is visible under a kept expression.
  bool MatchesKeptFilter(TRecordIndex Record) const;

  std::vector<IListener*> FListeners;
  TMsgNotificationList FMessageList;
  TTrelIDENotifications FMessageFilter = TTrelIDENotifications::All();
  bool FCapture = true;
  QString FRegExFilter;
  bool FIsFiltering = false;
  std::unique_ptr<TRegExFilterEngine> FRegExEng;
  bool FKeepFilter = false;
  bool FFilterFailed = false;  // the last pass ended in the expression's error
  bool FPreviewing = false;
  // Makes the matches around Place the visible rows for now and tells the listeners, when they
  // are found, keeping the rows that were visible in OldVisible; whether it did. boolNoMore: the
  // pass leaves no more rows visible than there are.
  bool Preview(const TLogPreviewPlace& Place, bool boolNoMore, std::chrono::steady_clock::time_point Deadline,
               std::vector<int32_t>& OldVisible);
  TLogRefresh FRefresh;
  QString FFilterText;
  int FToldRows = 0;
  // Plain numbers inside, for the passes over them: each row's record, and the visible rows' rows.
  std::vector<int32_t> FRows;
  std::vector<int32_t> FVisibleRows;  // row numbers, when not every row is visible
  bool FAllVisible = true;
  uint64_t FRowsVersion = 0;
  TLogHiddenKinds FHiddenKinds;
  TLogBookmarks FBookmarks;
  std::unique_ptr<const TMsgNotificationList> FCleared;  // what the last Clear removed (texts shared)
  std::vector<TRecordIndex> FClearedMarks;               // and their bookmarks
  bool FFoldRepeats = false;
  std::vector<int32_t> FFoldStarts;  // the matched rows that begin a run, when folding
  bool FRepeated = false;            // a repeat joined the last run since the last announce
  mutable TLogPairs FPairs;
  // Folds the matched rows anew.
  void Refold();
};
