// The time range the user kept ("Show Only This Time Range", or `time-range` by rows): the records
// whose time lies in it, both ends included, have rows; the others have none, as a hidden
// category's, and come back when every time is shown again. It decides the rows of one log (each
// tab its own) and is not kept with the settings.
#pragma once

#include <algorithm>

class TLogTimeRange {
 public:
  // Every time.
  TLogTimeRange() = default;
  // From one time to another (days since 30 Dec 1899), in either order.
  TLogTimeRange(double dtFrom, double dtTo) : FAll(false), FFrom(std::min(dtFrom, dtTo)), FTo(std::max(dtFrom, dtTo)) {}

  bool IsAll() const { return FAll; }
  double From() const { return FFrom; }
  double To() const { return FTo; }
  bool Contains(double dtDateTime) const { return FAll || (dtDateTime >= FFrom && dtDateTime <= FTo); }
  friend bool operator==(const TLogTimeRange&, const TLogTimeRange&) = default;

 private:
  bool FAll = true;
  double FFrom = 0;
  double FTo = 0;
};
