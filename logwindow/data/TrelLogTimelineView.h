// What the timeline shows of the time: the span in view (milliseconds, as TimelineMs), fitted to
// every drawn record with a margin of its own until the user zooms or pans, kept on the newest
// record while the list follows; and the ticks of its axis, at readable steps (ms, s, min, h,
// days) with their labels.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class TLogTimelineView {
 public:
  // The narrowest span a zoom goes to, and how far beyond the fitted span it may widen.
  static constexpr double dMinSpan = 20.0;
  static constexpr double dMaxWidening = 4.0;

  double From() const { return FFrom; }
  double To() const { return FTo; }
  double Span() const { return FTo - FFrom; }
  // Whether the view is the fitted one (no zoom or pan since the last fit).
  bool Fitted() const { return FFitted; }
  // The records in view are those whose millisecond lies in [FirstMs, LastMs].
  int64_t FirstMs() const;
  int64_t LastMs() const;
  // The time at a fraction of the axis's width (0 its left end, 1 its right).
  double TimeAt(double dFraction) const { return FFrom + dFraction * Span(); }

  // Every record from iFirst to iLast ms in view, with a margin; a view of a second around them
  // when they are closer together than that.
  void Fit(int64_t iFirst, int64_t iLast);
  // The drawn records now span [iFirst, iLast]: while the list follows, a fitted view fits them
  // again, and one the user zoomed or panned moves on to keep the newest in view; while it does
  // not, the view stays where it is (a fitted one fits again when it shows none of them).
  void RecordsChanged(int64_t iFirst, int64_t iLast, bool boolFollowing);
  // dFactor 2 shows half the time, 0.5 twice, around the time at dFraction of the axis, which
  // stays where it is.
  void Zoom(double dFactor, double dFraction);
  // Moves the view by a fraction of its span (positive: later).
  void Pan(double dFraction);

 private:
  double FFrom = 0;
  double FTo = 1000;
  double FFitSpan = 1000;
  bool FFitted = true;
};

// The axis's ticks over [dFrom, dTo] ms: the smallest readable step whose ticks lie at least
// LabelWidth(step) pixels apart at dMsPerPixel, each tick at a whole multiple of it in local time
// (a day's and an hour's ticks at midnight and on the hour), with its label.
struct TLogTimelineTick {
  double FMs;
  QString FLabel;
};
// The steps, from a millisecond to weeks.
const std::vector<double>& TimelineTickSteps();
// A tick's label at a step: hh:nn:ss.zzz below a second, hh:nn:ss below a minute, hh:nn below a
// day, the day ("ddd dd/mmm") from a day on; names and separators as the date column's.
QString TimelineTickLabel(double dMs, double dStep);
// The day of a time as the date column writes it ("ddd dd/mmm/yyyy").
QString TimelineDayLabel(double dMs);
std::vector<TLogTimelineTick> TimelineTicks(double dFrom, double dTo, double dMsPerPixel,
                                            const std::function<int(double dStep)>& LabelWidth);
// The room between two labels, in pixels, beside their widths.
constexpr int iTickGap = 12;
