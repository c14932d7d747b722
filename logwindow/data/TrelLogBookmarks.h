// The records the user marked (Ctrl+F2, "Toggle Bookmark"): state of a record, kept beside the
// store in memory only, so that a row hidden and shown again keeps its mark and the log file's
// format stays as it is. Cleared with the store; a restore of cleared records brings their marks
// back (Take and Restore).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TrelLogIndex.h"

class TLogVisibleRows;

class TLogBookmarks {
 public:
  bool IsEmpty() const { return FRecords.empty(); }
  size_t Count() const { return FRecords.size(); }
  bool Contains(TRecordIndex Record) const;
  // The marked records, in increasing order.
  const std::vector<TRecordIndex>& Records() const { return FRecords; }
  // Marks the records unless every one of them is marked already, in which case it unmarks them
  // all: a toggle of several rows never leaves them half marked.
  void Toggle(std::vector<TRecordIndex> Records);
  void Clear() { FRecords.clear(); }
  // Hands the marks over and clears them: a clear of the store that may be undone keeps them.
  std::vector<TRecordIndex> Take();
  // The marks of records put back in front of the store: the marks held now move up by iShift
  // (the records put back), and Earlier (marks Take gave, of records [0, iShift)) come first.
  void Restore(const std::vector<TRecordIndex>& Earlier, int32_t iShift);
  // The nearest visible row of Rows after From (before it, going back) whose record is marked,
  // wrapping at the ends; from no row the first (the last); no row when no visible row has one.
  TVisibleRow Next(const TLogVisibleRows& Rows, TVisibleRow From, bool boolForward) const;

 private:
  std::vector<TRecordIndex> FRecords;  // sorted, no duplicates
};
