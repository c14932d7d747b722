#include "TrelLogRefresh.h"

#include <algorithm>
#include <ctime>

uint64_t TLogRefreshSchedule::DueAt() const {
  if (FFirstPending == 0) return 0;
  // Counted from the first row waiting, whenever it came: a row that came just after a refresh
  // waits no longer than one after a quiet spell. Within a slower stream (the latest refresh was
  // less than an interval before this row) the refresh keeps the stream's pace when that is
  // sooner.
  const uint64_t bound = FFirstPending + iWait;
  if (FLastRefresh != 0 && FLastRefresh + iInterval >= FFirstPending) return std::min(FLastRefresh + iInterval, bound);
  return bound;
}

uint64_t (*TLogRefresh::TickFunction)() = TLogRefresh::TickCount;

uint64_t TLogRefresh::TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u + 1;
}

TLogRefresh::TLogRefresh(std::function<void()> Announce, std::function<void()> Refresh) {
  FAnnounceTimer.setSingleShot(true);
  FAnnounceTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FAnnounceTimer, &QTimer::timeout, &FAnnounceTimer, [this, Announce = std::move(Announce)] {
    FAnnounceArmed = false;
    Announce();
  });
  FRefreshTimer.setSingleShot(true);
  FRefreshTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FRefreshTimer, &QTimer::timeout, &FRefreshTimer, [this, Refresh = std::move(Refresh)] {
    FRefreshArmed = false;
    Refresh();
  });
}

void TLogRefresh::ArmAnnounce() {
  const qint64 since = FSinceAnnounce.isValid() ? FSinceAnnounce.elapsed() : iFrameMs;
  FAnnounceTimer.start(int(std::max<qint64>(0, iFrameMs - since)));
  FAnnounceArmed = true;
}

void TLogRefresh::RowsTold(bool boolAnnounced) {
  FAnnounceTimer.stop();
  FAnnounceArmed = false;
  if (boolAnnounced) FSinceAnnounce.start();
}

void TLogRefresh::ArmRefresh() {
  if (!FSchedule.Pending()) return;
  const uint64_t now = TickFunction(), due = FSchedule.DueAt();
  FRefreshTimer.start(due > now ? int(std::min<uint64_t>(due - now, TLogRefreshSchedule::iInterval)) : 0);
  FRefreshArmed = true;
}

void TLogRefresh::Stop() {
  FAnnounceTimer.stop();
  FRefreshTimer.stop();
  FAnnounceArmed = FRefreshArmed = false;
}
