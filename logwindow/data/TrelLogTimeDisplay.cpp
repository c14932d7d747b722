#include "TrelLogTimeDisplay.h"

#include <algorithm>
#include <cmath>

#include "TrelLogRows.h"
#include "TrelLogTexts.h"

QString TLogTimeTexts::Offset(int64_t iMSecs) {
  const bool negative = iMSecs < 0;
  // As unsigned: the most negative difference has no positive twin.
  const uint64_t ms = negative ? 0 - uint64_t(iMSecs) : uint64_t(iMSecs);
  auto two = [](uint64_t v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
  return QLatin1Char(negative ? '-' : '+') + two(ms / 3600000) + QLatin1Char(':') + two(ms / 60000 % 60) +
         QLatin1Char(':') + two(ms / 1000 % 60) + QLatin1Char('.') +
         QString::number(ms % 1000).rightJustified(3, QLatin1Char('0'));
}

int64_t TLogTimeTexts::TimelineMSecs(double dtDays) {
  constexpr int64_t iDay = 86400000;
  if (!std::isfinite(dtDays)) return 0;
  // The day and the time of day as the date text has them: before 30 Dec 1899 the fraction still
  // counts forward from the start of its day.
  const double whole = dtDays >= 0 ? std::floor(dtDays) : std::ceil(dtDays);
  int64_t day = int64_t(std::clamp(whole, -1e8, 1e8));
  int64_t ms = std::llround(std::fabs(dtDays - whole) * double(iDay));
  if (ms >= iDay) {
    ms -= iDay;
    day += dtDays >= 0 ? 1 : -1;
  }
  return day * iDay + ms;
}

QString TLogTimeDisplay::Text(const TLogRows& Rows, TVisibleRow Visible) const {
  const TLogVisibleRows& rows = Rows.Visible();
  const TMsgNotificationList& store = Rows.MessageList();
  const TRecordIndex rec = rows.RecordOf(Visible);
  if (FMode == TLogTimeMode::TimeOfDay) return TLogTexts::LogViewGetText(store, rec, 0);
  TRecordIndex from;
  if (FMode == TLogTimeMode::DeltaFromPrevious) from = Visible.Value() > 0 ? rows.RecordOf(Visible.Previous()) : rec;
  else from = FAnchor.Valid() && FAnchor.Value() < store.Count() ? FAnchor : rows.RecordOf(TVisibleRow(0));
  return TLogTimeTexts::Offset(TLogTimeTexts::TimelineMSecs(store.DateTime(rec)) -
                               TLogTimeTexts::TimelineMSecs(store.DateTime(from)));
}
