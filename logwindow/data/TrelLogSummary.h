// The Notification Summary: for the visible rows, each kind of message with how many records it
// has and when it came first and last, the most frequent first.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class TMsgNotificationList;

struct TLogSummaryLine {
  QString FKind;
  int64_t FCount = 0;
  double FFirst = 0;  // the time of its first row and of its last, in row order
  double FLast = 0;
};

// Counts the rows by kind, sorted by count (highest first), then by kind. Row m's record (a
// store index) is Records[Matched[m]], for every m of Matched; without Matched every entry of
// Records is a row. One pass over the rows, split over iThreads threads (0: the cores this
// process may run on) for many rows; it reads each row's kind id, not its text, so Store must be
// a store records were added to, not a snapshot. When every record is a row, the store's counts by
// kind are read instead.
std::vector<TLogSummaryLine> SummarizeRows(const TMsgNotificationList& Store, const std::vector<int32_t>& Records,
                                           const std::vector<int32_t>* Matched, unsigned iThreads = 0);

// The summary as a table for the clipboard: a header line, then a line a kind, fields joined by
// tabs, every line ended by a line break; Times gives a time's text, as the dialog shows it.
QString SummaryText(const std::vector<TLogSummaryLine>& Lines, const std::function<QString(double)>& Times);
