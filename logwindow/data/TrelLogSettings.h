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
#include "TrelLogPairRules.h"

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
  // The details pane and the category column, hidden unless the user shows them.
  bool FDetails = false;              // "LogView" / "Details"
  int FDetailsHeight = 170;           // "LogView" / "DetailsHeight", the pane's height in pixels
  bool FCompareWithPrevious = false;  // "LogView" / "CompareWithPrevious"
  bool FCategoryColumn = false;       // "LogView" / "CategoryColumn"
  int FCategoryWidth = 0;             // "LogView" / "CategoryWidth"; 0: as wide as the widest name
  // "LogView" / "PairRules": an array of "Begin", "End" and "Argument" (absent for none), in order.
  std::vector<TLogUserPairRule> FPairRules;
  // Other logs and sessions: the files opened last (newest first) and the rules between sessions.
  QStringList FRecentLogFiles;  // "LogView" / "RecentLogFiles", at most ten
  bool FSessionRules = false;   // "LogView" / "SessionRules"
  // The arguments the Comparison window leaves out ("Ignore Arguments...").
  QStringList FCompareIgnore;  // "LogView" / "CompareIgnore"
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

// What a load found at the settings file: whether it may be written over at the end, and what the
// user must hear of it and of its folder (each said on standard error too).
struct TLogSettingsFile {
  bool FWritable = true;
  QStringList FNotices;
};

// The user's settings store, read and written as a whole: a store that cannot be read gives the
// defaults and one that cannot be written loses the values, each with a warning. Only a file that
// reads as settings is written over: anything else at its path (a binary file, text of another
// format, a FIFO) is left as it is, the defaults are used and the session's settings are not
// written (File says so). In a folder others may write to, or of another user, the file is
// written 0600; a mode is kept only from a file of the user's own.
TLogSettings LoadLogSettings(int iMinColumnWidth, int iDateTimeWidth = 175, TLogSettingsFile* File = nullptr);
void SaveLogSettings(const TLogSettings& Values, const TLogSettingsFile* File = nullptr);
