/*
 * Reduces each side to a row of integers, so that aligning two logs compares numbers and not
 * texts. A side is built once by FromRecords or FromTexts, which file each distinct message and
 * kind a single time and count the lines per message. Compare takes the kind counts, numbers both
 * sides' lines in one shared numbering and passes them to TLogDiff::Align, falling back to coarser
 * scripts when the bound is passed. The script holds line indexes only, so LineText and
 * UnifiedDiff must be given the same two sides that were compared.
 */
#include "TrelLogCompare.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "TrelMsgNotificationList.h"
#include "TrelMsgParts.h"
#include "TrelParallel.h"

namespace {
using TLogDiff::TEdit;
using TLogDiff::TOp;

QString L1(const char* p) { return QString::fromLatin1(p); }

// The key's number, a new one (the next) for a key not yet seen. (QHash::emplace replaces.)
template <class V>
typename QHash<QString, V>::iterator Interned(QHash<QString, V>& Hash, const QString& strKey, V New) {
  // Callers pass the count so far as New, so a returned value equal to that count tells them the
  // key has just been added.
  auto it = Hash.find(strKey);
  return it != Hash.end() ? it : Hash.insert(strKey, New);
}

// Every line's number under a key of its message: lines whose keys are equal get equal numbers,
// on both sides alike.
void Numbered(const TLogCompareSide& A, const TLogCompareSide& B, bool boolKinds, const QStringList& Ignore,
              std::vector<int32_t>& NumA, std::vector<int32_t>& NumB) {
  // One table serves both sides; with a table each, equal numbers in A and B would not mean equal
  // keys.
  QHash<QString, int32_t> ids;
  auto number = [&](const TLogCompareSide& s, std::vector<int32_t>& out) {
    std::vector<int32_t> ofText(s.FTexts.size());
    if (boolKinds) {
      // A few kinds, each numbered once.
      std::vector<int32_t> ofKind(s.FKinds.size());
      for (size_t k = 0; k < s.FKinds.size(); ++k) ofKind[k] = Interned(ids, s.FKinds[k], int32_t(ids.size())).value();
      for (size_t t = 0; t < s.FTexts.size(); ++t) ofText[t] = ofKind[size_t(s.FTextKinds[t])];
    } else {
      return;  // numbered together below
    }
    out.resize(s.FLines.size());
    for (size_t i = 0; i < s.FLines.size(); ++i) out[i] = ofText[size_t(s.FLines[i])];
  };
  if (boolKinds) {
    number(A, NumA);
    number(B, NumB);
    return;
  }
  // By message: every distinct text of both sides (a line each, where every line differs) keyed
  // and hashed on the cores there are, then numbered in one table, equal keys alike.
  const size_t na = A.FTexts.size(), nb = B.FTexts.size(), total = na + nb;
  std::vector<QString> keys;
  auto text = [&](size_t i) -> const QString& { return i < na ? A.FTexts[i] : B.FTexts[i - na]; };
  if (!Ignore.isEmpty()) keys.resize(total);
  auto key = [&](size_t i) -> const QString& { return Ignore.isEmpty() ? text(i) : keys[i]; };
  // Each task writes only its own range of keys and hashes, so the tasks need no lock. 40000 texts
  // make (40000 + 16383) / 16384 = 3 tasks, the last one covering 32768 to 39999.
  std::vector<size_t> hashes(total);
  constexpr size_t iChunk = 16384;
  ParallelFor(int64_t((total + iChunk - 1) / iChunk), 0, [&](int64_t iTask, unsigned) {
    for (size_t i = size_t(iTask) * iChunk, end = std::min(total, i + iChunk); i < end; ++i) {
      if (!Ignore.isEmpty()) keys[i] = TLogCompare::WithoutArguments(text(i), Ignore);
      hashes[i] = qHash(key(i), 0x5eed);
    }
  });
  // A power of two, so that "& (cap - 1)" wraps an index, and at least twice the texts, so that a
  // probe always meets an empty slot and ends. 10000 texts get 32768 slots; no texts at all still
  // get 16.
  size_t cap = 16;
  while (cap < 2 * total) cap *= 2;
  std::vector<int32_t> slot(cap, -1);  // the text (of both sides) that holds a number there
  std::vector<int32_t> numberOf(total);
  int32_t next = 0;
  for (size_t i = 0; i < total; ++i) {
    // Linear probing, done on one thread and in text order: numbers follow first appearance, A's
    // texts before B's.
    for (size_t at = hashes[i] & (cap - 1);; at = (at + 1) & (cap - 1)) {
      const int32_t held = slot[at];
      if (held < 0) {
        slot[at] = int32_t(i);
        numberOf[i] = next++;
        break;
      }
      // Comparing the stored hashes first spares most string comparisons, but equal hashes do not
      // prove equal keys, so the keys decide.
      if (hashes[size_t(held)] == hashes[i] && key(size_t(held)) == key(i)) {
        numberOf[i] = numberOf[size_t(held)];
        break;
      }
    }
  }
  NumA.resize(A.FLines.size());
  for (size_t i = 0; i < A.FLines.size(); ++i) NumA[i] = numberOf[size_t(A.FLines[i])];
  NumB.resize(B.FLines.size());
  // B's texts stand after A's in numberOf, hence the offset na.
  for (size_t i = 0; i < B.FLines.size(); ++i) NumB[i] = numberOf[na + size_t(B.FLines[i])];
}

// Past every bound: the lines both sides begin with alike, then the rest of A out and the rest of
// B in.
std::vector<TEdit> Wholesale(const std::vector<int32_t>& A, const std::vector<int32_t>& B) {
  // With A = 7 8 9 and B = 7 5 this gives Equal (0, 0), Delete 1, Delete 2, Insert 1. A common
  // ending is not looked for, and either side may be empty.
  std::vector<TEdit> script;
  size_t p = 0;
  while (p < A.size() && p < B.size() && A[p] == B[p]) {
    script.push_back({TOp::Equal, int32_t(p), int32_t(p)});
    ++p;
  }
  for (size_t i = p; i < A.size(); ++i) script.push_back({TOp::Delete, int32_t(i), -1});
  for (size_t j = p; j < B.size(); ++j) script.push_back({TOp::Insert, -1, int32_t(j)});
  return script;
}
}  // namespace

