// The merge as a plan, with no file at all: the log's lines, each side file's, the store's records
// and what the last save left, against the lines written, in order.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

#include "TrelLogFileFormat.h"
#include "TrelLogHashBag.h"
#include "TrelLogMergePlan.h"
#include "TrelMsgNotificationList.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// A line of the log as a short text: "2 a" is the record stamped 2 with the message "a" (as this
// writer writes it), any other text a line as it stands.
QByteArray Line(const char* s) {
  const QByteArray b(s);
  const qsizetype space = b.indexOf(' ');
  bool ok = false;
  const double t = space > 0 ? b.left(space).toDouble(&ok) : 0;
  if (!ok) return b;
  QByteArray out;
  AppendLogLine(out, t, QString::fromUtf8(b.mid(space + 1)), 0);
  out.chop(2);
  return out;
}

std::vector<QByteArray> Lines(const std::vector<const char*>& Texts) {
  std::vector<QByteArray> out;
  for (const char* t : Texts) out.push_back(Line(t));
  return out;
}

std::vector<QByteArrayView> Views(const std::vector<QByteArray>& Lines) {
  return std::vector<QByteArrayView>(Lines.begin(), Lines.end());
}

// What is written, each line as a short text again: "2 a" for a record, "bad:TEXT" for a line that
// is none.
QStringList Written(const TMsgNotificationList& Store, const std::vector<TLogExtraLine>& Lines) {
  QStringList out;
  auto show = [&out](const QByteArray& b) {
    TLogLine l;
    const QString text = QString::fromUtf8(b);
    if (ParseLogLine(text, l) == TLogLineResult::Record)
      out << QString::number(l.FDateTime) + u' ' + l.FMessage.toString();
    else out << U("bad:") + text;
  };
  auto e = Lines.begin();
  for (qsizetype i = 0; i <= Store.Count(); ++i) {
    for (; e != Lines.end() && (e->FBefore <= i || i == Store.Count()); ++e) show(e->FLine);
    if (i == Store.Count()) break;
    QByteArray b;
    AppendLogLine(b, Store.DateTime(TRecordIndex(i)), Store.Message(TRecordIndex(i)),
                  uint8_t(Store.NotificationType(TRecordIndex(i))));
    b.chop(2);
    show(b);
  }
  return out;
}

struct TPlanCase {
  const char* FName;
  TLogMergeInput::TLog FLogState;
  std::vector<const char*> FLog;                         // the log's lines now (when Read)
  std::vector<std::vector<const char*>> FSides;          // each side file's lines
  std::vector<const char*> FStore;                       // the store's records ("2 a")
  std::vector<const char*> FKnown;                       // the lines this instance last read or wrote
  std::vector<std::pair<qsizetype, const char*>> FKept;  // lines kept from before, by the record they precede
  qsizetype FSettled;
  bool FStoreCleared, FKeepCleared;
  std::vector<const char*> FWant;  // what is written
};

