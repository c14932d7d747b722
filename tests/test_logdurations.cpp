// Durations people define, count and take elsewhere, without a window: the user's pair rules and
// the built-in save pair, the summary's durations, the durations in CSV and JSON Lines, and the
// trace's events read back as JSON.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <map>

#include "TestPairs.h"
#include "TrelLogDurations.h"
#include "TrelLogExport.h"
#include "TrelLogPairs.h"
#include "TrelLogReader.h"
#include "TrelLogRows.h"
#include "TrelLogSessions.h"
#include "TrelLogSettings.h"
#include "TrelMsgNotificationList.h"

namespace {

// Decodes the literal as UTF-8, so the tests can spell non-ASCII text as escaped bytes. An empty
// literal and a default QString compare equal in Qt, which lets both stand for "no text" in the
// expectations below.
QString U(const char* s) { return QString::fromUtf8(s); }
using TestPairs::dSecond;
using TestPairs::dStart;
using TestPairs::Durations;
using TestPairs::TLine;

// One row of the table: pair rules, messages with their time in seconds, and the durations
// expected. FDurations holds one field a message, joined by '|', and a field is empty where the
// message ends no pair. Five messages therefore need four bars, as in "||2.000 s|7.000 s|", where
// only the third and fourth end something.
struct TRuleCase {
  const char* FName;
  std::vector<TLogUserPairRule> FRules;
  std::vector<TLine> FLines;
  const char* FDurations;
};

// Holds no state of its own. It only ties the table to the test body, so a new case is a new row
// in the table and needs no new code.
class PairRulesOf : public ::testing::TestWithParam<TRuleCase> {};

// Runs each case twice, because pairs found while records arrive and pairs found in one pass over
// a full store must come out the same. A begin still open between two updates has to be remembered
// for the first way to work.
TEST_P(PairRulesOf, DurationOnTheEndOfEachPair) {
  const TRuleCase& c = GetParam();
  // Captured a line at a time, or loaded all at once.
  EXPECT_EQ(Durations(c.FRules, c.FLines, true), U(c.FDurations));
  EXPECT_EQ(Durations(c.FRules, c.FLines, false), U(c.FDurations));
}

// The third field names the argument whose value must be equal in both messages: "Group: Build" is
// ended by "Group: Build" and not by "Group: Other", nor by a message without the argument.
const TLogUserPairRule rGroups{U("GroupAdded"), U("GroupRemoved"), U("Group")};

// FName becomes part of the test's name, so it has to be unique and made of letters and digits
// only. In the first case B, begun at 1, is the latest open at 3 and gives 2 s; the end at 7 then
// takes A, begun at 0, for 7 s; at 8 nothing is open. Where one rule matches both ends, Tick at 0
// opens, 1.5 closes, 2 opens again and 4 closes after 2 s. The user's rule over a compile counts
// from BeforeCompile at 0 and gives 5 s; the span from ProjectCompileStarted at 1 would be 4 s.
INSTANTIATE_TEST_SUITE_P(
    Table, PairRulesOf,
    ::testing::Values(
        TRuleCase{"WithoutAnArgumentAnEndTakesTheLatestBeginOpen",
                  {{U("Build started"), U("Build finished"), {}}},
                  {{"Build started = Target: A", 0},
                   {"Build started = Target: B", 1},
                   {"Build finished = Target: B", 3},
                   {"Build finished = Target: A", 7},
                   {"Build finished = Target: C", 8}},
                  "||2.000 s|7.000 s|"},
        TRuleCase{"WithAnArgumentTheSameValue",
                  {rGroups},
                  {{"IOTAMessageNotifier.GroupAdded = Group: Build", 0},
                   {"IOTAMessageNotifier.GroupAdded = Group: Find", 1},
                   {"IOTAMessageNotifier.GroupRemoved = Group: Build", 5},
                   {"IOTAMessageNotifier.GroupRemoved = Group: Other", 5.5},
                   {"IOTAMessageNotifier.GroupRemoved", 5.7},
                   {"IOTAMessageNotifier.GroupRemoved = Group: Find", 6}},
                  "||5.000 s|||5.000 s"},
        TRuleCase{"TwoBeginsOpenWithOneValue",
                  {rGroups},
                  {{"IOTAMessageNotifier.GroupAdded = Group: Build", 0},
                   {"IOTAMessageNotifier.GroupAdded = Group: Build", 2},
                   {"IOTAMessageNotifier.GroupRemoved = Group: Build", 2.25},
                   {"IOTAMessageNotifier.GroupRemoved = Group: Build", 9}},
                  "||0.250 s|9.000 s"},
        TRuleCase{"OnTheInstance",
                  {{U("\\.Modified$"), U("\\.AfterRename"), U("instance")}},
                  {{"IOTAModuleNotifier(Unit1.pas).Modified", 0},
                   {"IOTAModuleNotifier(Unit2.pas).Modified", 1},
                   {"IOTAModuleNotifier90(Unit2.pas).AfterRename = OldFileName: Unit2.pas, NewFileName: U.pas", 4},
                   {"IOTAIDENotifier.Modified", 4.5},
                   {"IOTAModuleNotifier90(Unit3.pas).AfterRename = OldFileName: Unit3.pas, NewFileName: V.pas", 5},
                   {"IOTAModuleNotifier90(Unit1.pas).AfterRename = OldFileName: Unit1.pas, NewFileName: W.pas", 10}},
                  "||3.000 s|||10.000 s"},
        TRuleCase{"CaseIgnoredAsTheFilterIgnoresIt",
                  {{U("processcreated"), U("PROCESSSTATECHANGED"), {}}},
                  {{"IOTADebufferNotifier90.ProcessStateChanged = Process: P.exe", 0},
                   {"IOTADebufferNotifier90.ProcessCreated = Process: P.exe", 1},
                   {"IOTADebufferNotifier90.ProcessStateChanged = Process: P.exe", 1.75}},
                  "||0.750 s"},
        TRuleCase{"ARowMatchingBothEndsAnOpenPairElseBegins",
                  {{U("Tick"), U("Tick"), {}}},
                  {{"Tick", 0}, {"Tick", 1.5}, {"Tick", 2}, {"Tick", 4}},
                  "|1.500 s||2.000 s"},
        TRuleCase{"TheUsersRuleBeforeTheBuiltInOnes",
                  {{U("BeforeCompile"), U("ProjectCompileFinished"), {}}},
                  {{"IOTAIDENotifier.BeforeCompile = Project: P.dproj, Cancel: False", 0},
                   {"IOTACompileNotifier.ProjectCompileStarted = Project: P.dproj, Mode: cmOTAMake", 1},
                   {"IOTACompileNotifier.ProjectCompileFinished = Project: P.dproj, Result: crOTASucceeded", 5},
                   {"IOTAIDENotifier80.AfterCompile = Project: P.dproj, Succeeded: True, IsCodeInsight: False", 6}},
                  "||5.000 s|"},
        // The module notifier's save, built in: before to after, matched on the file.
        TRuleCase{"ASaveOnTheFile",
                  {},
                  {{"IOTAModuleNotifier(Unit1.pas).BeforeSave", 0},
                   {"IOTAModuleNotifier(Unit2.pas).BeforeSave", 1},
                   {"IOTAModuleNotifier(Unit2.pas).AfterSave", 1.4},
                   {"IOTAModuleNotifier(Unit1.pas).AfterSave", 2}},
                  "||0.400 s|2.000 s"},
        TRuleCase{"AProjectsSave",
                  {},
                  {{"IOTAProjectNotifier(C:\\Src (v2)\\P.dproj).BeforeSave", 0},
                   {"IOTAModuleNotifier(P.dproj).AfterSave", 0.1},
                   {"IOTAProjectNotifier(C:\\Src (v2)\\P.dproj).AfterSave", 0.25}},
                  "||0.250 s"},
        TRuleCase{"ASaveUnderANewNameEndsNothing",
                  {},
                  {{"IOTAModuleNotifier(Unit1.pas).BeforeSave", 0}, {"IOTAModuleNotifier(Unit9.pas).AfterSave", 1}},
                  "|"}),
    [](const auto& info) { return std::string(info.param.FName); });

// Checks a rule twice: alone through PairRuleError, which gives the reason, and within a whole
// set, where a bad rule is dropped without stopping the good ones.
TEST(PairRules, ARuleThatDoesNotCompileIsRefusedWithPcre2sMessage) {
  struct {
    TLogUserPairRule FRule;
    // The reason opens with the failing expression in brackets, so "(" is reported as "(()". That
    // shows which of the two expressions is at fault: "([a)" names the end, "(a(b)" the begin. An
    // empty expression has a text of its own with nothing in brackets.
    const char* FError;  // the start of the reason; nullptr: taken
  } cases[] = {
      {{U("("), U("x"), {}}, "(() missing closing parenthesis"},
      {{U("x"), U("[a"), U("Group")}, "([a) missing terminating ]"},
      {{U(""), U("x"), {}}, "an empty expression matches every message"},
      {{U("x"), U(""), {}}, "an empty expression matches every message"},
      {{U("a(b"), U("c"), U("instance")}, "(a(b) missing closing parenthesis"},
      {{U("Before"), U("After"), U("instance")}, nullptr},
  };
  std::vector<TLogUserPairRule> all;
  for (const auto& c : cases) {
    const QString e = PairRuleError(c.FRule);
    if (c.FError) {
      // Only the start is compared, so whatever follows the library's message in the reason is
      // free to change.
      EXPECT_TRUE(e.startsWith(U(c.FError))) << e.toStdString();
    } else {
      EXPECT_EQ(e, QString());
    }
    // Broken rules are gathered along with the good one, so the set below holds five to refuse and
    // one to keep.
    all.push_back(c.FRule);
  }
  // Given all of them, the pairs keep only the one that compiles.
  TLogPairs pairs;
  pairs.SetUserRules(all);
  // Asserted rather than expected, since the next line reads element 0 and must not run on an
  // empty list.
  ASSERT_EQ(pairs.UserRules().size(), 1u);
  EXPECT_EQ(pairs.UserRules()[0].FBegin, U("Before"));
}

// Rules set or changed after the records are in: the pairs are found anew from the first record.
TEST(PairRules, ChangedRulesFindThePairsAnew) {
  // No built-in rule knows "Start" or "Stop", so the first Update leaves record 1 without a
  // duration.
  TMsgNotificationList store;
  TLogPairs pairs;
  store.Add(dStart, U("Start = Job: 1"), kivWizard);
  store.Add(dStart + dSecond, U("Stop = Job: 1"), kivWizard);
  pairs.Update(store);
  EXPECT_FALSE(pairs.EndsPair(TRecordIndex(1)));
  pairs.SetUserRules({{U("^Start"), U("^Stop"), U("Job")}});
  // The store has not grown since the last Update. Looking at new records alone would find nothing
  // here, so changed rules must make this call go back to the first record, where the begin is.
  pairs.Update(store);
  EXPECT_EQ(pairs.Duration(store, TRecordIndex(1)), U("1.000 s"));
  // Taking the rules away has to undo the pair found before: a duration left over from the old
  // rules would still show on record 1.
  pairs.SetUserRules({});
  pairs.Update(store);
  EXPECT_FALSE(pairs.EndsPair(TRecordIndex(1)));
}

// A pair never joins two sessions: a user's rule, or a module's save, begun before a restart and
// ended after it ends nothing; begun and ended after it, it pairs.
TEST(PairRules, NoPairJoinsTwoSessions) {
  // The restart lies 10 s after dStart. The begins at 1 and 2 s come before it, and all the rows
  // from 11 to 17 s after it.
  TLogSessions sessions;
  const double restart = dStart + 10 * dSecond;
  sessions.SetRecorded(
      {{dStart, U("000000000000000a"), 1, restart - dSecond}, {restart, U("000000000000000b"), 2, std::nullopt}});
  TMsgNotificationList store;
  for (const auto& [message, seconds] :
       std::vector<std::pair<const char*, int>>{{"Start = Job: 1", 1},
                                                {"IOTAModuleNotifier(Unit1.pas).BeforeSave", 2},
                                                {"Stop = Job: 1", 11},
                                                {"IOTAModuleNotifier(Unit1.pas).AfterSave", 12},
                                                {"Start = Job: 1", 13},
                                                {"IOTAModuleNotifier(Unit1.pas).BeforeSave", 14},
                                                {"Stop = Job: 1", 15},
                                                {"IOTAModuleNotifier(Unit1.pas).AfterSave", 17}})
    store.Add(dStart + seconds * dSecond, U(message), kivModuleNotifier);
  // The rows get the sessions here, and the pairs are reached through the rows, so this is how the
  // pairs learn where a session starts. The rules are set before RebuildRows, which then finds the
  // pairs with them.
  TLogRows rows(store, nullptr, &sessions);
  rows.Pairs().SetUserRules({{U("^Start"), U("^Stop"), U("Job")}});
  rows.RebuildRows();
  QStringList got;
  for (int32_t i = 0; i < int32_t(store.Count()); ++i) got << rows.Pairs().Duration(store, TRecordIndex(i));
  // Joined across the restart, the ends at 11 and 12 s would each show 10.000 s. Instead their
  // fields stay empty, and the ends at 15 and 17 s pair with the begins at 13 and 14 s, giving 2 s
  // and 3 s. The begins left open in the first session do not disturb those pairs.
  EXPECT_EQ(got.join(u'|').toStdString(), "||||||2.000 s|3.000 s");
}

// Many distinct texts: matched on several threads, each text once, every pair found.
TEST(PairRules, ManyTextsMatchedAcrossThreads) {
  TMsgNotificationList store;
  // Gives 60000 records, and no two texts are equal because each carries its own job number. Every
  // text must therefore be matched for itself, and no result can be reused from an earlier record.
  constexpr int iPairs = 30000;
  for (int i = 0; i < iPairs; ++i) {
    // Job i begins at second 2i and ends at 2i + 1, so each pair lasts 1 s and is closed before
    // the next one opens.
    store.Add(dStart + 2 * i * dSecond, QStringLiteral("Start = Job: %1").arg(i), kivWizard);
    store.Add(dStart + (2 * i + 1) * dSecond, QStringLiteral("Stop = Job: %1").arg(i), kivWizard);
  }
  TLogPairs pairs;
  pairs.SetUserRules({{U("^Start"), U("^Stop"), U("Job")}});
  pairs.Update(store);
  int64_t ended = 0;
  // Summed over every kind of end, so the check counts pairs whatever kinds they are grouped
  // under.
  for (const TLogDurationTotals& t : pairs.EndTotals()) ended += t.FCount;
  EXPECT_EQ(ended, iPairs);
  // The last record, number 59999, is the end of the last job. A piece of work lost at the tail of
  // the list would show here.
  EXPECT_EQ(pairs.Duration(store, TRecordIndex(2 * iPairs - 1)), U("1.000 s"));
}

// Records of two kinds of end, as the summary's durations count them over every row and over
// some.
TEST(PairStatistics, CountShortestMeanLongestAndTotalByTheKindThatEnds) {
  TMsgNotificationList store;
  // The three saves take 0.5, 2 and 0.001 s and the process 65.25 s. Only a record that ends a
  // pair counts, under the text of its message before " = ".
  const std::vector<TLine> lines = {
      {"IOTAModuleNotifier(A.pas).BeforeSave", 0},
      {"IOTAModuleNotifier(A.pas).AfterSave", 0.5},
      {"IOTAModuleNotifier(A.pas).BeforeSave", 10},
      {"IOTAModuleNotifier(A.pas).AfterSave", 12},
      {"IOTAModuleNotifier(A.pas).BeforeSave", 20},
      {"IOTAModuleNotifier(A.pas).AfterSave", 20.001},
      {"IOTADebufferNotifier90.ProcessCreated = Process: P.exe", 30},
      {"IOTADebufferNotifier90.ProcessDestroyed = Process: P.exe", 95.25},
  };
  for (const TLine& l : lines) store.Add(dStart + l.FSeconds * dSecond, U(l.FMessage), kivModuleNotifier);
  TLogPairs pairs;
  pairs.Update(store);
  // Row i shows record i: the plainest list of rows, with every record in it.
  std::vector<int32_t> records(lines.size());
  for (size_t i = 0; i < records.size(); ++i) records[i] = int32_t(i);
  // The saves add up to 2.501 s; divided by 3 that is 0.8337 s, shown as 0.834. Comparing the
  // whole text fixes the order of the lines and the tabs between the columns as well.
  const QString whole =
      U("Kind\tPairs\tShortest\tMean\tLongest\tTotal\n"
        "IOTADebufferNotifier90.ProcessDestroyed\t1\t65.250 s\t65.250 s\t65.250 s\t65.250 s\n"
        "IOTAModuleNotifier(A.pas).AfterSave\t3\t0.001 s\t0.834 s\t2.000 s\t2.501 s\n");
  // Every record a row (the totals the pairs keep), and the same rows named one by one.
  EXPECT_EQ(DurationsText(SummarizeDurations(store, pairs, records, nullptr)).toStdString(), whole.toStdString());
  std::vector<int32_t> matched(records.size());
  for (size_t i = 0; i < matched.size(); ++i) matched[i] = int32_t(i);
  // Passing a list of matched rows takes the way a search would, and must reach the same figures
  // as the null pointer, which means all rows.
  EXPECT_EQ(DurationsText(SummarizeDurations(store, pairs, records, &matched)).toStdString(), whole.toStdString());
  // Only the rows that end a pair count it, whether its begin is a row or not.
  const std::vector<int32_t> some = {3, 6};
  // Record 3 ends the save begun at 10 s, though that begin, record 2, is not among the rows.
  // Record 6 only begins a pair and adds no line.
  const std::vector<TLogDurationLine> got = SummarizeDurations(store, pairs, some, nullptr);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].FKind, U("IOTAModuleNotifier(A.pas).AfterSave"));
  EXPECT_EQ(got[0].FTotals.FCount, 1);
  // Totals and means are in milliseconds: 12 s less 10 s gives 2000.
  EXPECT_EQ(got[0].Mean(), 2000);
  // Records 0, 2 and 6 are all begins. With no end among the rows there is no line at all, rather
  // than lines with zero pairs.
  EXPECT_TRUE(SummarizeDurations(store, pairs, {0, 2, 6}, nullptr).empty());
}

