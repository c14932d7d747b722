/*
 * Adds up pair durations by the kind of the row that ends each pair, and turns the result into a
 * tab-separated table. SummarizeDurations collects totals in a vector indexed by kind number,
 * either taken whole from the pairs or built row by row, then drops the empty kinds and sorts the
 * rest. DurationsText prints those lines in the order it gets them.
 */
#include "TrelLogDurations.h"

#include <algorithm>
#include <cmath>

#include "TrelMsgNotificationList.h"

int64_t TLogDurationLine::Mean() const {
  // Halves round away from zero: a total of 7 over 2 pairs gives 3.5, so 4. No pairs gives 0
  // instead of a division by zero.
  return FTotals.FCount == 0 ? 0 : int64_t(std::llround(double(FTotals.FTotal) / double(FTotals.FCount)));
}

std::vector<TLogDurationLine> SummarizeDurations(const TMsgNotificationList& Store, const TLogPairs& Pairs,
                                                 const std::vector<int32_t>& Records,
                                                 const std::vector<int32_t>* Matched) {
  std::vector<TLogDurationTotals> byKind;
  if (!Matched && int64_t(Records.size()) == int64_t(Store.Count())) {
    // Every record a row: what the pairs added up as they were found.
    byKind = Pairs.EndTotals();
  } else {
    const size_t rows = Matched ? Matched->size() : Records.size();
    for (size_t m = 0; m < rows; ++m) {
      const TRecordIndex rec(Records[Matched ? size_t((*Matched)[m]) : m]);
      const std::optional<int64_t> ms = Pairs.DurationOf(Store, rec);
      if (!ms) continue;
      const uint32_t kind = Store.KindOf(rec);
      // Kind numbers index the vector, so growing it can leave gaps; their zero counts are
      // filtered out below.
      if (kind >= byKind.size()) byKind.resize(size_t(kind) + 1);
      byKind[kind].Add(*ms);
    }
  }
  std::vector<TLogDurationLine> lines;
  for (size_t k = 0; k < byKind.size(); ++k)
    if (byKind[k].FCount != 0) lines.push_back({Store.Kinds().Kind(TLogKindTable::TKindId(k)).toString(), byKind[k]});
  std::sort(lines.begin(), lines.end(), [](const TLogDurationLine& a, const TLogDurationLine& b) {
    if (a.FTotals.FTotal != b.FTotals.FTotal) return a.FTotals.FTotal > b.FTotals.FTotal;
    if (a.FTotals.FCount != b.FTotals.FCount) return a.FTotals.FCount > b.FTotals.FCount;
    // std::sort is not stable, so this last key keeps tied lines in a repeatable order.
    return a.FKind < b.FKind;
  });
  return lines;
}

QString DurationsText(const std::vector<TLogDurationLine>& Lines) {
  QString out = QString::fromLatin1("Kind\tPairs\tShortest\tMean\tLongest\tTotal\n");
  for (const TLogDurationLine& l : Lines)
    out += l.FKind + u'\t' + QString::number(l.FTotals.FCount) + u'\t' + DurationText(l.FTotals.FShortest) + u'\t' +
           DurationText(l.Mean()) + u'\t' + DurationText(l.FTotals.FLongest) + u'\t' + DurationText(l.FTotals.FTotal) +
           u'\n';
  return out;
}
