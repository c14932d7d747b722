// The settings store's values read and written by the window's rules (TrelLogSettings.cpp), for
// every part of the settings: a value that is missing gives its default, one that is not a number
// or lies outside its range gives its default or the nearest bound, each with a warning.
#pragma once

#include <QSettings>
#include <QString>
#include <optional>
#include <vector>

#include "TrelLogHighlights.h"
#include "TrelLogPairRules.h"

// A stored whole number; empty when missing, and a warning when not a number (strDefault names
// what is used instead).
std::optional<qlonglong> ReadNumber(QSettings& s, const QString& strKey, const QString& strDefault);
// Any number but 0 is true.
bool ReadBool(QSettings& s, const QString& strKey, bool boolDefault);
// A stored number outside iMin..iMax is taken as the nearest end, or as the default when
// boolDefaultOutside.
int ReadRange(QSettings& s, const QString& strKey, int iDefault, int iMin, int iMax, bool boolDefaultOutside = false);
// Highlight rules kept as the array strArray of the current group, each "Expression" and "Colour"
// (#RRGGBB); a rule that cannot be used is left out with a warning.
std::vector<TLogHighlightRule> ReadHighlightRules(QSettings& s, const QString& strArray);
void WriteHighlightRules(QSettings& s, const QString& strArray, const std::vector<TLogHighlightRule>& Rules);
// Pair rules kept as the array strArray of the current group, each "Begin", "End" and "Argument"
// (absent for none); a rule whose expressions do not compile is left out with a warning.
std::vector<TLogUserPairRule> ReadPairRules(QSettings& s, const QString& strArray);
void WritePairRules(QSettings& s, const QString& strArray, const std::vector<TLogUserPairRule>& Rules);
