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

// Counts the records Record(0) .. Record(iRows - 1) (store indexes, in row order) by kind, sorted
// by count (highest first), then by kind. One pass over the rows, split over iThreads threads (0:
// the cores this process may run on) for many rows.
std::vector<TLogSummaryLine> SummarizeRows(const TMsgNotificationList& Store, int64_t iRows,
                                           const std::function<int32_t(int64_t)>& Record, unsigned iThreads = 0);

// The summary as a table for the clipboard: a header line, then a line a kind, fields joined by
// tabs, every line ended by a line break; Times gives a time's text, as the dialog shows it.
QString SummaryText(const std::vector<TLogSummaryLine>& Lines, const std::function<QString(double)>& Times);