TLogCompareSide TLogCompareSide::FromRecords(const TMsgNotificationList& Store, const std::vector<int32_t>& Records,
                                             const QString& strName) {
  TLogCompareSide side;
  side.FName = strName;
  side.FRecords = Records;
  side.FLines.resize(Records.size());
  // The store holds each text once already, and each text's kind: each read once.
  std::vector<int32_t> local, localKind;
  for (size_t i = 0; i < Records.size(); ++i) {
    const TRecordIndex rec(Records[i]);
    const auto id = size_t(Store.TextId(rec));
    // Grows to at least double, so that rising ids do not cost a resize each; -1 marks an id not
    // met yet.
    if (id >= local.size()) local.resize(std::max(id + 1, local.size() * 2), -1);
    if (local[id] < 0) {
      local[id] = int32_t(side.FTexts.size());
      side.FTexts.push_back(Store.Message(rec).ToString());
      side.FTextCounts.push_back(0);
      const auto kind = size_t(Store.KindOf(rec));
      if (kind >= localKind.size()) localKind.resize(std::max(kind + 1, localKind.size() * 2), -1);
      // The kind's text is cut from the first message met with that store kind and reused for the
      // others, so messages sharing a store kind must agree in TLogCompare::KindOf.
      if (localKind[kind] < 0) {
        localKind[kind] = int32_t(side.FKinds.size());
        side.FKinds.push_back(TLogCompare::KindOf(side.FTexts.back()));
      }
      side.FTextKinds.push_back(localKind[kind]);
    }
    side.FLines[i] = local[id];
    ++side.FTextCounts[size_t(local[id])];
  }
  return side;
}

TLogCompareSide TLogCompareSide::FromTexts(const QStringList& Lines, const QString& strName) {
  TLogCompareSide side;
  side.FName = strName;
  QHash<QString, int32_t> ids, kinds;
  for (const QString& l : Lines) {
    const auto it = Interned(ids, l, int32_t(ids.size()));
    // ids and FTexts grow in step, so a number equal to FTexts.size() can only belong to a text
    // added just now.
    if (it.value() == int32_t(side.FTexts.size())) {
      side.FTexts.push_back(l);
      side.FTextCounts.push_back(0);
      const auto k = Interned(kinds, TLogCompare::KindOf(l), int32_t(kinds.size()));
      if (k.value() == int32_t(side.FKinds.size())) side.FKinds.push_back(k.key());
      side.FTextKinds.push_back(k.value());
    }
    side.FLines.push_back(it.value());
    ++side.FTextCounts[size_t(it.value())];
  }
  return side;
}

