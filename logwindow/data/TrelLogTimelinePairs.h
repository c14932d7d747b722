// The pairs the timeline's Durations lane draws: each pair whose begin and end rows are both drawn,
// from its begin to its end, in the category of its begin row; a pair still open (a compile
// running) from its begin to the newest record drawn. They are kept by the class of their length
// (at most 2^c ms, no class below the grid's width), each class sorted by begin with running sums
// of its begins over the counts' grid: in a view, the pairs no longer than a pixel are counted a
// pixel at a time, and only the longer ones are laid out one by one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelLogIndex.h"
#include "TrelLogTimeGrid.h"

struct TLogTimelinePair {
  int64_t FBegin = 0;  // ms, as TimelineMs
  int64_t FEnd = 0;    // an open pair's: the newest record drawn
  TRecordIndex FBeginRecord;
  TRecordIndex FEndRecord;  // none while open
  TTrelIDENotification FCategory = kivWizard;
  bool Open() const { return !FEndRecord.Valid(); }
};

class TLogTimelinePairs {
 public:
  // The levels a lane stacks overlapping pairs in; beyond them, a "+N" mark.
  static constexpr int iLevels = 4;

  // No pairs, over Grid.
  void Reset(const TLogTimeGrid& Grid);
  // The closed pairs of a build, in any order.
  void Build(std::vector<TLogTimelinePair> Pairs);
  // A closed pair more (a row appended ended it).
  void Insert(const TLogTimelinePair& Pair);
  // The pairs still open, as of now.
  void SetOpen(std::vector<TLogTimelinePair> Open);
  // The grid's width doubled, or its origin moved earlier by n buckets.
  void Coarsen();
  void Prepend(int64_t n);

  int64_t Count() const { return FClosed + int64_t(FOpen.size()); }
  const std::vector<TLogTimelinePair>& OpenPairs() const { return FOpen; }
  // The pairs that overlap [iFrom, iTo] ms (both included): exact.
  int64_t CountIn(int64_t iFrom, int64_t iTo) const;

  // The lane as drawn over [dFrom, dTo) ms in iWidth pixel columns: each pair longer than a pixel
  // a bar from its begin's column to its end's (at least one), on the lowest level free there, in
  // begin order; the shorter ones a column's mark each, on the levels the bars leave free there;
  // the pairs that find no level counted in FMore at their begin's column.
  struct TBar {
    int FFrom = 0, FTo = 0;  // columns, both included (clipped to the view)
    int FLevel = 0;
    TLogTimelinePair FPair;
  };
  struct TLayout {
    std::vector<TBar> FBars;
    std::vector<std::pair<int, int64_t>> FMore;  // column, pairs; in column order
  };
  void Layout(double dFrom, double dTo, int iWidth, TLayout& Out) const;
  size_t MemoryUsage() const;

 private:
  // Pairs of class c are no longer than 2^c ms.
  int ClassOf(const TLogTimelinePair& Pair) const;
  struct TClass {
    std::vector<TLogTimelinePair> FPairs;  // by begin
    TLogBucketSums FBegins;
  };
  TLogTimeGrid FGrid;
  std::array<TClass, 64> FClasses;
  int64_t FClosed = 0;
  std::vector<TLogTimelinePair> FOpen;  // by begin
};
