// The window's settings as plain values, and their mapping to and from the settings store
// (organisation "Ombrevale", application "TrelIDENotifications"; groups "Setup",
// "Notifications" and "LogView").
#pragma once

#include <QSettings>
#include <QStringList>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelLogFilterSettings.h"
#include "TrelLogHighlights.h"

struct TLogSettings {
  bool FCapture = false;
  TTrelIDENotifications FMessageFilter = TTrelIDENotifications::All();
  int FRetention = 7;  // days, 0..100
  int FDateTimeWidth = 175;
  int FMessageWidth = 500;
  // The opt-ins of the list, off unless the user switched them on.
  bool FKeepFilter = false;      // "LogView" / "KeepFilterWhileCapturing"
  bool FPauseFollowing = false;  // "LogView" / "PauseFollowing"
  // What the user hid and how the date column reads: none hidden and the time of day unless set.
  QStringList FHiddenKinds;      // "LogView" / "HiddenKinds", a list of texts
  int FTimeDisplay = 0;          // "LogView" / "TimeDisplay": 0 time of day, 1 relative, 2 delta
  bool FDurationColumn = false;  // "LogView" / "DurationColumn"
  int FDurationWidth = 80;       // "LogView" / "DurationWidth"
  bool FFoldRepeats = false;     // "LogView" / "FoldRepeats"
  // "LogView" / "HighlightRules": an array of "Expression" and "Colour" (#RRGGBB), in order.
  std::vector<TLogHighlightRule> FHighlightRules;
  // The filter field, its history, the named filters and the views.
  TLogFilterSettings FFilters;
  bool operator==(const TLogSettings& o) const = default;
};

// The retention's range, as the window's up-down offers it.
constexpr int iMinRetention = 0;
constexpr int iMaxRetention = 100;

// Reads every setting: a missing one gives its default; one that is not a number gives its
// default, and one outside its range the nearest bound (the retention: its default), each with a
// warning. No column is made narrower than iMinColumnWidth (nor than 16 pixels, its image) or
// wider than 10000. A date column width that was never stored is iDateTimeWidth, the width its
// text needs in the font.
TLogSettings ReadLogSettings(QSettings& Settings, int iMinColumnWidth = 0, int iDateTimeWidth = 175);
// Writes every setting, Booleans and numbers as decimal text (1 or 0 for a Boolean).
void WriteLogSettings(QSettings& Settings, const TLogSettings& Values);

// The user's settings store, read and written as a whole: a store that cannot be read gives the
// defaults and one that cannot be written loses the values, each with a warning.
TLogSettings LoadLogSettings(int iMinColumnWidth, int iDateTimeWidth = 175);
void SaveLogSettings(const TLogSettings& Values);
