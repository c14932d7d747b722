// The rows of a log over its store, without any widget or clock: the pipeline from records to
// visible rows (TLogVisibleRows) under the categories, the hidden kinds, the named filters, the
// expression and the fold, each kept by an object of its own; the features that read the pipeline (bookmarks,
// pairs); each change of the rows as one transaction that every listener is told of; and the
// visible rows the views have been told of. Any store will do: the live log (TLiveLog) adds
// capture and the clock that announces new rows and refreshes the status; a log read from a file
// has neither. The Qt models (TrelLogModels) and the window are views over it.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelLogBookmarks.h"
#include "TrelLogFilterPass.h"
#include "TrelLogIndex.h"
#include "TrelLogKinds.h"
#include "TrelLogNamedFilters.h"
#include "TrelLogPairs.h"
#include "TrelLogVisibleRows.h"
#include "TrelMsgNotificationList.h"

class TLogRefresh;
class TLogSessions;

class TLogRows {
 public:
  // Told of each change, so that the views stay in step with the rows. Every view listens for
  // itself and only reads the rows while it is told: the rows finish each change on their own.
  class IListener {
   public:
    // Around a change of the rows as a whole (a rebuild, a filter pass, a clear, the fold); when
    // it ends, every visible row has been told. What changed is Change().
    virtual void BeginRowsChange() {}
    virtual void EndRowsChange() {}
    // Within a filter pass's change, while the pass still runs: the visible rows are for now the
    // matches around the place the key press gave (its first screen), every one told; a view may
    // show them. EndRowsChange comes with the whole result.
    virtual void RowsPreviewed() {}
    // A row was appended; the views learn of it with the next announce.
    virtual void RowAppended() {}
    // Around the announce of the visible rows iFirst..iLast, appended since the last ones told.
    virtual void BeginRowsTold(TVisibleRow /*First*/, TVisibleRow /*Last*/) {}
    virtual void EndRowsTold() {}
    // Around the announce of the rows First..Last (visible or not) appended since the last told:
    // a view of every row learns of them here.
    virtual void BeginRowsAdded(TRowIndex /*First*/, TRowIndex /*Last*/) {}
    virtual void EndRowsAdded() {}
    // A repeat was folded into a visible row (Fold Repeats): the count it shows grew.
    virtual void RowRepeated(TVisibleRow /*Visible*/) {}
    // Status panel 1's text (Expression().StatusText()) changed.
    virtual void FilterTextChanged() {}
    // The status refresh ran, at most 250 ms after the first row waiting for it: the newest row
    // is to be shown while the list follows, panel 0 to count the rows (CountsText).
    virtual void RowsRefreshed() {}

   protected:
    ~IListener() = default;
  };

  // The change of the rows being told (from BeginRowsChange to EndRowsChange).
  struct TChange {
    // The rows themselves changed (a rebuild, a clear), not only which of them are visible (a
    // filter pass, the fold).
    bool FRowsRebuilt = true;
    // A filter pass that showed its first screen and ended as it showed it: where that screen's
    // rows lie among the visible rows now (the first, and how many). The views keep those rows
    // and are told of the rows before and after them; without it, of all of them anew.
    std::optional<std::pair<TVisibleRow, int>> FFirstScreen;
    // The rows are another log's (ExchangeLog): nothing of the place in the rows before applies.
    bool FOtherLog = false;
  };

  // Rows over Store, which outlives them; Pace, when given, is the clock that announces the rows
  // appended and refreshes the status (it is told of every row and change); Sessions, when given,
  // the log's sessions (which outlive them too): pairs never join two, and one may be picked.
  explicit TLogRows(TMsgNotificationList& Store, TLogRefresh* Pace = nullptr, const TLogSessions* Sessions = nullptr);
  ~TLogRows();
  TLogRows(const TLogRows&) = delete;
  TLogRows& operator=(const TLogRows&) = delete;
  // Listeners are told in the order they were added; each removes itself before it goes.
  void AddListener(IListener* Listener);
  void RemoveListener(IListener* Listener);

  const TMsgNotificationList& MessageList() const { return *FStore; }
  // For a loader, which appends records before the rows are built.
  TMsgNotificationList& MessageList() { return *FStore; }
  // The stages, from records to visible rows.
  const TLogVisibleRows& Visible() const { return FVisible; }

  // The categories whose records have a row.
  TTrelIDENotifications MessageFilter() const { return FMessageFilter; }
  // Sets the category set without touching the rows (settings, before the rows are built).
  void SetMessageFilter(TTrelIDENotifications Filter) { FMessageFilter = Filter; }
  void ToggleCategory(TTrelIDENotification iCategory);
  // Clears the expression, then gives every record of a shown category a row, in store order, all
  // visible. Returns the last row, or none.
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

  // The named filters of this log, with their switches: with the expression they decide the
  // matched rows. Setting them works out their rows anew and applies the expression to those; the
  // expression stays as it is.
  const TLogNamedFilters& NamedFilters() const { return FNamed; }
  void SetNamedFilters(const TLogNamedFilters& Filters);

