// The timeline's counts: how many of a log's drawn records (its matched rows: those the
// categories, kinds, time range and expression leave; the records Fold Repeats folds count too)
// fall in each time bucket, a lane a category, as running sums over one grid of buckets; and the
// pairs among them (TLogTimelinePairs). They are made anew after each change of the rows as a whole
// (a filter pass, a rebuild, a clear) and kept up as rows are appended, so that a paint or a zoom
// reads a number a pixel and a lane, never every record. Only a shown timeline keeps them: they
// are brought up to date when asked (Update), and freed when it hides (Reset).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelLogIndex.h"
#include "TrelLogTimeGrid.h"
#include "TrelLogTimelinePairs.h"

class TLogRows;

class TLogTimelineCounts {
 public:
  using TLaneCounts = std::array<int64_t, iNotificationCount>;

  // Brings the counts up to date with Rows (built anew after a change of the rows as a whole, or
  // for other rows; the rows appended since taken in). Everything else reads them as of the last
  // Update. While a filter pass shows its first screen they stay as they were.
  void Update(const TLogRows& Rows);
  // Frees them; the next Update builds them anew.
  void Reset();

  // The records counted, and the first and last of their times (ms).
  int64_t Records() const { return FRecords; }
  bool IsEmpty() const { return FRecords == 0; }
  int64_t FirstMs() const { return FFirstMs; }
  int64_t LastMs() const { return FLastMs; }
  const TLogTimeGrid& Grid() const { return FGrid; }
  // The records of each category whose time lies in [iFrom, iTo] ms, both included: exact.
  TLaneCounts CountsIn(int64_t iFrom, int64_t iTo) const;

  // The columns of a view: for each category, how many of its records fall in each of iWidth
  // pixel columns over [dFrom, dTo) ms (empty: none in the view). From the buckets while one is no
  // wider than a column; from the records in the view, one by one, in a view finer than that.
  struct TColumns {
    std::array<std::vector<uint32_t>, iNotificationCount> FLanes;
    uint32_t FMost = 0;  // the most records in one column of any lane
    bool FFromRecords = false;
  };
  void Columns(double dFrom, double dTo, int iWidth, TColumns& Out) const;

  // The records in time order, positions 0 to Records() - 1 (the rows' order, unless times go
  // back somewhere in it).
  int64_t TimeAt(int64_t iPos) const;
  TMatchedRow MatchedAt(int64_t iPos) const;
  TRecordIndex RecordAt(int64_t iPos) const;
  // The first position whose time is at or after iMs.
  int64_t FirstFrom(int64_t iMs) const;
  // The matched row nearest in time to dMs (the earlier of two as near); none when empty.
  TMatchedRow Nearest(double dMs) const;

  const TLogTimelinePairs& Pairs() const { return FPairs; }
  size_t MemoryUsage() const;

 private:
  struct TItem {
    int64_t FMs;
    int32_t FMatched;
    uint8_t FCategory;
  };
  void Rebuild(const TLogRows& Rows);
  // The rows appended since the last Update; false when they cannot be taken in (the counts are
  // then built anew).
  bool TakeAppended(const TLogRows& Rows);
  // The grid over [iFirst, iLast] for about iRecords records: as fine as the buckets allowed.
  static TLogTimeGrid GridFor(int64_t iFirst, int64_t iLast, int64_t iRecords, int64_t& iMaxBuckets);
  static int64_t MaxBucketsFor(int64_t iRecords);
  // Widens the grid until iMs has a bucket among the buckets allowed.
  void Reach(int64_t iMs);
  int64_t TimeOfMatched(int32_t iMatched) const;
  TRecordIndex RecordOfMatched(int32_t iMatched) const;
  // The pairs: ended by a record just counted, and those still open.
  void TakePair(TRecordIndex Record, int64_t iMs);
  void RefreshOpenPairs();
  bool Marked(TRecordIndex Record) const {
    const auto r = size_t(Record.Value());
    return Record.Valid() && r / 64 < FMarks.size() && (FMarks[r / 64] >> (r % 64)) & 1u;
  }
  void Mark(TRecordIndex Record);

  const TLogRows* FRowsOf = nullptr;
  uint64_t FRowsVersion = 0;
  uint64_t FStoreGeneration = 0;
  int FRowsTaken = 0;  // rows (matched or not) taken in
  int64_t FStoreTaken = 0;
  int64_t FRecords = 0;
  int64_t FFirstMs = 0, FLastMs = 0;
  TLogTimeGrid FGrid;
  int64_t FMaxBuckets = 0;
  int64_t FBuiltFor = 0;  // the records the grid was made for
  std::array<TLogBucketSums, iNotificationCount> FLanes;
  // Matched rows by time, where their times are not in the rows' order; empty while they are.
  std::vector<int32_t> FOrder;
  // The records counted, a bit each: a pair is drawn when both its rows are.
  std::vector<uint64_t> FMarks;
  TLogTimelinePairs FPairs;
};
