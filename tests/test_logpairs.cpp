// The pairs of events and their durations, the kinds the summary counts by, and the highlight
// rules: the parts of finding one's way through a long session that need no window.
#include <gtest/gtest.h>

#include <QStringList>
#include <map>

#include "TestPairs.h"
#include "TrelLogHighlights.h"
#include "TrelLogKinds.h"
#include "TrelLogPairs.h"
#include "TrelLogSummary.h"
#include "TrelMsgNotificationList.h"
#include "TrelMsgParts.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
using TestPairs::dSecond;
using TestPairs::dStart;
using TestPairs::TLine;
QString Durations(const std::vector<TLine>& Lines, bool boolOneByOne) {
  return TestPairs::Durations({}, Lines, boolOneByOne);
}

struct TPairCase {
  const char* FName;
  std::vector<TLine> FLines;
  const char* FDurations;
};

class PairsOf : public ::testing::TestWithParam<TPairCase> {};

TEST_P(PairsOf, DurationOnTheEndOfEachPair) {
  const TPairCase& c = GetParam();
  // Lines taken in one at a time, as captured, or all at once, as a loaded log is.
  EXPECT_EQ(Durations(c.FLines, true), U(c.FDurations));
  EXPECT_EQ(Durations(c.FLines, false), U(c.FDurations));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PairsOf,
    ::testing::Values(
        TPairCase{"BeforeCompile",
                  {{"IOTAIDENotifier.BeforeCompile = Project: P.dproj, Cancel: False", 0},
                   {"IOTAIDENotifier80.AfterCompile = Project: P.dproj, Succeeded: True, IsCodeInsight: False", 2.35}},
                  "|2.350 s"},
        TPairCase{"BeforeCompile50",
                  {{"IOTAIDENotifier50.BeforeCompile = Project: P.dproj, IsCodeInsight: False, Cancel: False", 1},
                   {"IOTAIDENotifier80.AfterCompile = Project: P.dproj, Succeeded: False, IsCodeInsight: False", 3}},
                  "|2.000 s"},
        TPairCase{"EndsNamingNoProjectEndNothing",
                  {{"IOTAIDENotifier.BeforeCompile = Project: P.dproj, Cancel: False", 0},
                   {"IOTAIDENotifier.AfterCompile = Succeeded: True", 1},
                   {"IOTAIDENotifier50.AfterCompile = Succeeded: True, IsCodeInsight: False", 2}},
                  "||"},
        TPairCase{"ProjectCompile",
                  {{"IOTACompileNotifier.ProjectCompileStarted = Project: P.dproj, Mode: cmOTAMake", 0},
                   {"IOTACompileNotifier.ProjectCompileFinished = Project: P.dproj, Result: crOTASucceeded", 0.001}},
                  "|0.001 s"},
        TPairCase{"ProjectGroupCompileMatchesOnNothing",
                  {{"IOTACompileNotifier.ProjectGroupCompileStarted = Mode: cmOTABuild", 0},
                   {"IOTACompileNotifier.ProjectGroupCompileFinished = Result: crOTAFailed", 65}},
                  "|65.000 s"},
        TPairCase{"Process",
                  {{"IOTADebufferNotifier90.ProcessCreated = Process: P.exe", 0},
                   {"IOTADebufferNotifier90.ProcessCreated = Process: Q.exe", 1},
                   {"IOTADebufferNotifier90.ProcessDestroyed = Process: P.exe", 10}},
                  "||10.000 s"},
        TPairCase{"FileOpeningToOpened",
                  {{"IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpening, FileName: U.pas, Cancel: False", 0},
                   {"IOTAIDENotifier.FileNotification = NotifyCode: ofnFileClosing, FileName: U.pas, Cancel: False", 1},
                   {"IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: U.pas, Cancel: False", 2}},
                  "||2.000 s"},
        TPairCase{"InsightContext",
                  {{"IOTAIDEInsightNotifier.RequestingItems = IDEInsightService.CategoryCount: 3, Context: 0x1F", 0},
                   {"IOTAIDEInsightNotifier.ReleaseItems = Context: 0x2A", 1},
                   {"IOTAIDEInsightNotifier.ReleaseItems = Context: 0x1F", 1.5}},
                  "||1.500 s"},
        TPairCase{"ProjectLoadedToClosing",
                  {{"IOTAProjectFileStorageNotifier.ProjectLoaded = ProjectOrGroup: P.dproj, Node: IXMLNode", 0},
                   {"IOTAProjectFileStorageNotifier.ProjectClosing = ProjectOrGroup: P.dproj", 600}},
                  "|600.000 s"},
        TPairCase{"MissingEndShowsNothing",
                  {{"IOTACompileNotifier.ProjectCompileStarted = Project: P.dproj, Mode: cmOTAMake", 0},
                   {"IOTACompileNotifier.ProjectCompileFinished = Project: Q.dproj, Result: crOTASucceeded", 1}},
                  "|"},
        TPairCase{"NestedBeginsPairWithTheLatest",
                  {{"IOTACompileNotifier.ProjectCompileStarted = Project: P.dproj, Mode: cmOTAMake", 0},
                   {"IOTACompileNotifier.ProjectCompileStarted = Project: P.dproj, Mode: cmOTAMake", 1},
                   {"IOTACompileNotifier.ProjectCompileFinished = Project: P.dproj, Result: crOTASucceeded", 3},
                   {"IOTACompileNotifier.ProjectCompileFinished = Project: P.dproj, Result: crOTASucceeded", 7},
                   {"IOTACompileNotifier.ProjectCompileFinished = Project: P.dproj, Result: crOTASucceeded", 8}},
                  "||2.000 s|7.000 s|"},
        TPairCase{"ClockSetBack",
                  {{"IOTADebufferNotifier90.ProcessCreated = Process: P.exe", 5},
                   {"IOTADebufferNotifier90.ProcessDestroyed = Process: P.exe", 4.5}},
                  "|-0.500 s"}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(Pairs, PartnersBothWaysAndClearStartsAfresh) {
  TMsgNotificationList store;
  TLogPairs pairs;
  store.Add(dStart, U("IOTADebufferNotifier90.ProcessCreated = Process: P.exe"), kivDebuggerNotifier);
  store.Add(dStart, U("IOTAIDENotifier.AfterCompile = Succeeded: True"), kivIDENotifier);
  store.Add(dStart + dSecond, U("IOTADebufferNotifier90.ProcessDestroyed = Process: P.exe"), kivDebuggerNotifier);
  pairs.Update(store);
  const TRecordIndex r0(0), r1(1), r2(2);
  EXPECT_EQ(pairs.Partner(r0), r2);
  EXPECT_EQ(pairs.Partner(r2), r0);
  EXPECT_FALSE(pairs.Partner(r1).Valid());
  EXPECT_FALSE(pairs.EndsPair(r0));
  EXPECT_TRUE(pairs.EndsPair(r2));
  // After a clear, a begin of before the clear ends nothing.
  store.Clear();
  store.Add(dStart, U("IOTADebufferNotifier90.ProcessDestroyed = Process: P.exe"), kivDebuggerNotifier);
  pairs.Update(store);
  EXPECT_FALSE(pairs.Partner(r0).Valid());
}

TEST(Pairs, RunningBeginsAreTheLatestOfEachRuleAndValueNotOvertaken) {
  const char* plain = "IOTAIDENotifier.BeforeCompile = Project: Shop.dproj, Cancel: False";
  const char* v50 = "IOTAIDENotifier50.BeforeCompile = Project: Shop.dproj, IsCodeInsight: False, Cancel: False";
  const char* after80 = "IOTAIDENotifier80.AfterCompile = Project: Shop.dproj, Succeeded: True, IsCodeInsight: False";
  const char* loaded = "IOTAProjectFileStorageNotifier.ProjectLoaded = ProjectOrGroup: Shop.dproj";
  struct TCase {
    const char* FName;
    std::vector<const char*> FLines;
    std::vector<int32_t> FRunning;
  } cases[] = {
      {"a compile running: its newer call's begin", {loaded, plain, v50}, {0, 2}},
      // The end took the newer call's begin: the older call's begin waits for good, and runs no more.
      {"a compile ended", {loaded, plain, v50, after80}, {0}},
      {"the next compile running", {plain, v50, after80, plain, v50}, {4}},
      {"the next compile ended", {plain, v50, after80, plain, v50, after80}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FName);
    TMsgNotificationList store;
    for (const char* l : c.FLines) store.Add(dStart + double(store.Count()) * dSecond, U(l), kivIDENotifier);
    TLogPairs pairs;
    pairs.Update(store);
    std::vector<int32_t> running;
    for (const TRecordIndex r : pairs.RunningBegins(store)) running.push_back(r.Value());
    EXPECT_EQ(running, c.FRunning);
  }
}

TEST(Pairs, ArgumentsOfALine) {
  struct {
    const char* FMessage;
    const char* FName;
    const char* FValue;  // nullptr: none
  } cases[] = {
      {"X.Y = Project: P.dproj, Cancel: False", "Project", "P.dproj"},
      {"X.Y = Mode: m, Project: P.dproj", "Project", "P.dproj"},
      {"X.Y = ProjectOrGroup: G.groupproj", "Project", nullptr},
      {"X.Y = ProjectOrGroup: G.groupproj", "ProjectOrGroup", "G.groupproj"},
      {"X.Y = NotifyCode: c, FileName: a, b.pas, Cancel: False", "FileName", "a, b.pas"},
      {"X.Y = A: 1, B.C: 2", "B.C", "2"},
      {"X.Y = Project: ", "Project", ""},
      {"X.Y", "Project", nullptr},
      {"X.Y = Cancel: Project: P", "Project", nullptr},
  };
  for (const auto& c : cases) {
    const QString msg = U(c.FMessage);
    const QStringView got = TMsgParts(msg).Argument(U(c.FName));
    if (!c.FValue) EXPECT_TRUE(got.isNull()) << c.FMessage << " " << got.toString().toStdString();
    else EXPECT_EQ(got.toString(), U(c.FValue)) << c.FMessage;
  }
}

TEST(Kinds, TextBeforeTheFirstEquals) {
  EXPECT_EQ(MessageKind(u"IOTAIDENotifier.AfterCompile = Succeeded: True").toString(),
            U("IOTAIDENotifier.AfterCompile"));
  EXPECT_EQ(MessageKind(u"TTrelIDENotifiersWizard.Destroy").toString(), U("TTrelIDENotifiersWizard.Destroy"));
  EXPECT_EQ(MessageKind(u"a=b = c = d").toString(), U("a=b"));
  EXPECT_EQ(MessageKind(u"").toString(), QString());
}

// Each record's kind id, as the store finds it when the record is added: the ids count up in
// the order the kinds are first met, and a kind keeps its id.
TEST(KindTable, IdsInTheOrderKindsAreFirstMet) {
  const struct {
    const char* FMessage;
    const char* FKind;
    uint32_t FId;
  } cases[] = {
      {"A.x = 1", "A.x", 0},
      {"B", "B", 1},
      {"A.x = 2", "A.x", 0},
      {"A.x", "A.x", 0},  // the whole message, the kind of the one before
      {"A.xy = 1", "A.xy", 2},
      {"A.", "A.", 3},
      {" = ", "", 4},  // only " = ": the empty kind
      {"", "", 4},
      {" = x", "", 4},
      {"a =", "a =", 5},    // no " = " in it: the whole message
      {"a = = b", "a", 6},  // it starts as the kind before, whose end holds its first " = "
      {"a =", "a =", 5},
      {"k=v.w = 3", "k=v.w", 7},
      {"x  = y", "x ", 8},
      {"A.x = 1 = 2", "A.x", 0},
      {"IOTAModuleNotifier(Unit1.pas).CheckOverwrite = Result: True", "IOTAModuleNotifier(Unit1.pas).CheckOverwrite",
       9},
      {"IOTAModuleNotifier(Unit1.pas).CheckOverwrite", "IOTAModuleNotifier(Unit1.pas).CheckOverwrite", 9},
      // Kept in UTF-16: the same kinds as in Latin-1.
      {"A.x = \xE2\x82\xAC", "A.x", 0},
      {"\xE2\x82\xAC.y = 1", "\xE2\x82\xAC.y", 10},
      {"\xE2\x82\xAC.y", "\xE2\x82\xAC.y", 10},
      {"a = = \xE2\x82\xAC", "a", 6},
      {"\xE2\x82\xAC = ", "\xE2\x82\xAC", 11},
      {" = \xE2\x82\xAC", "", 4},
  };
  TMsgNotificationList store;
  for (const auto& c : cases) {
    const TRecordIndex i = store.Add(dStart, U(c.FMessage), kivIDENotifier);
    EXPECT_EQ(store.KindOf(TRecordIndex(i)), c.FId) << c.FMessage;
    EXPECT_EQ(store.Kinds().Kind(store.KindOf(TRecordIndex(i))).toString(), U(c.FKind)) << c.FMessage;
    EXPECT_EQ(MessageKind(store.Message(TRecordIndex(i))).toString(), U(c.FKind)) << c.FMessage;
  }
  EXPECT_EQ(store.Kinds().Count(), 12u);
  EXPECT_EQ(store.Kinds().Find(U("A.xy")), 2u);
  EXPECT_EQ(store.Kinds().Find(U("A.x ")), TLogKindTable::iNoKind);
  // A recorded line's kind is that of the text kept, its CR LF pairs replaced.
  const TRecordIndex r = store.AddRecorded(dStart, U("C\r\nD = e\r\n"), kivIDENotifier);
  EXPECT_EQ(store.Kinds().Kind(store.KindOf(TRecordIndex(r))).toString(), U("C\\nD"));
  // Clear starts the ids afresh.
  store.Clear();
  EXPECT_EQ(store.Kinds().Count(), 0u);
  EXPECT_EQ(store.KindOf(store.Add(dStart, U("B = 1"), kivIDENotifier)), 0u);
  EXPECT_EQ(store.Kinds().Kind(0).toString(), U("B"));
}

// The stores a load fills on threads of their own, each with its own ids, joined: each record
// keeps its kind, a kind met in several of them has one id.
TEST(KindTable, SpliceRemapsTheIdsOfTheStoreJoined) {
  auto fill = [](TMsgNotificationList& Store, std::initializer_list<const char*> Messages) {
    for (const char* m : Messages) {
      const QString t = U(m);
      std::copy(t.utf16(), t.utf16() + t.size(), Store.Room(size_t(t.size())));
      Store.Commit(dStart, size_t(t.size()), kivIDENotifier);
    }
  };
  TMsgNotificationList first, second, third, empty;
  fill(first, {"One = 1", "Two"});
  fill(second, {"Three = x", "Two = y", "One"});
  fill(third, {"Two", "Four = z"});
  TMsgNotificationList whole;
  whole.Splice(first);  // into an empty store: its ids as they were
  whole.Splice(second);
  whole.Splice(empty);
  whole.Splice(third);
  whole.Add(dStart, U("Three"), kivIDENotifier);
  EXPECT_EQ(first.Kinds().Count(), 0u);
  EXPECT_EQ(second.Count(), 0);
  const std::vector<uint32_t> want = {0, 1, 2, 1, 0, 1, 3, 2};
  ASSERT_EQ(whole.Count(), qsizetype(want.size()));
  for (qsizetype i = 0; i < whole.Count(); ++i) {
    EXPECT_EQ(whole.KindOf(TRecordIndex(i)), want[size_t(i)]) << i;
    EXPECT_EQ(whole.Kinds().Kind(whole.KindOf(TRecordIndex(i))).toString(),
              MessageKind(whole.Message(TRecordIndex(i))).toString())
        << i;
  }
  EXPECT_EQ(whole.Kinds().Count(), 4u);
  // A part spliced into a store that holds records, then a new kind added after it.
  TMsgNotificationList part;
  fill(part, {"Five = 5", "One = 1"});
  whole.Splice(part);
  EXPECT_EQ(whole.KindOf(TRecordIndex(whole.Count() - 2)), 4u);
  EXPECT_EQ(whole.KindOf(TRecordIndex(whole.Count() - 1)), 0u);
  EXPECT_EQ(whole.KindOf(whole.Add(dStart, U("Six"), kivIDENotifier)), 5u);
}

// Enough kinds that the table grows many times, each long or short, met again in another order.
TEST(KindTable, ManyKindsKeepTheirIds) {
  TMsgNotificationList store;
  const int n = 5000;
  auto message = [](int k) {
    return QString::fromLatin1("IOTAModuleNotifier(Unit%1.pas).AfterSave%2 = x").arg(k).arg(QString(k % 40, u'z'));
  };
  for (int k = 0; k < n; ++k) EXPECT_EQ(store.KindOf(store.Add(dStart, message(k), kivIDENotifier)), uint32_t(k));
  // Again, in UTF-16.
  for (int k = n - 1; k >= 0; k -= 3)
    EXPECT_EQ(store.KindOf(store.Add(dStart, message(k) + U("\xE2\x82\xAC"), kivIDENotifier)), uint32_t(k));
  EXPECT_EQ(store.Kinds().Count(), size_t(n));
  for (int k = 0; k < n; k += 7) EXPECT_EQ(store.Kinds().Find(MessageKind(message(k)).toString()), uint32_t(k));
  // Kinds interned by their text, in a table of their own.
  TLogKindTable table;
  EXPECT_EQ(table.Find(U("a")), TLogKindTable::iNoKind);
  EXPECT_EQ(table.IdOfKind(U("a")), 0u);
  EXPECT_EQ(table.IdOfKind(QStringView()), 1u);
  EXPECT_EQ(table.IdOfKind(U("")), 1u);
  EXPECT_EQ(table.IdOfKind(U("a")), 0u);
}

TEST(Summary, CountsFirstAndLastByKindMostFirst) {
  TMsgNotificationList store;
  const char* lines[] = {"B.x = 1", "A.y = 2", "B.x = 3", "C", "A.y = 4", "B.x", "D = z"};
  for (int i = 0; i < 7; ++i) store.Add(dStart + i * dSecond, U(lines[i]), kivIDENotifier);
  // The rows: every record but "D = z" (a hidden one).
  const std::vector<int32_t> rows = {0, 1, 2, 3, 4, 5};
  const std::vector<int32_t> records = {0, 1, 2, 3, 4, 5, 6};
  const std::vector<TLogSummaryLine> got = SummarizeRows(store, records, &rows);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].FKind, U("B.x"));
  EXPECT_EQ(got[0].FCount, 3);
  EXPECT_DOUBLE_EQ(got[0].FFirst, dStart);
  EXPECT_DOUBLE_EQ(got[0].FLast, dStart + 5 * dSecond);
  EXPECT_EQ(got[1].FKind, U("A.y"));  // a count of 2
  EXPECT_EQ(got[2].FKind, U("C"));
  EXPECT_EQ(SummaryText(got, [](double d) { return QString::number(qRound((d - dStart) / dSecond)); }),
            U("Kind\tCount\tFirst\tLast\nB.x\t3\t0\t5\nA.y\t2\t1\t4\nC\t1\t3\t3\n"));
  EXPECT_TRUE(SummarizeRows(store, {}, nullptr).empty());
  const std::vector<int32_t> none;
  EXPECT_TRUE(SummarizeRows(store, records, &none).empty());
}