  // The expression filter: FilterMessages applies it to the rows and writes status panel 1.
  const TLogExpression& Expression() const { return FExpression; }
  void SetRegExFilter(const QString& strRegEx) { FExpression.SetText(strRegEx); }
  // With a place, a pass that matches many rows first shows the matches around it and tells the
  // listeners of them (RowsPreviewed) while it matches the rest; the result is the same.
  void FilterMessages(const TLogPreviewPlace* Place = nullptr);
  // A character typed into the list: Backspace, Escape and U+0020..U+20AC edit the expression and
  // re-run the pass (with the list's place, see FilterMessages); a character taken is set to NUL,
  // any other is left alone.
  void KeyPress(QChar& Key, const TLogPreviewPlace* Place = nullptr);
  // Panel 1 counts the visible rows again, for rows added under a kept expression.
  void RecountFilterText();

  // Fold Repeats: a run of matched rows with the same message shows as its first row.
  void SetFoldRepeats(bool boolFold);

  // The log's sessions (none: one session), and the one shown: a session picked leaves the records
  // stamped outside its span without a row, as a hidden category does (also those still to come);
  // the expression stays and applies to the rows built again. Every time: all of them.
  const TLogSessions* Sessions() const { return FSessions; }
  void ShowSession(const TLogTimeSpan& Span);
  const TLogTimeSpan& SessionShown() const { return FSessionSpan; }

  // The window shows one log at a time in one rows object, the one its views listen to: this
  // object and Other exchange their logs (the store, the stages and what decides them, the
  // bookmarks, pairs and sessions, the clock), each keeping its listeners; this one's are told of
  // the change as a whole (Change().FOtherLog), and of the status of the log they now show.
  void ExchangeLog(TLogRows& Other);

  // The records the user marked; cleared with the store.
  const TLogBookmarks& Bookmarks() const { return FBookmarks; }
  TLogBookmarks& Bookmarks() { return FBookmarks; }
  // The pairs of events over the store's records, brought up to date with the store when asked;
  // the window sets the user's pair rules on them.
  const TLogPairs& Pairs() const;
  TLogPairs& Pairs();

  // Empties the store, the rows and the bookmarks; the categories, kinds and expression stay.
  void Clear();
  // The store's records were replaced (put back after a Clear): the rows built again under the
  // categories and kinds, and the expression applied to them again.
  void RecordsReplaced();
  // Appends a row for a record the store just took; it is visible unless an expression filters
  // and the message does not match it. The views are told of it at the next announce. A record
  // outside the session shown gets none.
  TRowIndex AddViewItem(TRecordIndex Record);

  // The visible rows the views have been told of; rows past them are pending. A change of the
  // rows as a whole tells the views of every row, pending ones included; AnnounceRows tells them
  // of the pending rows now (the live log's clock does a frame after the last announce).
  int ToldRows() const { return FToldRows; }
  bool HasPendingRows() const { return FVisible.VisibleCount() > FToldRows; }
  void AnnounceRows();
  // The status refresh: the pending rows told, panel 1 counted again when boolRecount (a kept
  // expression), then the listeners refresh (RowsRefreshed).
  void Refresh(bool boolRecount);

  // Counts the changes of the rows as a whole; rows appended leave it as it is. What is worked
  // out from the rows stays valid while it does.
  uint64_t RowsVersion() const { return FRowsVersion; }
  const TChange& Change() const { return FChange; }
  // Status panel 0, "Showing ROWS of RECORDS Messages", as of now.
  QString CountsText() const;

 private:
  // Brackets a change of the rows: the listeners learn the new rows when it ends, also when the
  // change fails part-way.
  class TRowsChange {
   public:
    TRowsChange(TLogRows& Rows, bool boolRowsRebuilt, bool boolOtherLog = false);
    ~TRowsChange();
    TRowsChange(const TRowsChange&) = delete;
    TRowsChange& operator=(const TRowsChange&) = delete;

   private:
    TLogRows& FRowsOf;
  };
  void FilterTextChanged();
  // Gives every record of a shown category and a shown kind a row, all visible; the last row or none.
  TRowIndex BuildRows();
  void MarkRowsTold() { FToldRows = FVisible.VisibleCount(); }
  // Tells every listener, in order.
  template <class F>
  void Tell(F&& Notice) {
    for (IListener* l : FListeners) Notice(*l);
  }

  // Pointers, not references: the log moves from one rows object to another (ExchangeLog).
  TMsgNotificationList* FStore;
  TLogRefresh* FPace;
  const TLogSessions* FSessions;
  TLogTimeSpan FSessionSpan;
  std::vector<IListener*> FListeners;
  TLogVisibleRows FVisible;
  TTrelIDENotifications FMessageFilter = TTrelIDENotifications::All();
  TLogHiddenKinds FHiddenKinds;
  TLogNamedFilters FNamed;
  TLogExpression FExpression;
  TLogBookmarks FBookmarks;
  mutable TLogPairs FPairs;
  int FToldRows = 0;
  int FRowsTold = 0;       // the rows (visible or not) told to the views of every row
  bool FRepeated = false;  // a repeat joined the last run since the last announce
  uint64_t FRowsVersion = 0;
  TChange FChange;
};
