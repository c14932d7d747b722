// The sessions of a log, without a window: each life recorded in the sessions file under the log's
// lock, across a load, an unload, a kill, two instances and a clock set back; the rows of a session
// picked; pairs that never join two sessions; the rule above each session's first row; and the
// sessions file's lines (what is not one is not ours).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "TestHome.h"
#include "TrelLogFileKeeper.h"
#include "TrelLogPaintSource.h"
#include "TrelLogRows.h"
#include "TrelLogSessions.h"
#include "TrelLogSessionsFile.h"
#include "TrelMsgNotificationList.h"

namespace {
using TSession = TLogSessions::TSession;
QString U(const char* s) { return QString::fromUtf8(s); }

QString LogPath() {
  const QString folder = TestHome() + QStringLiteral("/sessions");
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  return folder + QStringLiteral("/TrelIDENotifiers.log");
}
QByteArray ReadAll(const QString& strPath) {
  QFile f(strPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}
// A process id that no longer runs: a child that has ended.
int64_t GonePid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}
// The sessions as the menu lists them: "records [start..end]" each, "running" or "open" after it.
std::vector<std::string> Listed(const TLogSessions& Sessions, const TMsgNotificationList& Store) {
  std::vector<std::string> out;
  for (const TLogSessions::TListed& l : Sessions.List(Store))
    out.push_back(std::to_string(l.FRecords) + " [" + std::to_string(int(l.FStart)) + ".." +
                  std::to_string(int(l.FEnd)) + "]" +
                  (l.FRunning ? " running"
                   : l.FOpen  ? " open"
                              : ""));
  return out;
}
// One life of a window over the log at Path: begun at dtStart over the records read (Loaded),
// recording Times, ended at dtEnd unless killed (none).
struct TLife {
  TLogFileKeeper FKeeper;
  TLogSessions FSessions;
  TLogSessionRecorder FRecorder{FKeeper, FSessions};
  TMsgNotificationList FStore;
  TLife(const QString& strPath, double dtStart, const std::vector<double>& Loaded) : FKeeper(strPath) {
    for (double t : Loaded) FStore.Add(t, U("loaded"), kivWizard);
    FRecorder.Begin(dtStart, FStore);
  }
  void Record(double dtTime) { FStore.Add(dtTime, U("recorded"), kivWizard); }
};
}  // namespace

TEST(LogSessions, EachLifeIsRecordedAcrossLoadsUnloadsAndKills) {
  const QString log = LogPath();
  const QString file = TLogSessionsFile::PathFor(log);
  {
    TLife first(log, 100, {});
    first.Record(101);
    first.Record(102);
    first.FRecorder.End(103);
  }
  std::vector<TSession> read;
  QString why;
  ASSERT_TRUE(TLogSessionsFile::Read(file, read, why));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].FStart, 100);
  EXPECT_EQ(read[0].FEnd, std::optional<double>(103));
  // The next start: the first life with its records (the log kept them), and this one running.
  {
    TLife second(log, 110, {101, 102});
    second.Record(111);
    EXPECT_EQ(Listed(second.FSessions, second.FStore),
              (std::vector<std::string>{"2 [100..103]", "1 [110..111] running"}));
    // Killed: no end is written.
  }
  // A kill leaves a session open, ending at its last record; one none of whose records the log
  // keeps (the retention dropped the first's) is no session of it any more.
  {
    TLife third(log, 120, {111});
    EXPECT_EQ(Listed(third.FSessions, third.FStore),
              (std::vector<std::string>{"1 [110..111] open", "0 [120..120] running"}));
    third.FRecorder.End(121);
  }
  ASSERT_TRUE(TLogSessionsFile::Read(file, read, why));
  ASSERT_EQ(read.size(), 2u) << ReadAll(file).toStdString();
  EXPECT_EQ(read[0].FStart, 110);
  EXPECT_FALSE(read[0].FEnd.has_value());
  // A life that recorded nothing and ended is no session at the next start, nor is one killed
  // whose process is gone; one of another instance still running is kept.
  TSession gone{130, U("00000000000000aa"), GonePid(), std::nullopt};
  TSession running{131, U("00000000000000bb"), int64_t(::getppid()), std::nullopt};
  read.push_back(gone);
  read.push_back(running);
  ASSERT_TRUE(TLogSessionsFile::Write(file, read, why));
  TLife fourth(log, 140, {111});
  const std::vector<TSession>& kept = fourth.FSessions.Recorded();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].FStart, 110);
  EXPECT_EQ(kept[1].FId, running.FId);
  EXPECT_EQ(kept[2].FId, fourth.FRecorder.Id());
  EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, 0) << "the file is private";
}