TEST(Summary, PiecesOnThreadsGiveWhatOnePassGives) {
  // More rows than one piece holds, so that pieces are merged; kinds spread over all of them.
  TMsgNotificationList store;
  const int n = 200000;
  for (int i = 0; i < n; ++i)
    store.Add(dStart + i * dSecond, QString::fromLatin1("K%1 = v").arg((i * 7919) % 97), kivIDENotifier);
  std::vector<int32_t> all(n);
  for (int i = 0; i < n; ++i) all[size_t(i)] = i;
  const std::vector<TLogSummaryLine> one = SummarizeRows(store, all, nullptr, 1),
                                     four = SummarizeRows(store, all, nullptr, 4);
  ASSERT_EQ(one.size(), 97u);
  ASSERT_EQ(four.size(), one.size());
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(four[i].FKind, one[i].FKind);
    EXPECT_EQ(four[i].FCount, one[i].FCount);
    EXPECT_EQ(four[i].FFirst, one[i].FFirst);
    EXPECT_EQ(four[i].FLast, one[i].FLast);
  }
}

// Summarizes Messages, each given Times times, spread out (so that each kind has a first and a
// last row), on one thread and on three, against MessageKind.
void ExpectKindsAsMessageKind(const QStringList& Messages, int iTimes) {
  TMsgNotificationList store;
  std::vector<int32_t> records;
  for (int round = 0; round < iTimes; ++round)
    for (int i = round % 2; i < int(Messages.size()); i += 1 + round % 2)
      records.push_back(store.Add(dStart + double(records.size()) * dSecond, Messages[i], kivIDENotifier).Value());
  struct TWant {
    int64_t FCount = 0;
    double FFirst = 0, FLast = 0;
  };
  std::map<QString, TWant> want;
  for (int32_t r : records) {
    TWant& w = want[MessageKind(store.Message(TRecordIndex(r))).toString()];
    if (w.FCount++ == 0) w.FFirst = store.DateTime(TRecordIndex(r));
    w.FLast = store.DateTime(TRecordIndex(r));
  }
  for (unsigned threads : {1u, 3u}) {
    const std::vector<TLogSummaryLine> got = SummarizeRows(store, records, nullptr, threads);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(got[i].FKind.left(40).toStdString());
      ASSERT_EQ(want.count(got[i].FKind), 1u);
      const TWant& w = want[got[i].FKind];
      EXPECT_EQ(got[i].FCount, w.FCount);
      EXPECT_EQ(got[i].FFirst, w.FFirst);
      EXPECT_EQ(got[i].FLast, w.FLast);
      if (i > 0) {
        EXPECT_TRUE(got[i - 1].FCount > got[i].FCount ||
                    (got[i - 1].FCount == got[i].FCount && got[i - 1].FKind < got[i].FKind));
      }
    }
  }
}

