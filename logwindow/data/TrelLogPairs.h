// Pairs of events with a time between them: a compile from its start to its end, a debuggee from
// its creation to its destruction, a file from opening to opened. The pairs are found over the
// store's records in record order, whichever of them have a row or are visible, so that a pair
// holds across rows hidden in between and for a loaded log as for lines captured live. A line is
// matched by its parts (TMsgParts): its interface, version and method, and its arguments.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "TrelLogIndex.h"

class TLogSessions;
class TMsgNotificationList;
class TMsgParts;

// The lines that begin or end a pair: of an interface at a version (empty: none) and a method.
struct TLogPairLine {
  QStringView FInterface;
  QStringView FVersion;
  QStringView FMethod;
  bool Matches(const TMsgParts& Parts) const;
};

// One line of the pair table: the lines that begin a pair, the line that ends it, an argument
// both must carry with their value (FileNotification's code: FBeginCode and FEndCode), and the
// argument whose value must be the same at both ends (none: any end ends the latest begin).
struct TLogPairRule {
  std::vector<TLogPairLine> FBegins;
  QStringView FBeginCode;
  TLogPairLine FEnd;
  QStringView FEndCode;
  QStringView FCodeName;
  QStringView FKeyName;
};

// The pair table as the window uses it.
const std::vector<TLogPairRule>& LogPairRules();

// The time between two records as the Duration column shows it: seconds with milliseconds,
// "2.350 s" (negative when the clock was set back in between).
QString DurationText(double dtBegin, double dtEnd);

class TLogPairs {
 public:
  // Takes in the records added since the last call (all of them after the store was cleared, or
  // the sessions changed). A pair never joins two of the Sessions: a begin whose end came in a
  // later session (a compile running across a restart or a kill) ends no pair.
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
  // The Duration column's text for a record: empty unless it ends a pair.
  QString Duration(const TMsgNotificationList& Store, TRecordIndex Record) const;

 private:
  void Take(const TMsgNotificationList& Store, int32_t iRecord);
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
  uint64_t FGeneration = 0;
  const TLogSessions* FSessions = nullptr;
  uint64_t FSessionsVersion = 0;
};
