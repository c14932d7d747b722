#include "TrelLogKinds.h"

#include <algorithm>

QStringView MessageKind(QStringView strMessage) {
  const qsizetype i = strMessage.indexOf(u" = ");
  return i < 0 ? strMessage : strMessage.left(i);
}

bool TLogHiddenKinds::ContainsKind(QStringView strKind) const {
  // A view on the caller's text: no copy of the kind for the lookup.
  return FKinds.contains(QString::fromRawData(strKind.data(), strKind.size()));
}

bool TLogHiddenKinds::Hide(const QString& strKind) {
  if (FKinds.contains(strKind)) return false;
  FKinds.insert(strKind);
  return true;
}

bool TLogHiddenKinds::Show(const QString& strKind) { return FKinds.remove(strKind); }

bool TLogHiddenKinds::ShowAll() {
  if (FKinds.isEmpty()) return false;
  FKinds.clear();
  return true;
}

QStringList TLogHiddenKinds::Kinds() const {
  QStringList out(FKinds.begin(), FKinds.end());
  std::sort(out.begin(), out.end());
  return out;
}

void TLogHiddenKinds::SetKinds(const QStringList& Kinds) { FKinds = QSet<QString>(Kinds.begin(), Kinds.end()); }
