// A screen of the list shown ahead of the end of a change (a filter pass's first screen), held on
// screen while the change ends: the widgets' updates are held meanwhile, and they are painted
// again at the end only when what they show then differs from what was shown.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

// What the list shows: each row in view with its record, its place, whether it is selected and
// current; the horizontal scroll offset and the column widths, which the header shows.
struct TLogScreen {
  struct TRow {
    int32_t FRecord = -1;
    int FY = 0;
    bool FSelected = false, FCurrent = false;
    bool operator==(const TRow&) const = default;
  };
  std::vector<TRow> FRows;
  int FLeft = 0;
  std::vector<int> FWidths;
  bool operator==(const TLogScreen&) const = default;
};

class TLogScreenHold {
 public:
  TLogScreenHold() = default;
  // Held widgets are let go.
  ~TLogScreenHold();
  TLogScreenHold(const TLogScreenHold&) = delete;
  TLogScreenHold& operator=(const TLogScreenHold&) = delete;

  // Shown is what the list shows now, to be kept on screen.
  void Keep(TLogScreen Shown);
  bool Kept() const { return FShown.has_value(); }
  // While a screen is kept: the updates and scrolls of Widgets held from here (again: nothing
  // more). The attribute itself, not setUpdatesEnabled, which repaints all of a widget when
  // updates come back on.
  void Hold(const std::vector<QWidget*>& Widgets);
  // The updates let go and the screen no longer kept; the widgets are painted again when Now is
  // not what was shown. Whether they were.
  bool Release(const TLogScreen& Now);

 private:
  void LetGo();
  std::optional<TLogScreen> FShown;
  std::vector<QWidget*> FHeld;
};