// A log of rows over a store: compiles paired, a debug session whose begin the expression hides,
// and a message that JSON must escape.
class ExportedLog : public ::testing::Test {
 protected:
  // The two pairs overlap without nesting: the debug session begins at 0.125 s inside the compile
  // and ends at 5.5 s, after the compile's end at 2.35 s. That gives durations of 5.375 s on row 4
  // and 2.350 s on row 2, and leaves rows 0, 1 and 3 without one.
  void SetUp() override {
    // The literal with the accented name is cut before "e" because a hex escape takes in every hex
    // digit that follows: "\x9Fe" would be read as a single escape too large for a char.
    const struct {
      double FSeconds;
      const char* FMessage;
      TTrelIDENotification FCategory;
    } lines[] = {
        {0, "IOTACompileNotifier.ProjectCompileStarted = Project: P.dproj, Mode: cmOTAMake", kivCompileNotifier},
        {0.125, "IOTADebufferNotifier90.ProcessCreated = Process: \"P\".exe", kivDebuggerNotifier},
        {2.35, "IOTACompileNotifier.ProjectCompileFinished = Project: P.dproj, Result: crOTASucceeded",
         kivCompileNotifier},
        {3,
         "IOTAModuleNotifier(Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC.pas).Modified",
         kivModuleNotifier},
        {5.5, "IOTADebufferNotifier90.ProcessDestroyed = Process: \"P\".exe", kivDebuggerNotifier},
    };
    for (const auto& l : lines) FStore.Add(dStart + l.FSeconds * dSecond, U(l.FMessage), l.FCategory);
    // FRows was built over an empty store, so it has to be rebuilt once the records are in.
    FRows.RebuildRows();
  }
  // Writes the rows and returns the file's bytes. Each call writes over the same file, so a test
  // that opens "/out" afterwards gets the latest export. The failure check is an EXPECT because
  // ASSERT macros return without a value and do not compile in a function that returns one.
  QByteArray Export(TLogExportFormat eFormat, bool boolDurations) {
    const QString file = FDir.path() + U("/out");
    EXPECT_EQ(TLogExport::WriteRows(FRows, file, eFormat, boolDurations), QString());
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir FDir;
  TMsgNotificationList FStore;
  // Refers to FStore and so must be declared after it: members are built in order and destroyed in
  // reverse, which keeps the store alive as long as the rows.
  TLogRows FRows{FStore};
};

TEST_F(ExportedLog, CsvAndJsonLinesCarryTheDurationsWhileTheColumnIsShown) {
  // Records end in CR LF, so splitting at LF leaves a CR on each piece. Seven pieces are the
  // header, five rows and the empty rest after the last LF.
  const QList<QByteArray> csv = Export(TLogExportFormat::Csv, true).split('\n');
  ASSERT_EQ(csv.size(), 7);
  EXPECT_EQ(csv[0], "time,category,message,duration\r");
  // A row without a duration still has the field, left empty, so that every record has as many
  // fields as the header.
  EXPECT_TRUE(csv[1].endsWith("cmOTAMake\",\r")) << csv[1].toStdString();
  EXPECT_TRUE(csv[3].endsWith("crOTASucceeded\",2.350\r")) << csv[3].toStdString();
  EXPECT_TRUE(csv[5].endsWith(",5.375\r")) << csv[5].toStdString();
  // Hidden, the column is not exported.
  EXPECT_EQ(Export(TLogExportFormat::Csv, false).split('\n')[0], "time,category,message\r");
  // Trimmed first, or the line feed at the end would add an empty sixth piece.
  const QList<QByteArray> jsonl = Export(TLogExportFormat::JsonLines, true).trimmed().split('\n');
  ASSERT_EQ(jsonl.size(), 5);
  // In seconds; -1 marks a row that must have no "duration" key at all, neither null nor zero.
  const double want[] = {-1, -1, 2.35, -1, 5.375};
  for (int i = 0; i < 5; ++i) {
    QJsonParseError e;
    const QJsonObject o = QJsonDocument::fromJson(jsonl[i], &e).object();
    ASSERT_EQ(e.error, QJsonParseError::NoError) << jsonl[i].toStdString();
    EXPECT_EQ(o.contains(U("duration")), want[i] >= 0) << i;
    if (want[i] >= 0) {
      EXPECT_DOUBLE_EQ(o.value(U("duration")).toDouble(), want[i]);
    }
  }
  // Parsing turns 2.350 into 2.35, so the three decimals can only be checked in the raw text.
  EXPECT_TRUE(jsonl[2].endsWith(", \"duration\": 2.350}"));
  EXPECT_FALSE(Export(TLogExportFormat::JsonLines, false).contains("duration"));
}

// Opened again, an export shows the durations it holds, exactly: the rows that began them need not
// be in it, and its times to the millisecond would give others (a save begun at 6.0004 s and ended
// at 6.4006 s took 0.400 s; the times written, 6.000 and 6.401, are 0.401 s apart). Exported
// again with its durations, the file is the same.
TEST_F(ExportedLog, OpenedAgainAnExportGivesTheDurationsItHolds) {
  // The stamps fall between whole milliseconds on purpose. Rounded before the subtraction they
  // would give 401 ms; the difference, 0.4002 s, rounds to 400.
  FStore.Add(dStart + 6.0004 * dSecond, U("IOTAModuleNotifier(A.pas).BeforeSave"), kivModuleNotifier);
  FStore.Add(dStart + 6.4006 * dSecond, U("IOTAModuleNotifier(A.pas).AfterSave"), kivModuleNotifier);
  FRows.RebuildRows();
  // Hides the begins of the compile and of the debug session, but keeps BeforeSave, as "Save"
  // matches both. Four rows are left to export, and for two of them the duration can be had from
  // nowhere but the file.
  FRows.SetRegExFilter(U("Finished|Destroyed|Save"));
  FRows.FilterMessages();
  for (const TLogExportFormat format : {TLogExportFormat::Csv, TLogExportFormat::JsonLines}) {
    const QByteArray exported = Export(format, true);
    TMsgNotificationList store;
    // The name "out" has no extension, so it says nothing about which of the two formats the file
    // is in.
    const TLogOpened opened = OpenLogFile(FDir.path() + U("/out"), store);
    ASSERT_TRUE(opened.FOpened) << opened.FNotice.toStdString();
    EXPECT_TRUE(opened.FDurationsGiven);
    TLogRows rows(store);
    // Given before the rows are built, the durations read from the file stand in place of any
    // worked out from the stamps.
    rows.Pairs().SetGivenDurations(opened.FDurations);
    rows.RebuildRows();
    QStringList got;
    for (int32_t i = 0; i < int32_t(store.Count()); ++i) got << rows.Pairs().Duration(store, TRecordIndex(i));
    // The empty third field is the BeforeSave row. The last would read 0.401 s if it came from the
    // times written in the file.
    EXPECT_EQ(got.join(u'|').toStdString(), "2.350 s|5.375 s||0.400 s");
    std::vector<int32_t> all(size_t(store.Count()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = int32_t(i);
    const std::vector<TLogDurationLine> lines = SummarizeDurations(store, rows.Pairs(), all, nullptr);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back().FKind, U("IOTAModuleNotifier(A.pas).AfterSave"));
    // The summary uses the given durations too: 400 ms, the same as the row shows.
    EXPECT_EQ(lines.back().FTotals.FTotal, 400);
    const QString again = FDir.path() + U("/again");
    ASSERT_EQ(TLogExport::WriteRows(rows, again, format, true), QString());
    QFile f(again);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte, so times, quoting and durations must all survive being read and
    // written again.
    EXPECT_EQ(f.readAll(), exported);
  }
  // Without its Duration column, an export gives none: the rules find them.
  Export(TLogExportFormat::Csv, false);
  TMsgNotificationList store;
  EXPECT_FALSE(OpenLogFile(FDir.path() + U("/out"), store).FDurationsGiven);
}

TEST_F(ExportedLog, TheTraceIsJsonWithAnEventARowAndASpanAPair) {
  // The debug session's begin hidden by the expression: its end is exported, its span is not.
  FRows.SetRegExFilter(U("Compile|Modified|Destroyed"));
  FRows.FilterMessages();
  QJsonParseError e;
  const QJsonDocument doc = QJsonDocument::fromJson(Export(TLogExportFormat::Trace, false), &e);
  ASSERT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString();
  ASSERT_TRUE(doc.isObject());
  const QJsonArray events = doc.object().value(U("traceEvents")).toArray();
  // Events are sorted by "ph": "i" is a point in time, "X" a span with a length, and anything else
  // lands in names, where it is later checked to be "M". The pid is 1 throughout, so a viewer puts
  // all of them under one process.
  std::vector<QJsonObject> instants, spans, names;
  for (const QJsonValue& v : events) {
    const QJsonObject o = v.toObject();
    const QString ph = o.value(U("ph")).toString();
    (ph == U("i") ? instants : ph == U("X") ? spans : names).push_back(o);
    EXPECT_EQ(o.value(U("pid")).toInt(), 1);
  }
  ASSERT_EQ(instants.size(), 4u);
  // Times are in microseconds from the first row, so 2.35 s becomes 2350000, and the thread id is
  // the category's number. The four rows stand in the order of the instants, which the loop below
  // relies on when it uses one index for both.
  const struct {
    const char* FName;
    const char* FCategory;
    int FTid;
    qint64 FTs;
  } rows[] = {
      {"IOTACompileNotifier.ProjectCompileStarted", "Compile Notifications", kivCompileNotifier, 0},
      {"IOTACompileNotifier.ProjectCompileFinished", "Compile Notifications", kivCompileNotifier, 2350000},
      {"IOTAModuleNotifier(Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC.pas).Modified",
       "Module Notifications", kivModuleNotifier, 3000000},
      {"IOTADebufferNotifier90.ProcessDestroyed", "Debugger Notifications", kivDebuggerNotifier, 5500000},
  };
  for (size_t i = 0; i < instants.size(); ++i) {
    const QJsonObject& o = instants[i];
    EXPECT_EQ(o.value(U("name")).toString(), U(rows[i].FName)) << i;
    EXPECT_EQ(o.value(U("cat")).toString(), U(rows[i].FCategory)) << i;
    EXPECT_EQ(o.value(U("s")).toString(), U("t")) << i;
    EXPECT_EQ(o.value(U("tid")).toInt(), rows[i].FTid) << i;
    // JSON numbers are read as doubles, which hold whole microseconds of this size exactly, so the
    // cast loses nothing.
    EXPECT_EQ(qint64(o.value(U("ts")).toDouble()), rows[i].FTs) << i;
    EXPECT_TRUE(o.value(U("args")).toObject().value(U("message")).toString().startsWith(U(rows[i].FName))) << i;
  }
  // Compares the full message, since the quotes in it would break the JSON if they were not
  // escaped, and must come back unchanged.
  EXPECT_EQ(instants[3].value(U("args")).toObject().value(U("message")).toString(),
            U("IOTADebufferNotifier90.ProcessDestroyed = Process: \"P\".exe"));
  // One span, the compile's, on the row that begins it.
  ASSERT_EQ(spans.size(), 1u);
  // The span carries the begin's name and time, though the duration in the list stands on the end
  // row. It is written even though this export was asked for without the duration column.
  EXPECT_EQ(spans[0].value(U("name")).toString(), U("IOTACompileNotifier.ProjectCompileStarted"));
  EXPECT_EQ(spans[0].value(U("ts")).toInt(), 0);
  EXPECT_EQ(spans[0].value(U("dur")).toInt(), 2350000);
  EXPECT_EQ(spans[0].value(U("tid")).toInt(), int(kivCompileNotifier));
  // Each thread named after its category, once.
  std::map<int, QString> threads;
  for (const QJsonObject& o : names) {
    EXPECT_EQ(o.value(U("ph")).toString(), U("M"));
    EXPECT_EQ(o.value(U("name")).toString(), U("thread_name"));
    threads[o.value(U("tid")).toInt()] = o.value(U("args")).toObject().value(U("name")).toString();
  }
  EXPECT_EQ(threads, (std::map<int, QString>{{kivCompileNotifier, U("Compile Notifications")},
                                             {kivDebuggerNotifier, U("Debugger Notifications")},
                                             {kivModuleNotifier, U("Module Notifications")}}));
}

// No rows: an empty list of events, still JSON. A clock set back between a pair's rows: times
// before the first, and a span of no length rather than a negative one.
TEST(Trace, NoRowsAndAClockSetBack) {
  QTemporaryDir dir;
  const QString file = dir.path() + U("/t.json");
  // Reads the file anew at each call. One that cannot be opened or parsed gives an empty object,
  // in which "traceEvents" is missing and counts zero events.
  auto read = [&] {
    QFile f(file);
    return QJsonDocument::fromJson(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray()).object();
  };
  ASSERT_EQ(TLogExport::WriteFile(file, TLogExportFormat::Trace, 0, [](qsizetype) { return TLogExportRow(); }),
            QString());
  EXPECT_EQ(read().value(U("traceEvents")).toArray().size(), 0);
  // The begin and end texts are kept in named strings because a row refers to its message rather
  // than owning it, so they must outlive the call that writes the rows.
  const QString begin = U("IOTADebufferNotifier90.ProcessCreated = Process: P.exe");
  const QString end = U("IOTADebufferNotifier90.ProcessDestroyed = Process: P.exe");
  ASSERT_EQ(
      TLogExport::WriteFile(file, TLogExportFormat::Trace, 2,
                            [&](qsizetype i) {
                              // Row 0, the begin, is at dStart and row 1, the end, one second
                              // earlier. Each names the other as its partner, 1 - i turning 0 into
                              // 1 and 1 into 0, and carries the partner's time, computed by the
                              // same formula.
                              TLogExportRow r{dStart - double(i) * dSecond, kivDebuggerNotifier, i == 0 ? begin : end};
                              r.FId = i;
                              r.FPartner = 1 - i;
                              r.FPartnerDateTime = dStart - double(1 - i) * dSecond;
                              return r;
                            }),
      QString());
  const QJsonArray events = read().value(U("traceEvents")).toArray();
  // Two instants, one span and one thread name, as both rows share a category.
  ASSERT_EQ(events.size(), 4);
  // The end row lies one second before the first, so its time is negative and is kept so. The
  // span's length would also be -1000000 and becomes 0.
  EXPECT_EQ(events[1].toObject().value(U("ts")).toInt(), -1000000);
  EXPECT_EQ(events[2].toObject().value(U("ph")).toString(), U("X"));
  EXPECT_EQ(events[2].toObject().value(U("dur")).toInt(), 0);
}

// The user's pair rules kept with the settings, in order; one that does not compile is left out.
TEST(PairRuleSettings, KeptInOrderAndABrokenOneLeftOut) {
  QTemporaryDir dir;
  const QString path = dir.path() + U("/s.conf");
  TLogSettings v;
  // The second rule has a comma and a bar in it: in an INI file an unquoted comma separates the
  // items of a list, so the expression must come back whole and not split.
  v.FPairRules = {{U("Started"), U("Finished"), U("Project")}, {U("a, b|c"), U("d"), {}}};
  {
    // The block matters: QSettings writes its changes out when it is destroyed, so the file is
    // complete before the next block opens it.
    QSettings s(path, QSettings::IniFormat);
    WriteLogSettings(s, v);
    // Written only once there are rules.
    QSettings d(dir.path() + U("/d.conf"), QSettings::IniFormat);
    WriteLogSettings(d, TLogSettings());
    EXPECT_FALSE(d.allKeys().join(u' ').contains(U("PairRules")));
  }
  {
    QSettings s(path, QSettings::IniFormat);
    EXPECT_TRUE(ReadLogSettings(s).FPairRules == v.FPairRules);
    // Entries are numbered from 1, so this breaks the first rule and leaves the second as it was.
    s.setValue(U("LogView/PairRules/1/Begin"), U("("));
  }
  QSettings s(path, QSettings::IniFormat);
  const std::vector<TLogUserPairRule> kept = ReadLogSettings(s).FPairRules;
  // The rule after the broken one is still read and moves up to index 0; reading does not stop at
  // the first bad entry.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].FBegin, U("a, b|c"));
}

}  // namespace
