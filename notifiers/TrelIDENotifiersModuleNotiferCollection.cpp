#include "TrelIDENotifiersModuleNotiferCollection.h"

TKivModuleNotifierList::~TKivModuleNotifierList() { Clear(); }

void TKivModuleNotifierList::Clear() {
  while (!FModuleNotifierList.empty()) FModuleNotifierList.pop_back();
}

bool TKivModuleNotifierList::SameFileName(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  const QChar* x = a.constData();
  const QChar* y = b.constData();
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t c = x[i].unicode(), d = y[i].unicode();
    if (c >= u'a' && c <= u'z') c = char16_t(c - (u'a' - u'A'));
    if (d >= u'a' && d <= u'z') d = char16_t(d - (u'a' - u'A'));
    if (c != d) return false;
  }
  return true;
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

int32_t TKivModuleNotifierList::Remove(const QString& strFileName) {
  qsizetype i = -1;
  if (!Find(strFileName, i)) return -1;
  const int32_t index = FModuleNotifierList[size_t(i)].FNotifierIndex;
  FModuleNotifierList.erase(FModuleNotifierList.begin() + i);
  return index;
}

void TKivModuleNotifierList::Rename(const QString& strOldFileName, const QString& strNewFileName) {
  qsizetype i = -1;
  if (Find(strOldFileName, i)) FModuleNotifierList[size_t(i)].FFileName = strNewFileName;
}
