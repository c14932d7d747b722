// The settings of the filter field, its history, the named filters and the views, in the group
// "LogView" of the window's settings (TrelLogSettings): each written only once it differs from a
// first start's, so that a window left as it came keeps the file as it was.
#pragma once

#include <QSettings>
#include <QStringList>
#include <vector>

#include "TrelLogNamedFilters.h"
#include "TrelLogViews.h"

struct TLogFilterSettings {
  bool FFilterField = false;                   // "FilterField"
  QStringList FFilterHistory;                  // "FilterHistory", newest first
  std::vector<TLogNamedFilter> FNamedFilters;  // "NamedFilters": Name, Expression, Mode (in|out), On
  std::vector<TLogNamedView> FViews;           // "Views": Name and what the view holds
  std::vector<TLogViewTie> FViewTies;          // "ViewProjects": Project, View
  bool operator==(const TLogFilterSettings& o) const = default;
};

// A named filter, a view or a tie that cannot be used is left out with a warning.
void ReadFilterSettings(QSettings& Settings, TLogFilterSettings& Values);
void WriteFilterSettings(QSettings& Settings, const TLogFilterSettings& Values);
