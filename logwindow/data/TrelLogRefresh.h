// When the list's status refresh (newest row selected, panel 0 rewritten) is due, the two timers
// that announce new rows and run the refresh, and whether the list follows the newest row.
// Widget-free: times are tick counts in milliseconds, never 0.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <functional>

// The rows a refresh selects and counts are on screen at most 250 ms after the first row still
// waiting for it: the refresh runs a frame before that, as the paint that shows its rows comes
// after it. After a quiet spell a row waits the whole 234 ms, so a burst of rows gives one refresh
// after the burst; while rows keep coming, refreshes follow one another 234 ms after the first
// row each waits for (about four a second), and a slower stream keeps a pace of 250 ms.
class TLogRefreshSchedule {
 public:
  static constexpr uint64_t iInterval = 250;
  // The time left for the paint after the refresh: a frame.
  static constexpr uint64_t iPaintAllowance = 16;
  // How long the first waiting row waits for its refresh.
  static constexpr uint64_t iWait = iInterval - iPaintAllowance;

  // A row was added (or the rows rebuilt): a refresh is due. Only the first row still waiting
  // counts, so a caller need not read the clock while one is pending.
  void RowsAdded(uint64_t iNow) {
    if (FFirstPending == 0) FFirstPending = iNow;
  }
  bool Pending() const { return FFirstPending != 0; }
  // When the refresh is due; 0 when none is.
  uint64_t DueAt() const;
  bool IsDue(uint64_t iNow) const { return Pending() && iNow >= DueAt(); }
  // The refresh has run: nothing waits any more.
  void Refreshed(uint64_t iNow) {
    FFirstPending = 0;
    FLastRefresh = iNow;
  }

 private:
  uint64_t FFirstPending = 0;  // the first row waiting for a refresh; 0 none
  uint64_t FLastRefresh = 0;   // the latest refresh; 0 none yet
};

// The rows' two timers, armed here alone, on the event loop of the thread that owns the rows:
// - the announce: rows appended are told to the views at most once a frame (16 ms), a frame after
//   the last announce or at the next turn of the event loop when that is past, so that a stream of
//   lines costs the list one update a frame however the lines come;
// - the status refresh, armed for the moment the schedule says it is due, to the millisecond: a
//   steady stream of rows must not keep pushing it back.
class TLogRefresh {
 public:
  static constexpr qint64 iFrameMs = 16;
  // The milliseconds of a monotonic clock (never 0: a last update of 0 means none is due). Tests
  // replace it.
  static uint64_t (*TickFunction)();
  static uint64_t TickCount();

  // Announce tells the views of the pending rows; Refresh runs the status refresh (both call back
  // into the rows that own this).
  TLogRefresh(std::function<void()> Announce, std::function<void()> Refresh);

  // Rows were added (one appended, or the rows rebuilt): a refresh is due. Only the first row
  // still waiting reads the clock.
  void RowsAdded() {
    if (!FSchedule.Pending()) FSchedule.RowsAdded(TickFunction());
  }
  // A row was appended: the announce and the refresh are armed unless they are (a row costs two
  // flag tests while they are).
  void RowAppended() {
    if (!FAnnounceArmed) ArmAnnounce();
    if (!FRefreshArmed) ArmRefresh();
  }
  // The views have been told of every row; boolAnnounced when that was an announce, which starts
  // the next frame.
  void RowsTold(bool boolAnnounced);
  // The refresh timer armed for when the refresh is due; nothing when none is pending.
  void ArmRefresh();
  // Both timers stopped (the window goes); a row appended later arms them again.
  void Stop();

  bool Pending() const { return FSchedule.Pending(); }
  uint64_t DueAt() const { return FSchedule.DueAt(); }
  bool Due() const { return FSchedule.IsDue(TickFunction()); }
  // The refresh has run: nothing waits any more.
  void Refreshed() { FSchedule.Refreshed(TickFunction()); }

 private:
  void ArmAnnounce();

  TLogRefreshSchedule FSchedule;
  QTimer FAnnounceTimer;  // single shot: a frame after the last announce
  QTimer FRefreshTimer;   // single shot: when the refresh is due
  // Whether each timer runs, kept beside it: cheaper to read for every row than asking the timer.
  bool FAnnounceArmed = false;
  bool FRefreshArmed = false;
  QElapsedTimer FSinceAnnounce;
};

// Whether the list follows the newest row: each refresh selects it and scrolls it into view.
// Following pauses when the user presses Pause Following, and by itself when the user scrolls
// away from the bottom or picks an older row; it resumes when the user returns to the last row
// (End, a click on it, scrolling to the bottom) or releases the button. Only the pause asked for
// with the button is kept with the settings.
class TLogFollow {
 public:
  bool Following() const { return !FPausedByUser && !FAway; }
  // The Pause Following button's pressed state.
  bool Paused() const { return !Following(); }
  // The setting: the pause the user asked for with the button.
  bool PausedByUser() const { return FPausedByUser; }

  // The button: pressed pauses; released resumes, wherever the user had gone.
  void SetPaused(bool boolPaused) {
    const bool was = Following();
    FPausedByUser = boolPaused;
    if (!boolPaused) FAway = false;
    Changed(was);
  }
  // The user moved the selection or scrolled the list: to the newest row (the last row, or the
  // bottom of the list) or away from it.
  void UserMoved(bool boolAtNewest) {
    const bool was = Following();
    if (boolAtNewest) FPausedByUser = false;
    FAway = !boolAtNewest;
    Changed(was);
  }
  // The rows are gone (cleared): there is nothing older to stay on.
  void RowsCleared() {
    const bool was = Following();
    FAway = false;
    Changed(was);
  }
  // A row was appended; while paused it is one more that the user has not been shown.
  void RowArrived() {
    if (Paused()) ++FNewRows;
  }
  // The rows appended since the list last paused; 0 while it follows.
  qint64 NewRows() const { return Paused() ? FNewRows : 0; }

 private:
  void Changed(bool boolWasFollowing) {
    if (boolWasFollowing != Following()) FNewRows = 0;
  }
  bool FPausedByUser = false;
  bool FAway = false;
  qint64 FNewRows = 0;
};
