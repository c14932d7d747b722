/*
 * Walks the store's records in index order and joins a record that ends a pair to the latest begin
 * still open under the same key. Update decides whether to start afresh or carry on where it
 * stopped, and hands each new record to Take, which works out the keys; Join keeps the open begins
 * and adds up the totals. The size of FPartner doubles as the count of records already taken.
 * Given durations replace the computed ones in DurationOf and the totals, while partners still
 * come from the rules.
 */
#include "TrelLogPairs.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "TrelLogSessions.h"
#include "TrelMsgNotificationList.h"
#include "TrelMsgParts.h"

int64_t DurationMilliseconds(double dtBegin, double dtEnd) {
  // Times are in days, 86400000 ms each. Rounding matters: 2.35 s held as a fraction of a day may
  // come back as 2349.9999 and must still count as 2350.
  return int64_t(std::llround((dtEnd - dtBegin) * 86400000.0));
}

QString DurationText(int64_t iMilliseconds) {
  // The sign is taken off first because integer division would lose it: -50 gives 0 whole seconds,
  // yet has to read "-0.050 s".
  const int64_t a = iMilliseconds < 0 ? -iMilliseconds : iMilliseconds;
  return QString::fromLatin1("%1%2.%3 s")
      .arg(iMilliseconds < 0 ? QLatin1String("-") : QLatin1String(""))
      .arg(a / 1000)
      .arg(int(a % 1000), 3, 10, QLatin1Char('0'));
}

QString DurationText(double dtBegin, double dtEnd) { return DurationText(DurationMilliseconds(dtBegin, dtEnd)); }

void TLogPairs::SetUserRules(const std::vector<TLogUserPairRule>& Rules) {
  if (Rules == FUser.Rules()) return;
  FUser.SetRules(Rules);
  Reset();
}

void TLogPairs::SetGivenDurations(std::vector<std::pair<int32_t, int64_t>> Durations) {
  FGiven = true;
  FGivenDurations = std::move(Durations);
  Reset();
}

void TLogPairs::Reset() {
  // An empty FPartner makes the next Update begin at record 0. The given durations are kept, so
  // the totals can be filled from them again.
  FPartner.clear();
  FOpen.clear();
  FRoles.clear();
  FRolesKnown.clear();
  FEndTotals.clear();
  FUser.Reset();
}

void TLogPairs::Update(const TMsgNotificationList& Store, const TLogSessions* Sessions) {
  const uint64_t sessions = Sessions ? Sessions->Version() : 0;
  // FPartner and FOpen hold record indexes and FRoles goes by kind id, so none of them outlives a
  // change of the store's contents; a change of sessions can alter which begins may be joined.
  if (Store.Generation() != FGeneration || size_t(Store.Count()) < FPartner.size() || Sessions != FSessions ||
      sessions != FSessionsVersion) {
    FSessions = Sessions;
    FSessionsVersion = sessions;
    Reset();
    FGeneration = Store.Generation();
  }
  const auto n = size_t(Store.Count());
  if (FPartner.size() == n) return;
  // Only on the first pass after a Reset; a later Update that merely takes in new records would
  // add the same durations twice.
  if (FGiven && FPartner.empty())
    for (const auto& [record, ms] : FGivenDurations) {
      // The list increases by record, so the first one past the store ends the loop.
      if (size_t(record) >= n) break;
      const uint32_t kind = Store.KindOf(TRecordIndex(record));
      if (kind >= FEndTotals.size()) FEndTotals.resize(size_t(kind) + 1);
      FEndTotals[kind].Add(ms);
    }
  FUser.Classify(Store);
  FPartner.reserve(n);
  for (size_t i = FPartner.size(); i < n; ++i) {
    // The slot has to exist before Take, since Join writes to it by index; it stays -1 when the
    // record finds no partner.
    FPartner.push_back(-1);
    Take(Store, int32_t(i));
  }
}

const TLogPairs::TRoles& TLogPairs::RolesOf(const TMsgNotificationList& Store, uint32_t iKind) {
  if (iKind >= FRoles.size()) {
    FRoles.resize(size_t(iKind) + 1);
    FRolesKnown.resize(size_t(iKind) + 1, 0);
  }
  TRoles& roles = FRoles[iKind];
  if (FRolesKnown[iKind]) return roles;
  FRolesKnown[iKind] = 1;
  const TMsgParts parts(Store.Kinds().Kind(iKind));
  const std::vector<TLogPairRule>& rules = LogPairRules();
  for (size_t r = 0; r < rules.size(); ++r) {
    // Bit r stands for rule r, so rule 3 sets the value 8. A uint32_t has room for 32 built-in
    // rules at most.
    if (rules[r].FEnd.Matches(parts)) roles.FEnds |= 1u << r;
    for (const TLogPairLine& b : rules[r].FBegins)
      if (b.Matches(parts)) roles.FBegins |= 1u << r;
  }
  return roles;
}

