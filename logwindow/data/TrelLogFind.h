// Find: plain text over the messages of the visible rows, apart from the expression filter (which
// decides what is visible). Case is ignored as the filter ignores it, unless Match Case is on.
// The matching rows are found in one pass over the store, as the filter's are, and kept until the
// rows change: Next and Previous then cost a binary search, and rows appended since are matched on
// their own.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "TrelLogIndex.h"

class TLogRows;
struct TRegExFilterEngine;

class TLogFind {
 public:
  TLogFind();
  ~TLogFind();
  TLogFind(const TLogFind&) = delete;
  TLogFind& operator=(const TLogFind&) = delete;

  const QString& Text() const { return FText; }
  void SetText(const QString& strText);
  bool MatchCase() const { return FMatchCase; }
  void SetMatchCase(bool boolMatchCase);
  // Whether a message holds the text (never, for the empty text).
  bool Holds(QStringView strMessage) const;
  // Where the text occurs in a message, left to right, not overlapping: (start, length); with
  // iStartsBefore only those that start before it.
  std::vector<std::pair<qsizetype, qsizetype>> Occurrences(QStringView strMessage, qsizetype iStartsBefore = -1) const;

  // The visible rows whose message holds the text, in increasing order, as the rows are now.
  std::vector<TVisibleRow> Matches(const TLogRows& Rows);
  // The nearest visible row holding the text from From on, forward or back, From itself only
  // when boolIncludeFrom; past the last row it wraps to the first, and back again. From no row
  // the search starts before the first row (forward) or after the last (back). No row: no match.
  TVisibleRow Find(const TLogRows& Rows, TVisibleRow From, bool boolForward, bool boolIncludeFrom);
  // "N of M" when visible row Current holds the N-th of M matches, "No matches" when there is
  // none, and "M matches" when Current holds none of them.
  QString Status(const TLogRows& Rows, TVisibleRow Current);

  // How many rows around the selection Find looks at before it counts every match.
  static constexpr int iNearbyRows = 4096;

 private:
  void Compile();
  // Whether the matches are known for the rows as they are now.
  bool Known(const TLogRows& Rows) const;
  // The first match (last, going back) among the iNearbyRows visible rows from From on (before
  // it), no row when none of them holds the text: what Find looks at before counting every match.
  TVisibleRow NearbyMatch(const TLogRows& Rows, TVisibleRow From, bool boolForward, bool boolIncludeFrom);
  // The matches as visible row numbers, brought up to date with the rows.
  const std::vector<int32_t>& MatchedRows(const TLogRows& Rows);
  std::unique_ptr<TRegExFilterEngine> FEngine;  // null for the empty text
  QString FText;
  bool FMatchCase = false;
  // The matches as of a state of the rows: the change count of the rows, the store's generation,
  // and how many visible rows have been matched (rows appended since are matched on their own).
  std::vector<int32_t> FMatches;  // visible rows, as the pass gives them
  bool FValid = false;
  uint64_t FRowsVersion = 0;
  uint64_t FStoreGeneration = 0;
  int FVisibleDone = 0;
};