TEST(Summary, KindsAsMessageKindCutsThem) {
  // " = " and near misses at every place within and across the eight units read at a time, in a
  // message of a text chunk of its own, and kinds alike at both ends that differ in the middle.
  QStringList messages;
  for (int at = 0; at < 24; ++at) {
    const QString head = QString(at, u'k');
    for (const char* tail : {" = v", " =", " = ", "= v", " =v", " == v", "  = v", " = = v", "=", ""})
      messages << head + U(tail);
    messages << head + U("x") + head;
  }
  messages << U("IOTAModuleNotifier(Unit1.pas).AfterSave") << U("IOTAModuleNotifier(Utils.pas).AfterSave")
           << QString(3 << 19, u'q') + U(" = long") << U("after the long one = v");
  ExpectKindsAsMessageKind(messages, 3);
  // Each as the last text of the store, where nothing may be read past it.
  for (const QString& m : messages)
    if (m.size() < 100) ExpectKindsAsMessageKind({U("a = b"), m}, 1);
}

TEST(Summary, KindsAlikeButForTheirNumbersInOrder) {
  // Thousands of kinds of one count alike in their first tens of characters (sorted eight bytes at
  // a time), some the start of others, around every length a multiple of eight; then the same with
  // a kind that is not Latin-1 among them.
  QStringList messages;
  for (int i = 0; i < 3000; ++i) messages << U("IOTAIDENotifier.FileNotification #%1 = v").arg(i);
  for (int n = 0; n < 40; ++n)
    for (const char* tail : {"", "a", "\xC3\xA9", "\xC3\xBF\xC3\xBF"}) messages << QString(n, u'k') + U(tail);
  ExpectKindsAsMessageKind(messages, 3);
  messages << U("IOTAIDENotifier.FileNotification #\xE2\x82\xAC")
           << U("IOTAIDENotifier.FileNotification #\xE2\x82\xAC"
                "2");
  ExpectKindsAsMessageKind(messages, 3);
}