QString TLogComparison::Says(const TLogCompareSide& A, const TLogCompareSide& B) const {
  // The first test that holds decides: two empty sides read "A is empty", and emptiness is
  // reported before approximation.
  if (A.Count() == 0) return L1("A is empty");
  if (B.Count() == 0) return L1("B is empty");
  if (FApproximate) return QString::fromLatin1("Approximate: more than %1 differences").arg(FBound);
  if (TLogDiff::EditCount(FScript) == 0 && FKinds.empty()) return L1("A and B are the same");
  return QString();
}

QString TLogCompare::KindOf(const QString& strMessage) {
  return strMessage.left(
      qsizetype(MessageKindLength(reinterpret_cast<const char16_t*>(strMessage.utf16()), size_t(strMessage.size()))));
}

QString TLogCompare::WithoutArguments(const QString& strMessage, const QStringList& Ignore) {
  if (Ignore.isEmpty()) return strMessage;
  const TMsgParts parts(strMessage);
  if (parts.Arguments().isNull()) return strMessage;
  // The key is rebuilt from the parts: kind Foo with arguments Id 5 and Size 7, Id ignored, gives
  // "Foo = Id: Size: 7". A bare value has no name to ignore and always counts.
  QString key = parts.Kind().toString() + L1(" =");
  for (const TMsgArgument& a : parts.Items()) {
    key += QLatin1Char(' ');
    if (!a.FName.isEmpty() && Ignore.contains(a.FName)) {
      key += a.FName;  // the name stays: a line without it still differs
      key += QLatin1Char(':');
      continue;
    }
    if (!a.FName.isEmpty()) {
      key += a.FName;
      key += QLatin1String(": ");
    }
    key += a.FValue;
  }
  return key;
}

QString TLogCompare::DifferingArguments(const QString& strA, const QString& strB) {
  const TMsgParts a(strA), b(strB);
  QStringList out;
  auto named = [](const TMsgArgument& x) { return x.FName.isEmpty() ? QString() : x.FName.toString() + L1(": "); };
  const auto& ia = a.Items();
  const auto& ib = b.Items();
  for (size_t i = 0; i < std::max(ia.size(), ib.size()); ++i) {
    // Named arguments are matched by name wherever they stand in B, bare values by position. Id 1
    // against Id 2 gives "Id: 1 -> 2".
    if (i < ia.size() && !ia[i].FName.isEmpty()) {
      const QStringView other = b.Argument(ia[i].FName);
      if (other != ia[i].FValue) out << named(ia[i]) + ia[i].FValue.toString() + L1(" -> ") + other.toString();
    } else if (i < ia.size() && i < ib.size() && ib[i].FName.isEmpty()) {
      if (ia[i].FValue != ib[i].FValue) out << ia[i].FValue.toString() + L1(" -> ") + ib[i].FValue.toString();
    }
    // The pass over A's names cannot find a name that only B has, so it is added here with nothing
    // before the arrow.
    if (i < ib.size() && !ib[i].FName.isEmpty() && a.Argument(ib[i].FName).isNull())
      out << named(ib[i]) + L1("-> ") + ib[i].FValue.toString();
  }
  return out.join(L1("; "));
}

std::vector<TLogKindCount> TLogCompare::KindCounts(const TLogCompareSide& A, const TLogCompareSide& B) {
  QHash<QString, size_t> at;
  std::vector<TLogKindCount> kinds;
  auto count = [&](const TLogCompareSide& s, bool boolA) {
    // The side counted its texts as it was made: per kind from those, a pass over its texts.
    std::vector<qsizetype> perKind(s.FKinds.size());
    for (size_t t = 0; t < s.FTexts.size(); ++t) perKind[size_t(s.FTextKinds[t])] += s.FTextCounts[t];
    for (size_t k = 0; k < s.FKinds.size(); ++k) {
      // The index into kinds is shared by both passes, so B adds to the entry A made; a kind only
      // B has gets a new entry with FA left at 0.
      const auto it = Interned(at, s.FKinds[k], kinds.size());
      if (it.value() == kinds.size()) kinds.push_back({it.key(), 0, 0});
      (boolA ? kinds[it.value()].FA : kinds[it.value()].FB) += perKind[k];
    }
  };
  count(A, true);
  count(B, false);
  // Must wait until both sides are counted. The indexes held in "at" no longer fit kinds after
  // this.
  std::erase_if(kinds, [](const TLogKindCount& k) { return k.FA == k.FB; });
  std::sort(kinds.begin(), kinds.end(), [](const TLogKindCount& x, const TLogKindCount& y) {
    // A kind counted 0 and 1 comes before one counted 10 and 500. Each kind occurs once, so the
    // final comparison by name leaves no ties and the order is reproducible.
    const bool onlyX = x.FA == 0 || x.FB == 0, onlyY = y.FA == 0 || y.FB == 0;
    if (onlyX != onlyY) return onlyX;
    const qsizetype dx = std::abs(x.FB - x.FA), dy = std::abs(y.FB - y.FA);
    if (dx != dy) return dx > dy;
    return x.FKind < y.FKind;
  });
  return kinds;
}

