#include "TrelLogPairs.h"

#include <cmath>

#include "TrelLogSessions.h"
#include "TrelMsgNotificationList.h"
#include "TrelMsgParts.h"

bool TLogPairLine::Matches(const TMsgParts& Parts) const {
  return Parts.Valid() && Parts.Interface() == FInterface && Parts.Version() == FVersion && Parts.Method() == FMethod;
}

const std::vector<TLogPairRule>& LogPairRules() {
  // The ends that name no project (IOTAIDENotifier.AfterCompile and its version 50) end no pair:
  // with two projects compiled one after the other, they could end either.
  static const std::vector<TLogPairRule> rules = {
      {{{u"IOTAIDENotifier", u"", u"BeforeCompile"}, {u"IOTAIDENotifier", u"50", u"BeforeCompile"}},
       {},
       {u"IOTAIDENotifier", u"80", u"AfterCompile"},
       {},
       {},
       u"Project"},
      {{{u"IOTACompileNotifier", u"", u"ProjectCompileStarted"}},
       {},
       {u"IOTACompileNotifier", u"", u"ProjectCompileFinished"},
       {},
       {},
       u"Project"},
      {{{u"IOTACompileNotifier", u"", u"ProjectGroupCompileStarted"}},
       {},
       {u"IOTACompileNotifier", u"", u"ProjectGroupCompileFinished"},
       {},
       {},
       {}},
      // The debugger notifier's interface name is spelt as the log has always spelt it.
      {{{u"IOTADebufferNotifier", u"90", u"ProcessCreated"}},
       {},
       {u"IOTADebufferNotifier", u"90", u"ProcessDestroyed"},
       {},
       {},
       u"Process"},
      {{{u"IOTAIDENotifier", u"", u"FileNotification"}},
       u"ofnFileOpening",
       {u"IOTAIDENotifier", u"", u"FileNotification"},
       u"ofnFileOpened",
       u"NotifyCode",
       u"FileName"},
      {{{u"IOTAIDEInsightNotifier", u"", u"RequestingItems"}},
       {},
       {u"IOTAIDEInsightNotifier", u"", u"ReleaseItems"},
       {},
       {},
       u"Context"},
      {{{u"IOTAProjectFileStorageNotifier", u"", u"ProjectLoaded"}},
       {},
       {u"IOTAProjectFileStorageNotifier", u"", u"ProjectClosing"},
       {},
       {},
       u"ProjectOrGroup"},
  };
  return rules;
}

QString DurationText(double dtBegin, double dtEnd) {
  const auto ms = int64_t(std::llround((dtEnd - dtBegin) * 86400000.0));
  const int64_t a = ms < 0 ? -ms : ms;
  return QString::fromLatin1("%1%2.%3 s")
      .arg(ms < 0 ? QLatin1String("-") : QLatin1String(""))
      .arg(a / 1000)
      .arg(int(a % 1000), 3, 10, QLatin1Char('0'));
}

void TLogPairs::Update(const TMsgNotificationList& Store, const TLogSessions* Sessions) {
  const uint64_t sessions = Sessions ? Sessions->Version() : 0;
  if (Store.Generation() != FGeneration || size_t(Store.Count()) < FPartner.size() || Sessions != FSessions ||
      sessions != FSessionsVersion) {
    FSessions = Sessions;
    FSessionsVersion = sessions;
    FPartner.clear();
    FOpen.clear();
    FRoles.clear();
    FRolesKnown.clear();
    FGeneration = Store.Generation();
  }
  const auto n = size_t(Store.Count());
  if (FPartner.size() == n) return;
  FPartner.reserve(n);
  for (size_t i = FPartner.size(); i < n; ++i) {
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
    if (rules[r].FEnd.Matches(parts)) roles.FEnds |= 1u << r;
    for (const TLogPairLine& b : rules[r].FBegins)
      if (b.Matches(parts)) roles.FBegins |= 1u << r;
  }
  return roles;
}

void TLogPairs::Take(const TMsgNotificationList& Store, int32_t iRecord) {
  // A record is looked at only when its kind begins or ends a pair: by its kind's id, no text read.
  const TRoles roles = RolesOf(Store, Store.KindOf(TRecordIndex(iRecord)));
  if ((roles.FBegins | roles.FEnds) == 0) return;
  // The arguments are read only from a message whose kind pairs, widened if it is Latin-1.
  QString wide;
  const TMsgParts parts(Store.Message(TRecordIndex(iRecord)).Wide(wide));
  const std::vector<TLogPairRule>& rules = LogPairRules();
  for (size_t r = 0; r < rules.size(); ++r) {
    const TLogPairRule& rule = rules[r];
    bool isEnd = roles.FEnds & (1u << r);
    bool isBegin = roles.FBegins & (1u << r);
    if (!isEnd && !isBegin) continue;
    if (!rule.FCodeName.isEmpty()) {
      const QStringView code = parts.Argument(rule.FCodeName);
      if (isEnd && code != rule.FEndCode) isEnd = false;
      if (isBegin && code != rule.FBeginCode) isBegin = false;
      if (!isEnd && !isBegin) continue;
    }
    QString key(QChar(char16_t(r + 1)));
    if (!rule.FKeyName.isEmpty()) {
      const QStringView value = parts.Argument(rule.FKeyName);
      // A line without the value pairs with nothing.
      if (value.isNull()) return;
      key += value;
    }
    if (isEnd) {
      auto it = FOpen.find(key);
      if (it == FOpen.end() || it->empty()) return;
      // The begins of another session stay open for good: that session ended without their end.
      if (FSessions) {
        const int session = FSessions->RecordedAt(Store.DateTime(TRecordIndex(iRecord)));
        while (!it->empty() && FSessions->RecordedAt(Store.DateTime(TRecordIndex(it->back()))) != session)
          it->pop_back();
        if (it->empty()) {
          FOpen.erase(it);
          return;
        }
      }
      // A second begin before the end: the end pairs with the latest (nested compiles).
      const int32_t begin = it->back();
      it->pop_back();
      if (it->empty()) FOpen.erase(it);
      FPartner[size_t(begin)] = iRecord;
      FPartner[size_t(iRecord)] = begin;
    } else {
      FOpen[key].push_back(iRecord);
    }
    return;
  }
}

QString TLogPairs::Duration(const TMsgNotificationList& Store, TRecordIndex Record) const {
  if (!EndsPair(Record)) return {};
  return DurationText(Store.DateTime(Partner(Record)), Store.DateTime(Record));
}
