/*
 * Takes a snapshot of the store and its bookmarks before a clear, and later rebuilds the store
 * from that snapshot followed by the newer records.
 */
#include "TrelLogUndoClear.h"

#include <utility>

#include "TrelLogBookmarks.h"
#include "TrelMsgNotificationList.h"

// Defined here, where TMsgNotificationList is complete, as deleting it through the unique_ptr
// needs.
TLogUndoClear::TLogUndoClear() = default;
TLogUndoClear::~TLogUndoClear() = default;

void TLogUndoClear::Keep(const TMsgNotificationList& Store, TLogBookmarks& Bookmarks) {
  if (Store.Count() == 0) return;
  FCleared = Store.Snapshot();
  FMarks = Bookmarks.Take();
}

bool TLogUndoClear::CanUndo() const { return FCleared && FCleared->Count() > 0; }

bool TLogUndoClear::Restore(TMsgNotificationList& Store, TLogBookmarks& Bookmarks) {
  if (!CanUndo()) return false;
  const std::unique_ptr<const TMsgNotificationList> cleared = std::move(FCleared);
  // Taken before Clear() empties the store, or the newer records would be lost.
  const std::unique_ptr<const TMsgNotificationList> since = Store.Snapshot();
  Store.Clear();
  Store.Reserve(cleared->Count() + since->Count());
  for (const TMsgNotificationList* part : {cleared.get(), since.get()})
    for (qsizetype i = 0; i < part->Count(); ++i) {
      const TRecordIndex r(i);
      Store.Add(part->DateTime(r), part->Message(r), part->NotificationType(r));
    }
  // With 100 records put back, the newer ones now start at 100 instead of 0.
  Bookmarks.Restore(std::exchange(FMarks, {}), int32_t(cleared->Count()));
  return true;
}
