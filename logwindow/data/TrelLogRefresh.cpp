#include "TrelLogRefresh.h"

uint64_t TLogRefreshSchedule::DueAt() const {
  if (FFirstPending == 0) return 0;
  // Within a stream (the latest refresh was less than an interval before this row) the next
  // refresh keeps the stream's pace; after a quiet spell the row waits a whole interval.
  if (FLastRefresh != 0 && FLastRefresh + iInterval >= FFirstPending) return FLastRefresh + iInterval;
  return FFirstPending + iInterval;
}
