// Undo Clear: what the last Clear that removed something removed, its records and their
// bookmarks, to be put back in front of the records that came since. A Clear of an empty store
// keeps what the last one removed.
#pragma once

#include <memory>
#include <vector>

#include "TrelLogIndex.h"

class TLogBookmarks;
class TMsgNotificationList;

class TLogUndoClear {
 public:
  TLogUndoClear();
  ~TLogUndoClear();
  TLogUndoClear(const TLogUndoClear&) = delete;
  TLogUndoClear& operator=(const TLogUndoClear&) = delete;

  // Before a Clear: the store's records (16 bytes a record: the texts are shared with the store's
  // chunks, which the copy keeps) and the bookmarks, which are handed over; nothing when the store
  // is empty.
  void Keep(const TMsgNotificationList& Store, TLogBookmarks& Bookmarks);
  bool CanUndo() const;
  // The records kept put back in front of those the store holds now, with their bookmarks; once.
  // False when there was nothing to put back.
  bool Restore(TMsgNotificationList& Store, TLogBookmarks& Bookmarks);

 private:
  std::unique_ptr<const TMsgNotificationList> FCleared;
  std::vector<TRecordIndex> FMarks;
};
