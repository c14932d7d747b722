// Pairs of events with a time between them: a compile from its start to its end, a debuggee from
// its creation to its destruction, a file from opening to opened. The pairs are found over the
// store's records in record order, whichever of them have a row or are visible, so that a pair
// holds across rows hidden in between and for a loaded log as for lines captured live. A line is
// matched by its parts (TMsgParts): its interface, version and method, and its arguments; or, for
// the user's rules (TrelLogPairRules), by expressions.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "TrelLogIndex.h"
#include "TrelLogPairRules.h"

class TLogSessions;
class TMsgNotificationList;

// The time between two records as the Duration column counts it, in milliseconds (negative when
// the clock was set back in between), and as it reads: seconds with milliseconds, "2.350 s".
int64_t DurationMilliseconds(double dtBegin, double dtEnd);
QString DurationText(int64_t iMilliseconds);
QString DurationText(double dtBegin, double dtEnd);

// Pairs and their durations added up: how many, and the shortest, longest and total (ms).
struct TLogDurationTotals {
  int64_t FCount = 0;
  int64_t FShortest = 0;
  int64_t FLongest = 0;
  int64_t FTotal = 0;
  void Add(int64_t iMilliseconds) {
    FShortest = FCount == 0 || iMilliseconds < FShortest ? iMilliseconds : FShortest;
    FLongest = FCount == 0 || iMilliseconds > FLongest ? iMilliseconds : FLongest;
    FTotal += iMilliseconds;
    ++FCount;
  }
};

class TLogPairs {
 public:
  // The user's pair rules, beside the built-in ones (a rule that does not compile is left out);
  // the pairs are found anew at the next Update.
  void SetUserRules(const std::vector<TLogUserPairRule>& Rules);
  const std::vector<TLogUserPairRule>& UserRules() const { return FUser.Rules(); }
  // Takes in the records added since the last call (all of them after the store was cleared, the
  // rules or the sessions changed). A pair never joins two of the Sessions: a begin whose end came
  // in a later session (a compile running across a restart or a kill) ends no pair.
  void Update(const TMsgNotificationList& Store, const TLogSessions* Sessions = nullptr);
  // The other record of the pair a record belongs to, or none; as of the last Update.
  TRecordIndex Partner(TRecordIndex Record) const {
    const int32_t r = Record.Value();
    return TRecordIndex(r >= 0 && size_t(r) < FPartner.size() ? FPartner[size_t(r)] : -1);
  }
  // Whether the record ends a pair: the Duration column shows a time on it.
  bool EndsPair(TRecordIndex Record) const {
    const TRecordIndex p = Partner(Record);
    return p.Valid() && p < Record;
  }
  // A log read back from an export with its Duration column: the durations the file gives, by
  // record (increasing), which are the Duration column's, the statistics' and the exports' in place
  // of those the rules find (the rows that began them may not be in the file, and its times are to
  // the millisecond). Pairs, for Go to Pair and the trace, are still found by the rules.
  void SetGivenDurations(std::vector<std::pair<int32_t, int64_t>> Durations);
  bool DurationsGiven() const { return FGiven; }
  // The duration a record shows, in milliseconds: the one given, or (none given) the time from the
  // row that began the pair it ends; none when it ends no pair.
  std::optional<int64_t> DurationOf(const TMsgNotificationList& Store, TRecordIndex Record) const;
  // The Duration column's text for a record: empty unless it ends a pair.
  QString Duration(const TMsgNotificationList& Store, TRecordIndex Record) const;
  // Every pair of the store added up by the kind id of the record that ends it; as of the last
  // Update.
  const std::vector<TLogDurationTotals>& EndTotals() const { return FEndTotals; }

 private:
  void Reset();
  // The one place a record is paired: it begins or ends a pair of the first rule it takes part in
  // (the user's first, in order, then the built-in ones).
  void Take(const TMsgNotificationList& Store, int32_t iRecord);
  // The record under the rule's key (the rule and the value both ends share): it ends the latest
  // begin still open there, or begins a pair; false when it does neither.
  bool Join(const TMsgNotificationList& Store, const QString& strKey, bool boolBegins, bool boolEnds, int32_t iRecord);
  // Whether a kind of the store begins or ends a line of the table (a bit a rule), found from its
  // parts once, by kind id.
  struct TRoles {
    uint32_t FBegins = 0, FEnds = 0;
  };
  const TRoles& RolesOf(const TMsgNotificationList& Store, uint32_t iKind);
  std::vector<TRoles> FRoles;
  std::vector<uint8_t> FRolesKnown;
  std::vector<int32_t> FPartner;  // by record; -1 for none
  // The begins still waiting for their end, the latest last, by rule and matched value.
  QHash<QString, std::vector<int32_t>> FOpen;
  std::vector<TLogDurationTotals> FEndTotals;  // by kind id
  bool FGiven = false;
  std::vector<std::pair<int32_t, int64_t>> FGivenDurations;
  TLogUserPairRules FUser;
  uint64_t FGeneration = 0;
  const TLogSessions* FSessions = nullptr;
  uint64_t FSessionsVersion = 0;
};
