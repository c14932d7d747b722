// Reading one notification whole, on the log data alone: the details pane's rows from a message's
// parts (its arguments, lists, none, a bare value), the arguments that differ from the last earlier
// row of the same kind, and kinds across instances: hidden in every file, and the summary grouped.
#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "TrelLogDetails.h"
#include "TrelLogKinds.h"
#include "TrelLogRows.h"
#include "TrelLogSettings.h"
#include "TrelLogSummaryGroups.h"

namespace {

// Checks how a notification's message text is taken apart and how its kind, the text before " = ",
// is used to compare, hide and group records. The details tests flatten rows into one string with
// Text, so a whole result is compared at once. The hidden-kinds tests follow an entry from its
// making through matching by text and by record to the settings file and back. The summary test
// adds up lines that differ in their instance alone.
QString U(const char* s) { return QString::fromUtf8(s); }

// The rows as one text: "Name=Value" each, joined by " | ", a differing argument with a "*".
std::string Text(const std::vector<TLogDetailRow>& Rows) {
  // List values hold one item per line, so line breaks are shown as "/" to keep the result on one
  // line. FValue is copied first because QString::replace changes the string in place.
  QStringList out;
  for (const TLogDetailRow& r : Rows)
    out << (r.FDiffers ? QStringLiteral("*") : QString()) + r.FName + u'=' + QString(r.FValue).replace(u'\n', u'/');
  return out.join(QStringLiteral(" | ")).toStdString();
}

TEST(Details, RowsFromTheMessagesParts) {
  const struct {
    const char* FName;
    const char* FMessage;
    const char* FRows;  // after Time, Category and Kind
  } cases[] = {
      {"arguments", "IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: Unit1.pas, Cancel: False",
       "Instance= | NotifyCode=ofnFileOpened | FileName=Unit1.pas | Cancel=False"},
      {"an instance and no arguments", "IOTAModuleNotifier(Unit1.pas).AfterSave", "Instance=Unit1.pas"},
      {"a project's whole name", "IOTAProjectNotifier(C:\\Src (v2)\\P.dproj).Modified",
       "Instance=C:\\Src (v2)\\P.dproj"},
      {"a set, one item a line", "IOTAEditorNotifier.WindowShow = State: [wsEnabled, wsChecked], Show: True",
       "Instance= | State=wsEnabled/wsChecked | Show=True"},
      {"an empty set as written", "X.M = State: [], Show: True", "Instance= | State=[] | Show=True"},
      {"a string list, one line a line", "IOTAVersionControlNotifier.IsFileManaged = IdentList: a.pas\\nb.pas\\n",
       "Instance= | IdentList=a.pas/b.pas"},
      {"a value holding \", \"", "X.M = Connection: svn://x/a, b %1, Mode: 2",
       "Instance= | Connection=svn://x/a, b %1 | Mode=2"},
      {"a quoted value as written", "X(U.pas).GetOverwriteFileName = Index: 0, Result: ''",
       "Instance=U.pas | Index=0 | Result=''"},
      {"a bare value, without a name", "IOTAWizard.GetName = TrelIDENotifier", "Instance= | =TrelIDENotifier"},
      {"not a notifier's line", "hello = a: 1", "Instance= | a=1"},
      {"no arguments at all", "hello world", "Instance="},
  };
  for (const auto& c : cases) {
    // The same category is passed for every message, so the Category row must come from this
    // argument and not from the interface named in the text.
    const std::vector<TLogDetailRow> rows = TLogDetails::Rows(U(c.FMessage), U("TIME"), kivEditorNotifier);
    // Time, Category, Kind and Instance must be there even for "hello world"; the lines below
    // index them without a further check.
    ASSERT_GE(rows.size(), size_t(4)) << c.FName;
    EXPECT_EQ(Text({rows[0], rows[1]}), "Time=TIME | Category=Editor Notifications") << c.FName;
    const QString message = U(c.FMessage);
    EXPECT_EQ(rows[2].FName, U("Kind"));
    // The kind ends at the first " = ", so "hello = a: 1" gives "hello". indexOf returns -1 when
    // there is none, and then the whole message is the kind.
    EXPECT_EQ(rows[2].FValue, message.left(message.indexOf(U(" = ")) < 0 ? message.size() : message.indexOf(U(" = "))))
        << c.FName;
    EXPECT_EQ(Text({rows.begin() + 3, rows.end()}), c.FRows) << c.FName;
    // The first four rows describe the record itself; FArgument must be set from the fifth on.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].FArgument, i >= 4) << c.FName << " " << i;
  }
}

TEST(Details, ArgumentsThatDifferFromTheEarlierRow) {
  // Arguments are judged from the newer message's side: one it alone has is marked, one it lacks
  // has no row to mark and adds nothing to the count. A repeated name is matched by its place, so
  // in "F: x, F: y" against "F: x, F: z" the second F alone differs.
  const struct {
    const char* FName;
    const char* FNow;
    const char* FEarlier;
    const char* FRows;  // the arguments, a differing one with a "*"
    int FMarked;
  } cases[] = {
      {"one value changed", "K = A: 1, B: 2", "K = A: 1, B: 3", "A=1 | *B=2", 1},
      {"the same", "K = A: 1, B: 2", "K = A: 1, B: 2", "A=1 | B=2", 0},
      {"an argument the earlier row lacks", "K = A: 1, B: 2", "K = A: 1", "A=1 | *B=2", 1},
      {"one it has and this lacks: nothing to mark", "K = A: 1", "K = A: 1, B: 2", "A=1", 0},
      {"a list's items", "K = S: [a, b]", "K = S: [a, c]", "*S=a/b", 1},
      {"a name twice, by its place", "K = F: x, F: y", "K = F: x, F: z", "F=x | *F=y", 1},
      {"a bare value", "K = v2", "K = v1", "*=v2", 1},
      {"no arguments", "K", "K", "", 0},
  };
  for (const auto& c : cases) {
    std::vector<TLogDetailRow> rows = TLogDetails::Rows(U(c.FNow), QString(), kivWizard);
    // The earlier record is passed as its raw message, and the result is the number of rows
    // marked.
    EXPECT_EQ(TLogDetails::MarkDifferences(rows, U(c.FEarlier)), c.FMarked) << c.FName;
    for (size_t i = 0; i < 4; ++i)
      EXPECT_FALSE(rows[i].FDiffers) << c.FName << ": the record's own rows are not compared";
    EXPECT_EQ(Text({rows.begin() + 4, rows.end()}), c.FRows) << c.FName;
  }
}

TEST(Details, PreviousRowOfTheSameKindAmongTheVisibleRows) {
  TMsgNotificationList store;
  // Records 0..5: two kinds in turn, one of another category, one of a third kind.
  const char* messages[] = {"K = A: 1", "L = A: 1", "K = A: 2", "K = A: 3", "M", "K = A: 4"};
  // Record 3 gets another category but keeps kind K, so the filter below can hide it. Until then
  // it counts as the earlier row for record 5: the category plays no part in the match.
  for (int i = 0; i < 6; ++i) store.Add(1.0, U(messages[i]), i == 3 ? kivIDENotifier : kivWizard);
  TLogRows rows(store);
  rows.RebuildRows();
  // The reference is held across the second RebuildRows below and must show the new rows then.
  const TLogVisibleRows& v = rows.Visible();
  // A value of -1 means that there is no earlier row, and also answers a row outside the list.
  auto previous = [&](int iRow) { return TLogDetails::PreviousOfKind(store, v, TVisibleRow(iRow)).Value(); };
  EXPECT_EQ(previous(5), 3);
  EXPECT_EQ(previous(3), 2);
  EXPECT_EQ(previous(2), 0);
  EXPECT_EQ(previous(0), -1) << "the first of its kind";
  EXPECT_EQ(previous(4), -1) << "a kind of its own";
  EXPECT_EQ(previous(6), -1) << "no such row";
  EXPECT_EQ(previous(-1), -1);
  // A hidden category leaves its rows out: the earlier row is the one the list shows.
  TTrelIDENotifications noIde = TTrelIDENotifications::All();
  noIde.Exclude(kivIDENotifier);
  rows.SetMessageFilter(noIde);
  rows.RebuildRows();
  ASSERT_EQ(v.VisibleCount(), 5);
  // With record 3 hidden, the rows are records 0, 1, 2, 4 and 5. Row 4 is record 5, whose nearest
  // earlier K is now record 2.
  EXPECT_EQ(v.RecordOf(TVisibleRow(4)).Value(), 5);
  EXPECT_EQ(previous(4), 2);
}

TEST(HiddenKinds, HideOneKindInEveryInstance) {
  // An entry for every instance has "(*)" in place of the instance, or added where the kind had
  // none; the menu text drops it again. A text that isn't a notifier's kind passes through
  // unchanged.
  const struct {
    const char* FKind;
    const char* FEntry;  // what hides it in every instance
    const char* FText;   // the entry as the menu names it
  } cases[] = {
      {"IOTAModuleNotifier(Unit1.pas).Modified", "IOTAModuleNotifier(*).Modified", "IOTAModuleNotifier.Modified"},
      {"IOTAModuleNotifier80(Unit1.pas).ModuleRenamed", "IOTAModuleNotifier80(*).ModuleRenamed",
       "IOTAModuleNotifier80.ModuleRenamed"},
      {"IOTAIDENotifier.FileNotification", "IOTAIDENotifier(*).FileNotification", "IOTAIDENotifier.FileNotification"},
      {"not a notifier's kind", "not a notifier's kind", "not a notifier's kind"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TLogHiddenKinds::EveryInstance(U(c.FKind)), U(c.FEntry)) << c.FKind;
    EXPECT_EQ(TLogHiddenKinds::EntryText(U(c.FEntry)), U(c.FText)) << c.FKind;
    EXPECT_EQ(KindInEveryInstance(U(c.FKind)), U(c.FText)) << c.FKind;
  }
  EXPECT_EQ(TLogHiddenKinds::EntryText(U("IOTAModuleNotifier(Unit1.pas).Modified")),
            U("IOTAModuleNotifier(Unit1.pas).Modified"))
      << "an entry for one instance reads as it is";

  TLogHiddenKinds kinds;
  EXPECT_TRUE(kinds.Hide(TLogHiddenKinds::EveryInstance(U("IOTAModuleNotifier(Unit1.pas).Modified"))));
  // One entry covers instances with brackets of their own and messages with no instance. The
  // interface and method must still match in full: IOTAModuleNotifier80 is a different interface
  // from IOTAModuleNotifier.
  const struct {
    const char* FMessage;
    bool FHidden;
  } messages[] = {
      {"IOTAModuleNotifier(Unit1.pas).Modified", true},
      {"IOTAModuleNotifier(C:\\Src (v2)\\P.dproj).Modified", true},
      {"IOTAModuleNotifier.Modified", true},
      {"IOTAModuleNotifier(Unit1.pas).AfterSave", false},
      {"IOTAModuleNotifier80(Unit1.pas).Modified", false},
      {"IOTAProjectNotifier(P.dproj).Modified", false},
      {"IOTAModuleNotifier(*).Modified", true},
  };
  for (const auto& m : messages) EXPECT_EQ(kinds.Hides(U(m.FMessage)), m.FHidden) << m.FMessage;
  // By id too, as the rows ask, in UTF-16 and in Latin-1.
  TMsgNotificationList store;
  for (const auto& m : messages) store.Add(1.0, U(m.FMessage), kivModuleNotifier);
  // Ü and ä fit in Latin-1 while the euro sign in the next message does not, so the two records
  // exercise both forms. The argument after " = " must not disturb the match.
  store.Add(1.0, U("IOTAModuleNotifier(Ünit.pas).Modified = ä"), kivModuleNotifier);
  store.Add(1.0, U("IOTAModuleNotifier(Unit€.pas).Modified"), kivModuleNotifier);
  // The first seven records repeat the table and take its answers; the two added after it are both
  // expected to be hidden.
  for (int i = 0; i < store.Count(); ++i)
    EXPECT_EQ(kinds.HidesRecord(store, TRecordIndex(i)), i < 7 ? messages[i].FHidden : true) << i;
  // Show takes the entry's own text, with its "(*)", and lifts it for all instances at once.
  EXPECT_TRUE(kinds.Show(U("IOTAModuleNotifier(*).Modified")));
  EXPECT_FALSE(kinds.Hides(U("IOTAModuleNotifier(Unit1.pas).Modified")));
}

TEST(HiddenKinds, EveryInstanceKeptInTheSettingsListOfKinds) {
  QTemporaryDir dir;
  const QString path = dir.path() + U("/settings.conf");
  TLogSettings v;
  v.FHiddenKinds = {U("IOTAModuleNotifier(*).Modified"), U("IOTAModuleNotifier(Unit1.pas).AfterSave")};
  {
    // The inner scope matters: QSettings writes pending changes when destroyed, so the file is
    // complete before the second object reads it.
    QSettings s(path, QSettings::IniFormat);
    WriteLogSettings(s, v);
  }
  QSettings s(path, QSettings::IniFormat);
  // One list of texts, as before: an entry for every instance is one more text in it.
  EXPECT_EQ(s.value(U("LogView/HiddenKinds")).toStringList(), v.FHiddenKinds);
  TLogHiddenKinds kinds;
  // The entries behave differently after loading: the starred one hides Modified for Unit2.pas,
  // which was never named, while the AfterSave entry stays tied to Unit1.pas.
  kinds.SetKinds(ReadLogSettings(s).FHiddenKinds);
  EXPECT_TRUE(kinds.Hides(U("IOTAModuleNotifier(Unit2.pas).Modified")));
  EXPECT_TRUE(kinds.Hides(U("IOTAModuleNotifier(Unit1.pas).AfterSave")));
  EXPECT_FALSE(kinds.Hides(U("IOTAModuleNotifier(Unit2.pas).AfterSave")));
}

TEST(SummaryGroups, KindsOfOneMethodAcrossInstances) {
  const std::vector<TLogSummaryLine> lines = {
      {U("IOTAModuleNotifier(Unit1.pas).Modified"), 5, 2.0, 9.0},
      {U("IOTAIDENotifier.FileNotification"), 4, 1.0, 8.0},
      {U("IOTAModuleNotifier(Unit2.pas).Modified"), 3, 1.5, 7.0},
      {U("IOTAModuleNotifier(Unit1.pas).AfterSave"), 2, 3.0, 4.0},
      {U("hello"), 2, 5.0, 5.0},
      {U("IOTAModuleNotifier.Modified"), 1, 6.0, 6.0},
  };
  std::vector<std::string> got;
  // The Modified lines add up to 5 + 3 + 1 = 9, with the earliest first time, 1.5, and the latest
  // last time, 9. Their group also lists the line without an instance.
  for (const TLogSummaryGroup& g : GroupSummary(lines)) {
    std::string s = QStringLiteral("%1 %2 %3-%4")
                        .arg(g.FTotal.FKind)
                        .arg(g.FTotal.FCount)
                        .arg(g.FTotal.FFirst)
                        .arg(g.FTotal.FLast)
                        .toStdString();
    // A group made of a single line without an instance, such as "hello", has nothing here,
    // whereas AfterSave lists its one instance.
    for (const TLogSummaryLine& l : g.FInstances)
      s += " [" + l.FKind.toStdString() + " " + std::to_string(l.FCount) + "]";
    got.push_back(s);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "IOTAModuleNotifier.Modified 9 1.5-9 [IOTAModuleNotifier(Unit1.pas).Modified 5] "
                     "[IOTAModuleNotifier(Unit2.pas).Modified 3] [IOTAModuleNotifier.Modified 1]",
                     "IOTAIDENotifier.FileNotification 4 1-8",
                     "IOTAModuleNotifier.AfterSave 2 3-4 [IOTAModuleNotifier(Unit1.pas).AfterSave 2]",
                     "hello 2 5-5",
                 }));
  // An empty summary gives no groups, not one empty group.
  EXPECT_TRUE(GroupSummary({}).empty());
}

}  // namespace