TEST(Highlights, FirstMatchingRuleWins) {
  TLogHighlights h;
  h.SetRules({{U("compile"), 0xFFE0E0}, {U("("), 0x00FF00}, {U("Project1"), 0xE0E0FF}, {U("."), 0x808080}});
  // The rule that does not compile is left out.
  ASSERT_EQ(h.Rules().size(), 3u);
  EXPECT_EQ(h.ColourOf(u"IOTACompileNotifier.ProjectCompileStarted = Project: Project1.dproj"), 0xFFE0E0u);
  EXPECT_EQ(h.ColourOf(u"Project1.dproj"), 0xE0E0FFu);
  EXPECT_EQ(h.ColourOf(u"x"), 0x808080u);
  EXPECT_EQ(h.ColourOf(u""), std::nullopt);
  h.SetRules({});
  EXPECT_EQ(h.ColourOf(u"x"), std::nullopt);
}

TEST(Highlights, ExpressionsAndColoursAsWritten) {
  EXPECT_EQ(TLogHighlights::ExpressionError(U("a|b")), QString());
  EXPECT_FALSE(TLogHighlights::ExpressionError(U("(")).isEmpty());
  EXPECT_FALSE(TLogHighlights::ExpressionError(QString()).isEmpty());
  struct {
    const char* FText;
    std::optional<uint32_t> FColour;
  } cases[] = {{"#FF8000", 0xFF8000u},   {"#00ff7f", 0x00FF7Fu},     {"FF8000", std::nullopt},
               {"#FF800", std::nullopt}, {"#FF80000", std::nullopt}, {"#GG8000", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(TLogHighlights::ParseColour(U(c.FText)), c.FColour) << c.FText;
  EXPECT_EQ(TLogHighlights::ColourText(0x00ff7f), U("#00FF7F"));
}

}  // namespace
