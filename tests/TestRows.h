// Helpers for the tests of the rows, with or without a window.
#pragma once

#include <cstdint>

#include "TestHome.h"
#include "TrelLiveLog.h"
#include "TrelLogRefresh.h"
#include "TrelLogRows.h"

// A tick count that moves only when a test says so, in place of the monotonic clock that times the
// status refresh: the 250 ms pause is then a step of the test, not a wait.
class TFakeTick {
 public:
  TFakeTick() : FGuard(TLogRefresh::TickFunction, &TFakeTick::Tick) { GNow = 1000; }
  void Advance(uint64_t iMs) { GNow += iMs; }

 private:
  static uint64_t Tick() { return GNow; }
  static inline uint64_t GNow = 1000;
  TRestore<uint64_t (*)()> FGuard;
};
