#include "TrelLogPairs.h"

#include <cmath>

#include "TrelLogKinds.h"
#include "TrelMsgNotificationList.h"

const std::vector<TLogPairRule>& LogPairRules() {
  // The ends that name no project (IOTAIDENotifier.AfterCompile and its version 50) end no pair:
  // with two projects compiled one after the other, they could end either.
  static const std::vector<TLogPairRule> rules = {
      {{u"IOTAIDENotifier.BeforeCompile", u"IOTAIDENotifier50.BeforeCompile"},
       {},
       u"IOTAIDENotifier80.AfterCompile",
       {},
       {},
       u"Project"},
      {{u"IOTACompileNotifier.ProjectCompileStarted"},
       {},
       u"IOTACompileNotifier.ProjectCompileFinished",
       {},
       {},
       u"Project"},
      {{u"IOTACompileNotifier.ProjectGroupCompileStarted"},
       {},
       u"IOTACompileNotifier.ProjectGroupCompileFinished",
       {},
       {},
       {}},
      // The debugger notifier's interface name is spelt as the log has always spelt it.
      {{u"IOTADebufferNotifier90.ProcessCreated"}, {}, u"IOTADebufferNotifier90.ProcessDestroyed", {}, {}, u"Process"},
      {{u"IOTAIDENotifier.FileNotification"},
       u"ofnFileOpening",
       u"IOTAIDENotifier.FileNotification",
       u"ofnFileOpened",
       u"NotifyCode",
       u"FileName"},
      {{u"IOTAIDEInsightNotifier.RequestingItems"}, {}, u"IOTAIDEInsightNotifier.ReleaseItems", {}, {}, u"Context"},
      {{u"IOTAProjectFileStorageNotifier.ProjectLoaded"},
       {},
       u"IOTAProjectFileStorageNotifier.ProjectClosing",
       {},
       {},
       u"ProjectOrGroup"},
  };
  return rules;
}

namespace {
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; }

// Whether an item "Name: " starts at i.
bool ItemStartsAt(QStringView s, qsizetype i) {
  qsizetype j = i;
  while (j < s.size() && IsNameChar(s[j])) ++j;
  return j > i && j + 1 < s.size() && s[j] == u':' && s[j + 1] == u' ';
}
}  // namespace

QStringView MessageArgument(QStringView strMessage, QStringView strName) {
  const qsizetype eq = strMessage.indexOf(u" = ");
  if (eq < 0) return {};
  const QStringView args = strMessage.mid(eq + 3);
  qsizetype at = 0;
  for (;;) {
    // The item at `at`: its name, then ": ".
    if (args.mid(at).startsWith(strName) && at + strName.size() + 1 < args.size() &&
        args[at + strName.size()] == u':' && args[at + strName.size() + 1] == u' ') {
      const qsizetype from = at + strName.size() + 2;
      qsizetype to = from;
      for (;;) {
        to = args.indexOf(u", ", to);
        if (to < 0) return args.mid(from);
        if (ItemStartsAt(args, to + 2)) return args.mid(from, to - from);
        to += 2;
      }
    }
    // On to the next item.
    qsizetype next = at;
    for (;;) {
      next = args.indexOf(u", ", next);
      if (next < 0) return {};
      next += 2;
      if (ItemStartsAt(args, next)) break;
    }
    at = next;
  }
}

QString DurationText(double dtBegin, double dtEnd) {
  const auto ms = int64_t(std::llround((dtEnd - dtBegin) * 86400000.0));
  const int64_t a = ms < 0 ? -ms : ms;
  return QString::fromLatin1("%1%2.%3 s")
      .arg(ms < 0 ? QLatin1String("-") : QLatin1String(""))
      .arg(a / 1000)
      .arg(int(a % 1000), 3, 10, QLatin1Char('0'));
}

void TLogPairs::Update(const TMsgNotificationList& Store) {
  if (Store.Generation() != FGeneration || size_t(Store.Count()) < FPartner.size()) {
    FPartner.clear();
    FOpen.clear();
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

void TLogPairs::Take(const TMsgNotificationList& Store, int32_t iRecord) {
  const TMsgText text = Store.Message(TRecordIndex(iRecord));
  const TMsgText kind = MessageKind(text);
  // The arguments are read only from a message whose kind pairs, widened if it is Latin-1.
  QString wide;
  QStringView msg;
  const std::vector<TLogPairRule>& rules = LogPairRules();
  for (size_t r = 0; r < rules.size(); ++r) {
    const TLogPairRule& rule = rules[r];
    bool isEnd = kind == rule.FEnd;
    bool isBegin = false;
    for (QStringView b : rule.FBegins) isBegin = isBegin || kind == b;
    if (!isEnd && !isBegin) continue;
    if (msg.isNull()) msg = text.Wide(wide);
    if (!rule.FCodeName.isEmpty()) {
      const QStringView code = MessageArgument(msg, rule.FCodeName);
      if (isEnd && code != rule.FEndCode) isEnd = false;
      if (isBegin && code != rule.FBeginCode) isBegin = false;
      if (!isEnd && !isBegin) continue;
    }
    QString key(QChar(char16_t(r + 1)));
    if (!rule.FKeyName.isEmpty()) {
      const QStringView value = MessageArgument(msg, rule.FKeyName);
      // A line without the value pairs with nothing.
      if (value.isNull()) return;
      key += value;
    }
    if (isEnd) {
      auto it = FOpen.find(key);
      if (it == FOpen.end() || it->empty()) return;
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
