// The first screen of a filter pass: the matches around the user's place in the list, found on
// the calling thread while the pass matches every row on the others, so that the list can show
// them before the pass has finished.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "TrelLogIndex.h"

class TMsgNotificationList;
struct TRegExFilterEngine;

// Where the user is in the list, as the view says before a key press: at its first row, at its
// last, or at a record (its row, or the nearest row before it when it has none), with how many
// matches the view needs before and after the place to lay out its screen as it will once the
// pass is done.
struct TLogPreviewPlace {
  enum class TAt { Start, End, Record };
  TAt FAt = TAt::Start;
  TRecordIndex FRecord;  // TAt::Record
  // Matches wanted at or before the place's row, and after it.
  int FBefore = 0;
  int FAfter = 0;
};

// The matches found around a place: row numbers (indexes into the rows, in order), and whether
// they are all of the matches before the last of them (the rows were searched from the first
// row on) and all of those after the first (searched to the last row).
struct TLogPreviewRows {
  std::vector<int32_t> FRows;
  bool FFromStart = false;
  bool FToEnd = false;
};

// The matches around Place among Rows (record indexes, increasing), as the pass will find them.
// False when the matches wanted are not found among the few thousand rows that are searched on
// either side of the place, or a match fails, or the search runs past Deadline: the view then
// waits for the pass.
bool FindPreviewRows(const TRegExFilterEngine& Engine, const TMsgNotificationList& Store,
                     const std::vector<int32_t>& Rows, const TLogPreviewPlace& Place,
                     std::chrono::steady_clock::time_point Deadline, TLogPreviewRows& Out);

// Whether every message that Narrower matches is one that Wider matched: each is nothing but
// literal alternatives, and each of Narrower's holds one of Wider's (ignoring case, as both do).
bool MatchesNarrowed(const TRegExFilterEngine& Narrower, const TRegExFilterEngine& Wider);
