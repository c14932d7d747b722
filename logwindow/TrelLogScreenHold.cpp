/*
 * Keep stores a snapshot, Hold then stops the given widgets from updating, and Release compares
 * the snapshot with the present screen to decide whether they are painted again.
 */
#include "TrelLogScreenHold.h"

#include <utility>

TLogScreenHold::~TLogScreenHold() { LetGo(); }

void TLogScreenHold::Keep(TLogScreen Shown) {
  LetGo();
  FShown = std::move(Shown);
}

void TLogScreenHold::Hold(const std::vector<QWidget*>& Widgets) {
  if (!FShown || !FHeld.empty()) return;
  for (QWidget* w : Widgets)
    if (w->updatesEnabled()) {
      w->setAttribute(Qt::WA_UpdatesDisabled, true);
      FHeld.push_back(w);
    }
}

bool TLogScreenHold::Release(const TLogScreen& Now) {
  if (!FShown) return false;
  // Copied first, because LetGo empties FHeld and update() does nothing while a widget's updates
  // are still disabled.
  const std::vector<QWidget*> held = FHeld;
  const bool boolSame = *FShown == Now;
  LetGo();
  if (boolSame) return false;
  for (QWidget* w : held) w->update();
  return true;
}

void TLogScreenHold::LetGo() {
  for (QWidget* w : std::exchange(FHeld, {})) w->setAttribute(Qt::WA_UpdatesDisabled, false);
  FShown.reset();
}
