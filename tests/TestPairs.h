// Helpers for the tests of the pairs and their durations, without a window.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "TrelLogPairs.h"
#include "TrelMsgNotificationList.h"

namespace TestPairs {
constexpr double dSecond = 1.0 / 86400.0;
constexpr double dStart = 46000.25;

// One record: its message and the seconds since the first.
struct TLine {
  const char* FMessage;
  double FSeconds;
};

// The Duration column of every record under the user's Rules (beside the built-in pairs), ""
// where it ends no pair, joined by "|"; the records taken in one by one, as captured, or all at
// once, as loaded.
inline QString Durations(const std::vector<TLogUserPairRule>& Rules, const std::vector<TLine>& Lines,
                         bool boolOneByOne) {
  TMsgNotificationList store;
  TLogPairs pairs;
  pairs.SetUserRules(Rules);
  for (const TLine& l : Lines) {
    store.Add(dStart + l.FSeconds * dSecond, QString::fromUtf8(l.FMessage), kivIDENotifier);
    if (boolOneByOne) pairs.Update(store);
  }
  pairs.Update(store);
  QStringList out;
  for (qsizetype i = 0; i < store.Count(); ++i) out << pairs.Duration(store, TRecordIndex(int32_t(i)));
  return out.join(u'|');
}
}  // namespace TestPairs