using L = TLogMergeInput::TLog;
// Each row: the log as it stands (Missing, Unchanged, Read) and its lines; the side files; the
// store; what the last save left (the lines it knew, the lines it kept by the record they precede,
// the records it wrote, whether the store was cleared since, whether a background save keeps the
// cleared records); and what is written.
// clang-format off
const TPlanCase PlanCases[] = {
    {"a first save: the store alone",
     L::Missing, {}, {}, {"1 a", "2 b"}, {}, {}, -1, false, false,
     {"1 a", "2 b"}},
    {"the log as this instance left it, nothing to read",
     L::Unchanged, {}, {}, {"1 a", "3 c"}, {"1 a"}, {{1, "2 x"}}, 1, false, false,
     {"1 a", "2 x", "3 c"}},
    {"a line kept at the end of a snapshot goes after the records since stamped no later",
     L::Unchanged, {}, {}, {"1 a", "3 c", "6 d"}, {"1 a"}, {{1, "5 x"}}, 1, false, false,
     {"1 a", "3 c", "5 x", "6 d"}},
    {"another instance's line stays, in time order",
     L::Read, {"1 a", "2 x", "3 b"}, {}, {"1 a", "3 b", "4 c"}, {"1 a", "3 b"}, {}, 2, false, false,
     {"1 a", "2 x", "3 b", "4 c"}},
    {"a line it read and no longer holds (cleared, expired) goes",
     L::Read, {"1 a", "2 b"}, {}, {"2 b"}, {"1 a", "2 b"}, {}, 1, false, false,
     {"2 b"}},
    {"the same record in both instances: both stay",
     L::Read, {"5 same"}, {}, {"5 same"}, {}, {}, 0, false, false,
     {"5 same", "5 same"}},
    {"after a clear a background save keeps the cleared records first",
     L::Read, {"1 a", "2 y"}, {}, {"5 c"}, {"1 a"}, {}, 0, true, true,
     {"1 a", "2 y", "5 c"}},
    {"after a clear the save at the end drops them",
     L::Read, {"1 a", "2 y"}, {}, {"5 c"}, {"1 a"}, {}, 0, true, false,
     {"2 y", "5 c"}},
    {"a kept line stays while the log holds it",
     L::Read, {"not a record", "1 a"}, {}, {"1 a"}, {"not a record", "1 a"}, {{0, "not a record"}}, 1, false, false,
     {"bad:not a record", "1 a"}},
    {"a kept line the log no longer holds goes",
     L::Read, {"1 a"}, {}, {"1 a"}, {"1 a"}, {{0, "not a record"}}, 1, false, false,
     {"1 a"}},
    {"this instance's lines first, then another's and a copy of one of its own: both stay",
     L::Read, {"1 a", "2 b", "3 x", "2 b"}, {}, {"1 a", "2 b"}, {"1 a", "2 b"}, {}, 2, false, false,
     {"1 a", "2 b", "2 b", "3 x"}},
    {"a line kept twice that the log holds once: once",
     L::Read, {"not a record", "1 a"}, {}, {"1 a"}, {"not a record", "1 a"}, {{0, "not a record"}, {0, "not a record"}},
     1, false, false,
     {"bad:not a record", "1 a"}},
    {"a line that is no record goes where the line before it went",
     L::Read, {"1 a", "3 x", "garbage", "4 b"}, {}, {"1 a", "4 b"}, {"1 a", "4 b"}, {}, 2, false, false,
     {"1 a", "3 x", "bad:garbage", "4 b"}},
    // Side files.
    {"a side file's records the log holds already are not new",
     L::Read, {"1 a", "2 b"}, {{"1 a", "2 b", "3 s"}}, {"1 a", "2 b"}, {"1 a", "2 b"}, {}, 2, false, false,
     {"1 a", "2 b", "3 s"}},
    {"two side files holding the same records: once",
     L::Missing, {}, {{"1 p", "2 q"}, {"1 p", "2 q", "3 r"}}, {}, {}, {}, -1, false, false,
     {"1 p", "2 q", "3 r"}},
    {"many side files of the same old records, merged in turn: once",
     L::Read, {"1 p"}, {{"1 p", "2 q"}, {"1 p", "2 q"}, {"1 p", "2 q"}}, {}, {}, {}, -1, false, false,
     {"1 p", "2 q"}},
    {"a record twice in one side file is twice",
     L::Missing, {}, {{"1 p", "1 p"}}, {}, {}, {}, -1, false, false,
     {"1 p", "1 p"}},
    {"a side file that repeats the log's last copies before its own: each copy once",
     L::Read, {"1 p", "1 p"}, {{"1 p", "1 p", "1 p"}}, {}, {}, {}, -1, false, false,
     {"1 p", "1 p", "1 p"}},
    {"a side file written again after a merge cut short: the new copies once",
     L::Read, {"1 p", "1 p", "1 p"}, {{"1 p", "1 p", "1 p"}, {"1 p", "1 p", "1 p", "1 p", "2 q"}}, {}, {}, {}, -1,
     false, false,
     {"1 p", "1 p", "1 p", "1 p", "2 q"}},
    {"this instance's own side file: its records go out once, as the store's",
     L::Read, {"1 a"}, {{"2 b", "3 c"}}, {"1 a", "2 b", "3 c"}, {"1 a", "2 b", "3 c"}, {}, 1, false, false,
     {"1 a", "2 b", "3 c"}},
    {"side files with no log: placed by time among the store's records",
     L::Missing, {}, {{"2 p", "5 q"}, {"3 r"}}, {"1 a", "4 b"}, {"1 a", "4 b"}, {}, 2, false, false,
     {"1 a", "2 p", "3 r", "4 b", "5 q"}},
};
// clang-format on

