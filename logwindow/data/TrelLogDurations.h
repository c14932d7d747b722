// The Notification Summary's second table: for each kind of the rows that end pairs, how many
// pairs end there and their shortest, mean, longest and total durations.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "TrelLogPairs.h"

class TMsgNotificationList;

struct TLogDurationLine {
  QString FKind;
  TLogDurationTotals FTotals;  // milliseconds
  // The mean to the nearest millisecond.
  int64_t Mean() const;
};

// The pairs that end in the rows, added up by the kind of the row that ends them, the longest
// total first (where the time went), then the most pairs, then by kind. Rows are named as for SummarizeRows: row
// m's record is Records[Matched[m]], every entry of Records without Matched. When every record
// is a row, the totals the pairs keep are read instead of the rows. Pairs must be up to date with
// Store.
std::vector<TLogDurationLine> SummarizeDurations(const TMsgNotificationList& Store, const TLogPairs& Pairs,
                                                 const std::vector<int32_t>& Records,
                                                 const std::vector<int32_t>* Matched);

// The table as Copy gives it: a header line, then a line a kind, fields joined by tabs and each
// duration as it reads ("2.350 s"), every line ended by a line break.
QString DurationsText(const std::vector<TLogDurationLine>& Lines);