TEST(LogSessions, ARecordBelongsToTheLatestSessionBegunAtOrBeforeIt) {
  // Two instances on one log: the first began at 100, the second at 105 while it ran; the first's
  // records stamped after 105 belong to the second.
  const QString log = LogPath();
  TLogSessions sessions;
  sessions.SetRecorded({{100, U("000000000000000a"), 1, 200}, {105, U("000000000000000b"), 2, 200}});
  TMsgNotificationList store;
  for (double t : {101.0, 103.0, 106.0, 107.0}) store.Add(t, U("first's"), kivWizard);
  for (double t : {105.5, 108.0}) store.Add(t, U("second's"), kivWizard);
  EXPECT_EQ(Listed(sessions, store), (std::vector<std::string>{"2 [100..200]", "4 [105..200]"}));
  // A clock set back: the second began at 95 by its clock, after the first (100..103). Its record
  // at 96 is its own; its record at 101, stamped after the first began, is taken for the first's;
  // and a record of the first stamped before any session began (the clock set back within it)
  // joins the records kept before sessions were recorded, a session of their own.
  sessions.SetRecorded({{100, U("000000000000000a"), 1, 103}, {95, U("000000000000000b"), 2, 110}});
  TMsgNotificationList back;
  for (double t : {100.5, 102.0, 90.0}) back.Add(t, U("first's"), kivWizard);
  for (double t : {96.0, 101.0}) back.Add(t, U("second's"), kivWizard);
  EXPECT_EQ(sessions.Recorded().front().FStart, 95) << "kept in the order they began";
  EXPECT_EQ(Listed(sessions, back), (std::vector<std::string>{"1 [90..90]", "1 [95..110]", "3 [100..103]"}));
  // A log with no sessions recorded is one session.
  EXPECT_EQ(Listed(TLogSessions(), back), (std::vector<std::string>{"5 [90..102]"}));
}

TEST(LogSessions, ASessionPickedLeavesTheOtherRecordsWithoutARow) {
  TLogSessions sessions;
  sessions.SetRecorded({{100, U("000000000000000a"), 1, 103}, {110, U("000000000000000b"), 2, std::nullopt}});
  sessions.SetRunning(U("000000000000000b"));
  TMsgNotificationList store;
  for (double t : {50.0, 101.0, 102.0, 111.0}) store.Add(t, U("IOTAWizard.Execute"), kivWizard);
  TLogRows rows(store, nullptr, &sessions);
  rows.RebuildRows();
  const std::vector<TLogSessions::TListed> listed = sessions.List(store);
  ASSERT_EQ(listed.size(), 3u);
  rows.SetRegExFilter(U("Wizard"));
  rows.FilterMessages();
  rows.ShowSession(listed[1].FSpan);
  EXPECT_EQ(rows.Visible().RowCount(), 2);
  EXPECT_EQ(rows.CountsText(), U("Showing 2 of 4 Messages"));
  EXPECT_EQ(rows.Expression().Text(), U("Wizard")) << "the expression stays";
  // A record still to come outside the session picked gets no row; the one running takes them.
  EXPECT_FALSE(rows.AddViewItem(store.Add(112, U("IOTAWizard.Execute"), kivWizard)).Valid());
  rows.ShowSession(listed[2].FSpan);
  EXPECT_TRUE(rows.AddViewItem(store.Add(113, U("IOTAWizard.Execute"), kivWizard)).Valid());
  EXPECT_EQ(rows.Visible().RowCount(), 3);
  rows.ShowSession(TLogTimeSpan());
  EXPECT_EQ(rows.Visible().RowCount(), 6);
}

