// Which lines a save of the log writes, and in which order, decided apart from any file: the
// keeper reads the log and the side files and hands their lines here with what it remembers of
// its last save; it writes what comes back, under its lock. Nothing here reads or writes a file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <vector>

#include "TrelLogFileWriter.h"

class TMsgNotificationList;

// What a save knows: the store, the files as they stand, and what the last save left.
struct TLogMergeInput {
  // Every record of it goes out, in store order; the lines below go between them.
  const TMsgNotificationList* FStore = nullptr;
  // The log: read as it stands now (Read), as this instance last read or wrote it (Unchanged:
  // not read again), or not there (Missing).
  enum class TLog { Unchanged, Read, Missing };
  TLog FLogState = TLog::Unchanged;
  std::vector<QByteArrayView> FLog;  // its lines that are not empty, when Read
  // The side files to take in (other instances', and this one's own): their lines that are not
  // empty, each file in its order.
  std::vector<std::vector<QByteArrayView>> FSides;
  // The lines this instance last read or wrote (their LogLineHash, a multiset; sorted, but for a
  // log Unchanged with no side file, where it is not read).
  const std::vector<uint64_t>* FKnown = nullptr;
  // Whether FKnown is sorted; else it is in the order of the lines as last read or written, and a
  // log whose first lines are those takes them in step, only the rest compared as a multiset.
  // Sorted it must be for FKeepCleared.
  bool FKnownSorted = true;
  // The lines it keeps that are not records of its store, each before the record it names.
  std::vector<TLogExtraLine> FKept;
  // The store's records its last save wrote (-1 before one); 0 when the store was cleared since.
  qsizetype FSettled = -1;
  bool FStoreCleared = false;  // the store was cleared since the last save: its records are gone
  // A background save after a clear: every line of the log that is not one of the store's
  // records stays (this instance's cleared records first) until the save at the end.
  bool FKeepCleared = false;
  unsigned FThreads = 0;  // 0: the cores the process may use
};

struct TLogMergePlan {
  // The lines written beside the store's records, sorted by the record each goes before (and by
  // time among those before the same record); a record in the form this writer gives it.
  std::vector<TLogExtraLine> FLines;
  // Lines of the log and of the side files new to this instance (another instance wrote them),
  // and lines of the side files the log or an earlier side file already holds.
  qsizetype FForeign = 0, FDuplicates = 0;
};

// The rules, in order:
// - A line of the log this instance read or wrote (FKnown, copy for copy) goes out only as one of
//   the store's records, or as a line it keeps (FKept) while the log still holds it; any other
//   line of the log is another instance's and stays.
// - A side file holds records of its instance; a copy of one the log holds already is not new,
//   nor one an earlier side file holds as often: each distinct line goes out once across the
//   log and every side file (as often as the one source that holds it most often). Of the rest,
//   those this instance knows are its own (its store has them); the others stay.
// - After a clear, a background save keeps every line of the log that is not a record of the
//   store (FKeepCleared): the save at the end is the one that drops them.
// - A line that stays goes before the first record of the store stamped later (the log's in its
//   order, each side file's by time on its own), a line that is no record where the line before
//   it went.
TLogMergePlan PlanMerge(const TLogMergeInput& In);

// The lines of each side file that are new beside a log of the lines SortedLog (their hashes,
// sorted): not among the log's copies of that line, nor among the copies an earlier side file has
// of it. Their indexes, in order, a side file each; Duplicates counts the others.
std::vector<std::vector<size_t>> NewSideLines(const std::vector<uint64_t>& SortedLog,
                                              const std::vector<std::vector<uint64_t>>& SideHashes,
                                              qsizetype* Duplicates = nullptr);
// The identity of each line (RawLineHash), side by side on iThreads (0: the cores usable).
std::vector<uint64_t> LogLineHashes(const std::vector<QByteArrayView>& Lines, unsigned iThreads);

// The lines of a file's bytes that are not empty, as views into them, as the plan takes them
// (UTF-16 made UTF-8 first, a UTF-8 byte-order mark left out): Bytes may be replaced.
std::vector<QByteArrayView> LogMergeLines(QByteArray& Bytes);
