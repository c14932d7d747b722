// The Notification Summary grouped across instances: the kinds of one interface and method, one
// per file or project they name ("IOTAModuleNotifier(Unit1.pas).Modified", "...(Unit2.pas)..."),
// counted as one group ("IOTAModuleNotifier.Modified") that lists them.
#pragma once

#include <vector>

#include "TrelLogSummary.h"

struct TLogSummaryGroup {
  TLogSummaryLine FTotal;                   // the group's kind without an instance, its records, first and last
  std::vector<TLogSummaryLine> FInstances;  // its kinds in the summary's order; empty for a kind with no instance
};

// The groups of a summary's lines, sorted as the summary is (by count, highest first, then by
// kind). A kind without an instance, or not of a notifier's form, is a group of its own that lists
// nothing; a group with an instance lists its kinds even when it has one.
std::vector<TLogSummaryGroup> GroupSummary(const std::vector<TLogSummaryLine>& Lines);
