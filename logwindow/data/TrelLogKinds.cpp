/*
 * Cuts a message down to its kind and decides whether a record's kind is hidden. FKinds holds the
 * hidden entries, and KindsChanged derives the lookup sets from it and drops the answers kept by
 * id, so it has to follow every change of FKinds. HidesRecord takes a record's kind id from the
 * store and answers from those kept answers, asking ContainsKind only for ids it has not met.
 */
#include "TrelLogKinds.h"

#include "TrelMsgParts.h"

#include <algorithm>

TMsgText MessageKind(TMsgText Message) {
  const size_t n = size_t(Message.size());
  const size_t k = Message.IsLatin1() ? MessageKindLength(Message.Latin1().data(), n)
                                      : MessageKindLength(Message.Utf16().utf16(), n);
  return k == n ? Message : Message.Mid(0, qsizetype(k));
}

namespace {
// What an entry for every instance holds for its instance.
const QStringView strEveryInstance = u"*";

// Interface, version, the instance in parentheses when there is one, and method.
QString NotifierKind(const TMsgParts& Parts, QStringView strInstance) {
  QString out = Parts.Interface().toString();
  out.append(Parts.Version());
  // Null, not empty, leaves the parentheses out: an empty view that is not null would give "()".
  if (!strInstance.isNull()) out.append(u'(').append(strInstance).append(u')');
  return out.append(u'.').append(Parts.Method());
}
}  // namespace

QString KindInEveryInstance(QStringView Kind) {
  const TMsgParts parts(Kind);
  if (!parts.Valid()) return Kind.toString();
  return NotifierKind(parts, QStringView());
}

QString TLogHiddenKinds::EveryInstance(QStringView Kind) {
  const TMsgParts parts(Kind);
  if (!parts.Valid()) return Kind.toString();
  // With the parts Foo, 2, a and Bar, the kind Foo2(a).Bar gives the entry Foo2(*).Bar.
  return NotifierKind(parts, strEveryInstance);
}

QString TLogHiddenKinds::EntryText(const QString& strEntry) {
  const TMsgParts parts(strEntry);
  // KindsChanged knows an entry for every instance by this text differing from the entry, so any
  // other entry must come back unchanged.
  return parts.Valid() && parts.Instance() == strEveryInstance ? KindInEveryInstance(strEntry) : strEntry;
}

bool TLogHiddenKinds::ContainsKind(TMsgText Kind) const {
  // A view on the caller's text: no copy of the kind for the lookup.
  if (Kind.IsLatin1() ? FLatin1Kinds.contains(QByteArray::fromRawData(Kind.Latin1().data(), Kind.size()))
                      : FKinds.contains(QString::fromRawData(Kind.Utf16().data(), Kind.size())))
    return true;
  if (FEveryInstance.isEmpty()) return false;
  // Looked up once a kind (HidesRecord keeps the answer by its id).
  const QString kind = Kind.ToString();
  // Both sides are compared without their instance: Foo2(a).Bar is looked up as Foo2.Bar, which is
  // what the entry Foo2(*).Bar left in FEveryInstance.
  return TMsgParts(kind).Valid() && FEveryInstance.contains(KindInEveryInstance(kind));
}

void TLogHiddenKinds::KindsChanged() {
  // HidesRecord checks only the store and its generation, so answers from the old entries would
  // otherwise stay in use.
  FHiddenIds.clear();
  FLatin1Kinds.clear();
  FEveryInstance.clear();
  for (const QString& k : FKinds) {
    if (FitsLatin1(reinterpret_cast<const char16_t*>(k.utf16()), size_t(k.size()))) FLatin1Kinds.insert(k.toLatin1());
    if (const QString text = EntryText(k); text != k) FEveryInstance.insert(text);
  }
}

bool TLogHiddenKinds::HidesRecord(const TMsgNotificationList& Store, TRecordIndex Record) const {
  if (FKinds.isEmpty()) return false;
  // An id means a kind only within one store and generation.
  if (FIdsStore != &Store || FIdsGeneration != Store.Generation()) {
    FHiddenIds.clear();
    FIdsStore = &Store;
    FIdsGeneration = Store.Generation();
  }
  const TLogKindTable::TKindId id = Store.KindOf(Record);
  if (id >= FHiddenIds.size()) {
    // The kinds met since the last lookup, each looked up once.
    const size_t from = FHiddenIds.size();
    // With 3 answers held and id 5, ids 3, 4 and 5 are looked up now.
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
  // A QSet has no fixed order; sorting gives equal sets equal lists.
  std::sort(out.begin(), out.end());
  return out;
}

void TLogHiddenKinds::SetKinds(const QStringList& Kinds) {
  FKinds = QSet<QString>(Kinds.begin(), Kinds.end());
  KindsChanged();
}