void TLogPairs::Take(const TMsgNotificationList& Store, int32_t iRecord) {
  // A record is looked at only when its kind begins or ends a built-in pair (by its kind's id) or
  // its text a user's rule (matched once a text): no text is read for the others.
  const TRecordIndex record(iRecord);
  const TRoles roles = RolesOf(Store, Store.KindOf(record));
  const TMsgNotificationList::TTextId text = Store.TextId(record);
  const bool user = !FUser.Empty() && FUser.Any(text);
  if ((roles.FBegins | roles.FEnds) == 0 && !user) return;
  // The parts are read only from a message that pairs, widened if it is Latin-1, and only when a
  // rule asks for an argument or the instance.
  QString wide;
  // The view may point into wide, and the parts are built on the view, so wide has to live as long
  // as both.
  const QStringView message = Store.Message(record).Wide(wide);
  std::optional<TMsgParts> parts;
  auto partsOf = [&]() -> const TMsgParts& {
    if (!parts) parts.emplace(message);
    return *parts;
  };
  // The value a rule matches both ends on: none (empty), the instance, or an argument; null when
  // the line has none, and pairs with nothing under that rule.
  auto valueOf = [&](bool boolInstance, QStringView strArgument) {
    if (boolInstance) return partsOf().Instance();
    return strArgument.isEmpty() ? QStringView(u"") : partsOf().Argument(strArgument);
  };
  // The leading character keeps equal values of different rules apart: slot 0 with "A" gives
  // U+0001 followed by "A". The user's rules take the slots after the built-in ones.
  auto keyOf = [](size_t iSlot, QStringView strValue) { return QChar(char16_t(iSlot + 1)) + strValue.toString(); };
  const std::vector<TLogPairRule>& rules = LogPairRules();
  const std::vector<TLogUserPairRule>& mine = FUser.Rules();
  for (size_t r = 0; user && r < mine.size(); ++r) {
    const uint8_t role = FUser.Role(text, r);
    if (role == 0) continue;
    const QStringView value = valueOf(mine[r].ByInstance(), mine[r].FArgument);
    if (value.isNull()) continue;
    // Join fails for a record that can only end a pair and finds no open begin; the next rule then
    // gets its chance.
    if (Join(Store, keyOf(rules.size() + r, value), role & TLogUserPairRules::iBegins, role & TLogUserPairRules::iEnds,
             iRecord))
      return;
  }
  for (size_t r = 0; r < rules.size(); ++r) {
    const TLogPairRule& rule = rules[r];
    bool isEnd = roles.FEnds & (1u << r);
    bool isBegin = roles.FBegins & (1u << r);
    if (!isEnd && !isBegin) continue;
    // Where begin and end are lines of the same kind, the value of this argument tells which of
    // the two the record is.
    if (!rule.FCodeName.isEmpty()) {
      const QStringView code = partsOf().Argument(rule.FCodeName);
      isEnd = isEnd && code == rule.FEndCode;
      isBegin = isBegin && code == rule.FBeginCode;
      if (!isEnd && !isBegin) continue;
    }
    const QStringView value = valueOf(rule.FByInstance, rule.FKeyName);
    if (value.isNull()) continue;
    if (Join(Store, keyOf(r, value), isBegin, isEnd, iRecord)) return;
  }
}

bool TLogPairs::Join(const TMsgNotificationList& Store, const QString& strKey, bool boolBegins, bool boolEnds,
                     int32_t iRecord) {
  // The end is tried first, so a record with both roles closes an open pair or else begins one: of
  // records 4, 7 and 9 under one key, 4 and 7 pair and 9 stays open.
  if (boolEnds) {
    auto it = FOpen.find(strKey);
    // The begins of another session stay open for good: that session ended without their end.
    if (it != FOpen.end() && FSessions) {
      const int session = FSessions->RecordedAt(Store.DateTime(TRecordIndex(iRecord)));
      while (!it->empty() && FSessions->RecordedAt(Store.DateTime(TRecordIndex(it->back()))) != session) it->pop_back();
      // No entry of FOpen is left with an empty list, which the call to back() below relies on.
      if (it->empty()) {
        FOpen.erase(it);
        it = FOpen.end();
      }
    }
    if (it != FOpen.end()) {
      // A second begin before the end: the end pairs with the latest (nested compiles).
      const int32_t begin = it->back();
      it->pop_back();
      if (it->empty()) FOpen.erase(it);
      FPartner[size_t(begin)] = iRecord;
      FPartner[size_t(iRecord)] = begin;
      // With given durations the totals were filled in Update; adding here would count the pair
      // twice.
      if (FGiven) return true;
      const uint32_t kind = Store.KindOf(TRecordIndex(iRecord));
      if (kind >= FEndTotals.size()) FEndTotals.resize(size_t(kind) + 1);
      FEndTotals[kind].Add(
          DurationMilliseconds(Store.DateTime(TRecordIndex(begin)), Store.DateTime(TRecordIndex(iRecord))));
      return true;
    }
  }
  if (!boolBegins) return false;
  FOpen[strKey].push_back(iRecord);
  return true;
}

std::optional<int64_t> TLogPairs::DurationOf(const TMsgNotificationList& Store, TRecordIndex Record) const {
  if (FGiven) {
    // The binary search relies on the given durations being in increasing record order.
    const auto it = std::lower_bound(FGivenDurations.begin(), FGivenDurations.end(), Record.Value(),
                                     [](const std::pair<int32_t, int64_t>& d, int32_t r) { return d.first < r; });
    if (it == FGivenDurations.end() || it->first != Record.Value()) return std::nullopt;
    return it->second;
  }
  if (!EndsPair(Record)) return std::nullopt;
  return DurationMilliseconds(Store.DateTime(Partner(Record)), Store.DateTime(Record));
}

QString TLogPairs::Duration(const TMsgNotificationList& Store, TRecordIndex Record) const {
  const std::optional<int64_t> ms = DurationOf(Store, Record);
  return ms ? DurationText(*ms) : QString();
}
