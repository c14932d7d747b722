// Pairs of events with a time between them: a compile from its start to its end, a debuggee from
// its creation to its destruction, a file from opening to opened. The pairs are found over the
// store's records in record order, whichever of them have a row or are visible, so that a pair
// holds across rows hidden in between and for a loaded log as for lines captured live.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "TrelLogIndex.h"

class TMsgNotificationList;

// One line of the pair table: the kinds that begin a pair, the kind that ends it, an argument
// both must carry with this value (FileNotification's code), and the argument whose value must
// be the same at both ends (none: any end ends the latest begin).
struct TLogPairRule {
  std::vector<QStringView> FBegins;
  QStringView FBeginCode;
  QStringView FEnd;
  QStringView FEndCode;
  QStringView FCodeName;
  QStringView FKeyName;
};

// The pair table as the window uses it.
const std::vector<TLogPairRule>& LogPairRules();

// The value of the argument strName in a log line's arguments (the text after " = ", items
// "Name: Value" joined by ", "); a value may itself hold ", " as long as what follows is not
// another item. Null when the line has no such argument.
QStringView MessageArgument(QStringView strMessage, QStringView strName);

// The time between two records as the Duration column shows it: seconds with milliseconds,
// "2.350 s" (negative when the clock was set back in between).
QString DurationText(double dtBegin, double dtEnd);

class TLogPairs {
 public:
  // Takes in the records added since the last call (all of them after the store was cleared).
  void Update(const TMsgNotificationList& Store);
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
  std::vector<int32_t> FPartner;  // by record; -1 for none
  // The begins still waiting for their end, the latest last, by rule and matched value.
  QHash<QString, std::vector<int32_t>> FOpen;
  uint64_t FGeneration = 0;
};