TEST(LogSessions, PairsNeverJoinTwoSessionsAndRulesMarkEachSessionsFirstRow) {
  TLogSessions sessions;
  sessions.SetRecorded({{100, U("000000000000000a"), 1, 103}, {110, U("000000000000000b"), 2, std::nullopt}});
  TMsgNotificationList store;
  const auto started = U("IOTACompileNotifier.ProjectCompileStarted = Project: P.dproj, Mode: cmOTAMake");
  const auto finished = U("IOTACompileNotifier.ProjectCompileFinished = Project: P.dproj, Result: crOTASucceeded");
  // A compile started before a restart and one finished after it; then one begun and ended after.
  const TRecordIndex begin1 = store.Add(101, started, kivCompileNotifier);
  const TRecordIndex end1 = store.Add(111, finished, kivCompileNotifier);
  const TRecordIndex begin2 = store.Add(112, started, kivCompileNotifier);
  const TRecordIndex end2 = store.Add(113, finished, kivCompileNotifier);
  TLogRows rows(store, nullptr, &sessions);
  rows.RebuildRows();
  EXPECT_FALSE(rows.Pairs().Partner(begin1).Valid());
  EXPECT_FALSE(rows.Pairs().Partner(end1).Valid());
  EXPECT_EQ(rows.Pairs().Partner(end2), begin2);
  // Without sessions (one), the first pair holds.
  TLogRows one(store);
  one.RebuildRows();
  EXPECT_EQ(one.Pairs().Partner(end1), begin1);
  TLogPaintSource paint(rows);
  EXPECT_FALSE(paint.StartsSession(TVisibleRow(1))) << "off until Session Rules";
  paint.SetSessionRules(true);
  std::vector<bool> starts;
  for (int r = 0; r < 4; ++r) starts.push_back(paint.StartsSession(TVisibleRow(r)));
  EXPECT_EQ(starts, (std::vector<bool>{false, true, false, false}));
}

TEST(LogSessions, TheFileHoldsOnlySessionsAndAnythingElseIsNotOurs) {
  const std::vector<TSession> sessions = {{46447.375, U("0123456789abcdef"), 4321, 46447.5},
                                          {46447.625, U("fedcba9876543210"), 99, std::nullopt}};
  const QByteArray text = TLogSessionsFile::Format(sessions);
  EXPECT_EQ(text.toStdString(), std::string("46447.375000000000|0123456789abcdef|4321|46447.500000000000\r\n"
                                            "46447.625000000000|fedcba9876543210|99|\r\n"));
  std::vector<TSession> read;
  ASSERT_TRUE(TLogSessionsFile::Parse(text + "\r\n", read));
  EXPECT_EQ(read, sessions);
  const struct {
    const char* FName;
    const char* FLine;
  } bad[] = {
      {"three fields", "46447.375|0123456789abcdef|4321"},
      {"an id too short", "46447.375|0123456789abcde|4321|"},
      {"an id in capitals", "46447.375|0123456789ABCDEF|4321|"},
      {"a time that is no number", "soon|0123456789abcdef|4321|"},
      {"a date past 9999", "3000000|0123456789abcdef|4321|"},
      {"a negative process", "46447.375|0123456789abcdef|-1|"},
      {"the user's notes", "remember to buy milk"},
  };
  for (const auto& b : bad) {
    qsizetype line = 0;
    EXPECT_FALSE(TLogSessionsFile::Parse(QByteArray(text + b.FLine + "\r\n"), read, &line)) << b.FName;
    EXPECT_EQ(line, 3) << b.FName;
  }
  // What stands at the path and is not ours is neither read nor written over by a start.
  const QString log = LogPath();
  const QString file = TLogSessionsFile::PathFor(log);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("the user's notes\n");
  f.close();
  QStringList notices;
  {
    TLogFileKeeper keeper(log);
    TLogSessions live;
    TLogSessionRecorder recorder(keeper, live);
    recorder.OnNotice = [&](const QString& s) { notices << s; };
    recorder.Begin(100, TMsgNotificationList());
    EXPECT_EQ(live.Recorded().size(), 1u) << "this session, in memory";
    recorder.End(101);
  }
  EXPECT_EQ(ReadAll(file), QByteArray("the user's notes\n"));
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0].contains(U("is not read: its line 1 is no session (START|ID|PID|END); it is left as it is")))
      << notices[0].toStdString();
}
