/*
 * Moves a time window held as two fractional millisecond bounds, and works out the labelled ticks
 * for such a span. Fitting sets both bounds and the span that limits later widening; a zoom or pan
 * ends the fitted state, and until the next fit new records can only slide the window. Ticks come
 * from trying an ascending list of steps against the caller's label widths.
 */
#include "TrelLogTimelineView.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "TrelIDENotificationTypes.h"
#include "TrelLogTexts.h"
#include "TrelLogTimeGrid.h"

// The bounds are fractional and the end is excluded: a view from 0.5 to 1000 holds the
// milliseconds 1 to 999.
int64_t TLogTimelineView::FirstMs() const { return int64_t(std::ceil(FFrom)); }
int64_t TLogTimelineView::LastMs() const { return int64_t(std::ceil(FTo)) - 1; }

void TLogTimelineView::Fit(int64_t iFirst, int64_t iLast) {
  // A margin of 3% on either side; records closer together than a second get a second's view.
  const double span = std::max(double(iLast - iFirst), 1000.0) * 1.06;
  // Records from 0 to 10000 give a span of 10600 around 5000, so the view runs from -300 to 10300.
  const double mid = (double(iFirst) + double(iLast)) / 2;
  FFrom = mid - span / 2;
  FTo = mid + span / 2;
  FFitSpan = span;
  FFitted = true;
}

void TLogTimelineView::RecordsChanged(int64_t iFirst, int64_t iLast, bool boolFollowing) {
  // While paused the view stays, fitted or not, unless it shows none of the records (the first
  // ones, or those after a clear).
  if (FFitted && (boolFollowing || double(iLast) < FFrom || double(iFirst) > FTo)) {
    Fit(iFirst, iLast);
    return;
  }
  // Kept in view with the margin a fit leaves after it.
  const double span = Span();
  // Both bounds move and the span stays: a view of 0 to 1000 with its newest record at 990, past
  // 970, becomes 20 to 1020.
  if (boolFollowing && double(iLast) > FTo - span * 0.03) {
    FTo = double(iLast) + span * 0.03;
    FFrom = FTo - span;
  }
}

void TLogTimelineView::Zoom(double dFactor, double dFraction) {
  if (!(dFactor > 0) || !std::isfinite(dFactor)) return;
  const double at = TimeAt(std::clamp(dFraction, 0.0, 1.0));
  // However short the fit, widening up to a minute stays possible, which also keeps the upper
  // limit above the lower one, as std::clamp requires.
  const double span = std::clamp(Span() / dFactor, dMinSpan, std::max(FFitSpan * dMaxWidening, 60000.0));
  // Span() must still be the old one here, so FTo is set after. Zooming 0 to 1000 by 2 at 0.25
  // gives 125 to 625, with 250 still a quarter of the way in.
  FFrom = at - (at - FFrom) * span / Span();
  FTo = FFrom + span;
  FFitted = false;
}

void TLogTimelineView::Pan(double dFraction) {
  if (!std::isfinite(dFraction) || dFraction == 0) return;
  const double by = dFraction * Span();
  FFrom += by;
  FTo += by;
  FFitted = false;
}

// ---------------------------------------------------------------------------------------------
// The axis
// ---------------------------------------------------------------------------------------------

const std::vector<double>& TimelineTickSteps() {
  static const std::vector<double> steps = [] {
    std::vector<double> s = {1,     2,     5,     10,     20,     50,     100,    200,     500,     1e3,
                             2e3,   5e3,   10e3,  15e3,   30e3,   60e3,   120e3,  300e3,   600e3,   900e3,
                             1.8e6, 3.6e6, 7.2e6, 10.8e6, 21.6e6, 43.2e6, 86.4e6, 172.8e6, 604.8e6, 1209.6e6};
    // Then weeks, doubling.
    for (double w = 2419.2e6; w < 1e14; w *= 2) s.push_back(w);
    return s;
  }();
  return steps;
}

namespace {
QString Two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

struct TLocalTime {
  QDate FDay;
  QTime FTime;
};
TLocalTime LocalTime(double dMs) {
  const TDayAndMSec d = SplitDays(TimelineDays(std::round(dMs)));
  return {QDate::fromJulianDay(d.FJulianDay), QTime::fromMSecsSinceStartOfDay(d.FMSec)};
}

}  // namespace

QString TimelineTickLabel(double dMs, double dStep) {
  const TLocalTime t = LocalTime(dMs);
  if (dStep >= 86400000.0) {
    const QLocale loc;
    return loc.dayName(t.FDay.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') + Two(t.FDay.day()) +
           TLogTexts::DateSeparator() + loc.monthName(t.FDay.month(), QLocale::ShortFormat);
  }
  const QString sep = TLogTexts::TimeSeparator();
  QString out = Two(t.FTime.hour()) + sep + Two(t.FTime.minute());
  if (dStep < 60000.0) out += sep + Two(t.FTime.second());
  if (dStep < 1000.0) out += QLatin1Char('.') + QString::number(t.FTime.msec()).rightJustified(3, QLatin1Char('0'));
  return out;
}

QString TimelineDayLabel(double dMs) {
  const TLocalTime t = LocalTime(dMs);
  // A day's step makes the tick label take its date form.
  return TimelineTickLabel(dMs, 86400000.0) + TLogTexts::DateSeparator() +
         QString::number(t.FDay.year()).rightJustified(4, QLatin1Char('0'));
}

std::vector<TLogTimelineTick> TimelineTicks(double dFrom, double dTo, double dMsPerPixel,
                                            const std::function<int(double dStep)>& LabelWidth) {
  std::vector<TLogTimelineTick> out;
  // Written as negations so that a NaN is turned away too.
  if (!(dTo > dFrom) || !(dMsPerPixel > 0)) return out;
  const std::vector<double>& steps = TimelineTickSteps();
  double step = steps.back();
  for (const double s : steps) {
    // At 10 ms a pixel and labels 60 pixels wide, 500 ms gives 50 pixels, short of the 72 needed;
    // 1 s gives 100 and is taken.
    if (s / dMsPerPixel >= LabelWidth(s) + iTickGap) {
      step = s;
      break;
    }
  }
  // More ticks than that would be none the reader could tell apart.
  if ((dTo - dFrom) / step > 10000) return out;
  // From 1250 at a step of 500 the first tick is 1500.
  for (double t = std::ceil(dFrom / step) * step; t <= dTo; t += step) out.push_back({t, TimelineTickLabel(t, step)});
  return out;
}