TLogComparison TLogCompare::Compare(const TLogCompareSide& A, const TLogCompareSide& B,
                                    const TLogCompareOptions& Options) {
  TLogComparison r;
  r.FKinds = KindCounts(A, B);
  r.FKindsOnly = Options.FKindsOnly;
  const int64_t longer = std::max(A.Count(), B.Count());
  // Five percent rounded up: 30001 lines give (150005 + 99) / 100 = 1501. Up to 20000 lines the
  // minimum of 1000 holds.
  r.FBound = Options.FBound > 0 ? Options.FBound : std::max(TLogCompareOptions::iMinBound, (longer * 5 + 99) / 100);
  std::vector<int32_t> a, b;
  Numbered(A, B, Options.FKindsOnly, Options.FIgnore, a, b);
  // With a side empty there is nothing to search for: the script is all deletions or all
  // insertions, and the result is exact, not approximate.
  if (a.empty() || b.empty()) {
    r.FScript = Wholesale(a, b);
    return r;
  }
  TLogDiff::TControl control;
  control.FBound = r.FBound;
  control.FCancel = Options.FCancel;
  // Align reports the edit count it has reached: step 1024 of a bound of 1500 shows as 68. A
  // second alignment by kind starts again from 0.
  if (Options.FProgress)
    control.FProgress = [&](int64_t d) { Options.FProgress(int(std::min<int64_t>(100, d * 100 / r.FBound))); };
  TLogDiff::TOutcome outcome = TLogDiff::Align(a, b, control, r.FScript);
  // The fallback goes by stages: first by kind, under the same bound, then Wholesale. If kinds
  // were asked for from the start, the second alignment would only repeat the first and is
  // skipped.
  if (outcome == TLogDiff::TOutcome::OverBound) {
    r.FApproximate = true;
    if (!r.FKindsOnly) {
      // Set together with the renumbering, because LineText and UnifiedDiff choose between message
      // and kind by this flag.
      r.FKindsOnly = true;
      Numbered(A, B, true, Options.FIgnore, a, b);
      outcome = TLogDiff::Align(a, b, control, r.FScript);
    }
    if (outcome == TLogDiff::TOutcome::OverBound) r.FScript = Wholesale(a, b);
  }
  // Tested last, since either alignment may have been cancelled. The kind counts stay valid and
  // are kept.
  if (outcome == TLogDiff::TOutcome::Cancelled) {
    r.FCancelled = true;
    r.FScript.clear();
  }
  return r;
}

QString TLogCompare::LineText(const TLogComparison& Result, const TLogCompareSide& A, const TLogCompareSide& B,
                              const TEdit& Edit) {
  // A deletion carries -1 for B and an insertion -1 for A, so the operation must be checked before
  // a side is indexed.
  const QString& text = Edit.FOp == TOp::Delete ? A.Text(Edit.FA) : B.Text(Edit.FB);
  return Result.FKindsOnly ? KindOf(text) : text;
}

QString TLogCompare::UnifiedDiff(const TLogComparison& Result, const TLogCompareSide& A, const TLogCompareSide& B) {
  // Unified takes lines in both sides from A, where LineText takes them from B; the two texts can
  // differ when arguments were ignored.
  return TLogDiff::Unified(
      Result.FScript, A.FName, B.FName, [&](int32_t i) { return Result.FKindsOnly ? KindOf(A.Text(i)) : A.Text(i); },
      [&](int32_t j) { return Result.FKindsOnly ? KindOf(B.Text(j)) : B.Text(j); });
}
