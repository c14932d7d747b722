/*
 * Keeps the records in a vector in the order they were added. Remove and Rename both locate a
 * record through Find, a linear search that compares names with SameFileName, so where a name
 * occurs twice the oldest record is the one affected.
 */
#include "TrelIDENotifiersModuleNotiferCollection.h"

#include "HostFileNames.h"

// Only the records go: no notifier is detached here, so an owner that still needs the indexes must
// read Records() first.
TKivModuleNotifierList::~TKivModuleNotifierList() { Clear(); }

void TKivModuleNotifierList::Clear() {
  while (!FModuleNotifierList.empty()) FModuleNotifierList.pop_back();
}

bool TKivModuleNotifierList::Find(const QString& strFileName, qsizetype& iIndex) const {
  iIndex = -1;
  for (size_t i = 0; i < FModuleNotifierList.size(); ++i)
    if (SameFileName(FModuleNotifierList[i].FFileName, strFileName)) {
      iIndex = qsizetype(i);
      return true;
    }
  return false;
}

void TKivModuleNotifierList::Add(const QString& strFileName, int32_t iIndex) {
  FModuleNotifierList.emplace_back(strFileName, iIndex);
}

// With (A, 3), (B, 5), (A, 7) stored, removing A returns 3 and leaves (B, 5), (A, 7); a second
// call returns 7.
int32_t TKivModuleNotifierList::Remove(const QString& strFileName) {
  qsizetype i = -1;
  if (!Find(strFileName, i)) return -1;
  // Copied out before the erase, which destroys the record.
  const int32_t index = FModuleNotifierList[size_t(i)].FNotifierIndex;
  FModuleNotifierList.erase(FModuleNotifierList.begin() + i);
  return index;
}

// An old name that is not in the list changes nothing, and no record is added for the new one.
void TKivModuleNotifierList::Rename(const QString& strOldFileName, const QString& strNewFileName) {
  qsizetype i = -1;
  if (Find(strOldFileName, i)) FModuleNotifierList[size_t(i)].FFileName = strNewFileName;
}
