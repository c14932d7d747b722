#include "TrelLogKinds.h"

#include "TrelMsgParts.h"

#include <algorithm>

TMsgText MessageKind(TMsgText Message) {
  const size_t n = size_t(Message.size());
  const size_t k = Message.IsLatin1() ? MessageKindLength(Message.Latin1().data(), n)
                                      : MessageKindLength(Message.Utf16().utf16(), n);
  return k == n ? Message : Message.Mid(0, qsizetype(k));
}

bool TLogHiddenKinds::ContainsKind(TMsgText Kind) const {
  // A view on the caller's text: no copy of the kind for the lookup.
  if (Kind.IsLatin1()) return FLatin1Kinds.contains(QByteArray::fromRawData(Kind.Latin1().data(), Kind.size()));
  return FKinds.contains(QString::fromRawData(Kind.Utf16().data(), Kind.size()));
}

void TLogHiddenKinds::KindsChanged() {
  FHiddenIds.clear();
  FLatin1Kinds.clear();
  for (const QString& k : FKinds)
    if (FitsLatin1(reinterpret_cast<const char16_t*>(k.utf16()), size_t(k.size()))) FLatin1Kinds.insert(k.toLatin1());
}

bool TLogHiddenKinds::HidesRecord(const TMsgNotificationList& Store, TRecordIndex Record) const {
  if (FKinds.isEmpty()) return false;
  if (FIdsStore != &Store || FIdsGeneration != Store.Generation()) {
    FHiddenIds.clear();
    FIdsStore = &Store;
    FIdsGeneration = Store.Generation();
  }
  const TLogKindTable::TKindId id = Store.KindOf(Record);
  if (id >= FHiddenIds.size()) {
    // The kinds met since the last lookup, each looked up once.
    const size_t from = FHiddenIds.size();
    FHiddenIds.resize(size_t(id) + 1);
    for (size_t k = from; k <= id; ++k)
      FHiddenIds[k] = ContainsKind(Store.Kinds().Kind(TLogKindTable::TKindId(k))) ? 1 : 0;
  }
  return FHiddenIds[id] != 0;
}

bool TLogHiddenKinds::Hide(const QString& strKind) {
  if (FKinds.contains(strKind)) return false;
  FKinds.insert(strKind);
  KindsChanged();
  return true;
}

bool TLogHiddenKinds::Show(const QString& strKind) {
  if (!FKinds.remove(strKind)) return false;
  KindsChanged();
  return true;
}

bool TLogHiddenKinds::ShowAll() {
  if (FKinds.isEmpty()) return false;
  FKinds.clear();
  KindsChanged();
  return true;
}

QStringList TLogHiddenKinds::Kinds() const {
  QStringList out(FKinds.begin(), FKinds.end());
  std::sort(out.begin(), out.end());
  return out;
}

void TLogHiddenKinds::SetKinds(const QStringList& Kinds) {
  FKinds = QSet<QString>(Kinds.begin(), Kinds.end());
  KindsChanged();
}
