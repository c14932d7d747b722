// What the date column shows: the time of day (the default), the time from the selected row, or
// the time from the row above among the visible ones. Copy takes the text as shown; export keeps
// the record's own time.
#pragma once

#include <QString>
#include <cstdint>

#include "TrelLogIndex.h"

class TLogRows;

enum class TLogTimeMode : int { TimeOfDay = 0, RelativeToSelected = 1, DeltaFromPrevious = 2 };
constexpr int iTimeModeCount = 3;

namespace TLogTimeTexts {
// "+HH:MM:SS.mmm" or "-HH:MM:SS.mmm"; the hours take more digits when they need them.
QString Offset(int64_t iMSecs);
// A time stamp as milliseconds on one line, as the date column splits it into day and time: the
// difference of two is the difference of the times shown.
int64_t TimelineMSecs(double dtDays);
}  // namespace TLogTimeTexts

class TLogTimeDisplay {
 public:
  TLogTimeMode Mode() const { return FMode; }
  void SetMode(TLogTimeMode eMode) { FMode = eMode; }
  // The record relative times count from: the selected row's (the current one of several), or
  // none with none selected, when they count from the first visible row.
  TRecordIndex Anchor() const { return FAnchor; }
  void SetAnchor(TRecordIndex Record) { FAnchor = Record; }
  // The date column's text of a visible row.
  QString Text(const TLogRows& Rows, TVisibleRow Visible) const;

 private:
  TLogTimeMode FMode = TLogTimeMode::TimeOfDay;
  TRecordIndex FAnchor;
};
