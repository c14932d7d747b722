// When the list's status refresh (newest row selected, panel 0 rewritten) is due, and whether
// the list follows the newest row. Widget-free: times are the window's tick counts in
// milliseconds, never 0.
#pragma once

#include <cstdint>

// The refresh comes at most 250 ms after the first row still waiting for it. After a quiet
// spell a row waits the full 250 ms, so a burst of rows gives one refresh after the burst; while
// rows keep coming, refreshes follow one another 250 ms apart, four a second.
class TLogRefreshSchedule {
 public:
  static constexpr uint64_t iInterval = 250;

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
    FPausedByUser = boolPaused;
    if (!boolPaused) FAway = false;
  }
  // The user moved the selection or scrolled the list: to the newest row (the last row, or the
  // bottom of the list) or away from it.
  void UserMoved(bool boolAtNewest) {
    if (boolAtNewest) FPausedByUser = false;
    FAway = !boolAtNewest;
  }
  // The rows are gone (cleared): there is nothing older to stay on.
  void RowsCleared() { FAway = false; }

 private:
  bool FPausedByUser = false;
  bool FAway = false;
};