TEST(LogMergePlan, WhatIsWrittenAndInWhichOrder) {
  for (const TPlanCase& c : PlanCases) {
    SCOPED_TRACE(c.FName);
    TMsgNotificationList store;
    for (const char* r : c.FStore) {
      TLogLine l;
      const QString text = QString::fromUtf8(Line(r));
      ASSERT_EQ(ParseLogLine(text, l), TLogLineResult::Record);
      store.Add(l.FDateTime, l.FMessage.toString(), kivWizard);
    }
    const std::vector<QByteArray> log = Lines(c.FLog);
    std::vector<std::vector<QByteArray>> sides;
    for (const auto& s : c.FSides) sides.push_back(Lines(s));
    // What it knows sorted, and in the order of its lines (as a save leaves it): the same plan.
    for (const bool boolSorted : {true, false}) {
      if (!boolSorted && c.FKeepCleared) continue;
      SCOPED_TRACE(boolSorted ? "known sorted" : "known in order");
      std::vector<uint64_t> known;
      for (const QByteArray& k : Lines(c.FKnown)) known.push_back(TLogLineFormat::RawLineHash(k));
      if (boolSorted) TLogHashes::Sort(known);
      TLogMergeInput in;
      in.FKnownSorted = boolSorted;
      in.FStore = &store;
      in.FLogState = c.FLogState;
      in.FLog = Views(log);
      for (const auto& s : sides) in.FSides.push_back(Views(s));
      in.FKnown = &known;
      for (const auto& [before, text] : c.FKept) {
        TLogLine l;
        const QByteArray b = Line(text);
        const bool boolRecord = ParseLogLine(QString::fromUtf8(b), l) == TLogLineResult::Record;
        in.FKept.push_back(TLogExtraLine{before, b, boolRecord ? l.FDateTime : -HUGE_VAL});
      }
      in.FSettled = c.FSettled;
      in.FStoreCleared = c.FStoreCleared;
      in.FKeepCleared = c.FKeepCleared;
      in.FThreads = 1;
      QStringList want;
      for (const char* w : c.FWant) want << U(w);
      EXPECT_EQ(Written(store, PlanMerge(in).FLines), want);
    }
  }
}

// A save's input over an empty store: the log read again, its lines Log, none known.
TLogMergeInput LogReadAgain(const TMsgNotificationList& Store, const std::vector<QByteArray>& Log) {
  static const std::vector<uint64_t> none;
  TLogMergeInput in;
  in.FStore = &Store;
  in.FLogState = L::Read;
  in.FLog = Views(Log);
  in.FKnown = &none;
  return in;
}

// Many lines kept, looked for in the log as a bag: each stays while the log holds a copy of it
// not taken by one before it.
TEST(LogMergePlan, ManyKeptLinesStayAsOftenAsTheLogHoldsThem) {
  TMsgNotificationList store;
  const std::vector<QByteArray> log = {"kept", "kept", "kept", "other"};
  TLogMergeInput in = LogReadAgain(store, log);
  for (int i = 0; i < 70; ++i) in.FKept.push_back(TLogExtraLine{0, "kept", -HUGE_VAL});
  in.FThreads = 1;
  const TLogMergePlan plan = PlanMerge(in);
  // Three kept lines, and the log's lines this instance does not know.
  EXPECT_EQ(
      std::count_if(plan.FLines.begin(), plan.FLines.end(), [](const TLogExtraLine& e) { return e.FLine == "kept"; }),
      3 + 3);
}

// A record another writer wrote in a form of its own is written as this writer writes it; a line
// that is not UTF-8 is written in UTF-8.
TEST(LogMergePlan, LinesThatStayAreWrittenInThisWritersForm) {
  TMsgNotificationList store;
  const std::vector<QByteArray> log = {"2.5|other form|3", "caf\xE9 no record"};
  const TLogMergePlan plan = PlanMerge(LogReadAgain(store, log));
  ASSERT_EQ(plan.FLines.size(), size_t(2));
  EXPECT_EQ(plan.FLines[0].FLine, QByteArray("2.500000000000|other form|3"));
  EXPECT_EQ(plan.FLines[1].FLine, QByteArray("caf\xC3\xA9 no record"));
}

}  // namespace
