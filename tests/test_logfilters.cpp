// Filters people keep, without a window: the named filters as a stage of the matched rows (in,
// out, switched off, with the categories, hidden kinds and the expression; built, rebuilt and
// appended to alike; a long pass with its first screen), the filter field's history, views (saved,
// applied, tied to a project) and their settings.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "TestRows.h"
#include "TrelLogFilterHistory.h"
#include "TrelLogFilterPass.h"
#include "TrelLogNamedFilters.h"
#include "TrelLogRows.h"
#include "TrelLogSettings.h"
#include "TrelLogViews.h"
#include "TrelLogVisibleRows.h"
#include "TrelRegExFilter.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Records a..f: two saves of Unit1, a compile, a file opened, a process, a save of Unit2.
const struct {
  char FName;
  const char* FMessage;
  TTrelIDENotification FCategory;
} GRecords[] = {
    {'a', "IOTAModuleNotifier(Unit1.pas).AfterSave", kivModuleNotifier},
    {'b', "IOTAModuleNotifier(Unit1.pas).BeforeSave", kivModuleNotifier},
    {'c', "IOTACompileNotifier.ProjectCompileStarted = Mode: cmOTAMake", kivCompileNotifier},
    {'d', "IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: Unit1.pas", kivIDENotifier},
    {'e', "IOTADebuggerNotifier.ProcessCreated = Process: Project1.exe", kivDebuggerNotifier},
    {'f', "IOTAModuleNotifier(Unit2.pas).AfterSave", kivModuleNotifier},
};

void Fill(TMsgNotificationList& Store) {
  for (const auto& r : GRecords) Store.Add(1.0, U(r.FMessage), r.FCategory);
}

// The visible rows' records as their letters.
std::string Shown(const TLogRows& Rows) {
  std::string out;
  for (int v = 0; v < Rows.Visible().VisibleCount(); ++v)
    out.push_back(GRecords[Rows.Visible().RecordOf(TVisibleRow(v)).Value()].FName);
  return out;
}

TLogNamedFilters Named(std::vector<TLogNamedFilter> Filters) {
  TLogNamedFilters n;
  EXPECT_TRUE(n.SetFilters(Filters).isEmpty());
  return n;
}

TLogNamedFilter In(const char* strName, const char* strRegEx, bool boolOn = true) {
  return {U(strName), U(strRegEx), false, boolOn};
}
TLogNamedFilter Out(const char* strName, const char* strRegEx, bool boolOn = true) {
  return {U(strName), U(strRegEx), true, boolOn};
}

struct TCase {
  const char* FName;
  std::vector<TLogNamedFilter> FFilters;
  std::vector<TTrelIDENotification> FHiddenCategories;
  QStringList FHiddenKinds;
  const char* FExpression;
  const char* FShown;
};

const TCase GCases[] = {
    {"none", {}, {}, {}, "", "abcdef"},
    {"one in", {In("saves", "save")}, {}, {}, "", "abf"},
    {"two in: either keeps", {In("saves", "aftersave"), In("compiles", "compile")}, {}, {}, "", "acf"},
    {"one out", {Out("no module", "ModuleNotifier")}, {}, {}, "", "cde"},
    {"in and out: out wins", {In("unit1", "unit1"), Out("before", "beforesave")}, {}, {}, "", "ad"},
    {"switched off: as if absent", {In("saves", "save", false), Out("ide", "IDENotifier")}, {}, {}, "", "abcef"},
    {"every one off: every row", {In("saves", "save", false), Out("all", ".", false)}, {}, {}, "", "abcdef"},
    {"with a hidden category", {In("unit1", "unit1")}, {kivIDENotifier}, {}, "", "ab"},
    {"with a hidden kind", {Out("compile", "compile")}, {}, {U("IOTAModuleNotifier(Unit1.pas).AfterSave")}, "", "bdef"},
    {"with the expression", {In("unit1", "unit1")}, {}, {}, "save", "ab"},
    {"the expression and an out", {Out("unit2", "unit2")}, {}, {}, "aftersave", "a"},
    {"nothing left", {In("nothing", "no such text")}, {}, {}, "", ""},
};

class NamedFiltersStage : public ::testing::TestWithParam<TCase> {};

// Each case three ways: the filters set on built rows, the rows built under them, and the records
// appended one by one to rows that already hold them, as a live log adds them.
TEST_P(NamedFiltersStage, LeaveTheRowsTheyMatch) {
  const TCase& c = GetParam();
  TTrelIDENotifications shown = TTrelIDENotifications::All();
  for (TTrelIDENotification h : c.FHiddenCategories) shown.Exclude(h);
  const TLogNamedFilters named = Named(c.FFilters);

  TMsgNotificationList store;
  Fill(store);
  TLogRows set(store);
  set.SetMessageFilter(shown);
  set.SetHiddenKinds(c.FHiddenKinds);
  set.RebuildRows();
  set.SetRegExFilter(U(c.FExpression));
  set.FilterMessages();
  set.SetNamedFilters(named);
  EXPECT_EQ(Shown(set), c.FShown) << "set on built rows";
  EXPECT_EQ(set.Visible().NamedOn(), named.AnyOn());

  TLogRows built(store);
  built.SetMessageFilter(shown);
  built.SetHiddenKinds(c.FHiddenKinds);
  built.SetNamedFilters(named);
  built.SetRegExFilter(U(c.FExpression));
  built.RecordsReplaced();
  EXPECT_EQ(Shown(built), c.FShown) << "rows built under them";

  TMsgNotificationList live;
  TLogRows appended(live);
  appended.SetMessageFilter(shown);
  appended.SetHiddenKinds(c.FHiddenKinds);
  appended.RebuildRows();
  appended.SetNamedFilters(named);
  appended.SetRegExFilter(U(c.FExpression));
  appended.FilterMessages();
  for (const auto& r : GRecords) {
    const TRecordIndex rec = live.Add(1.0, U(r.FMessage), r.FCategory);
    if (shown.Contains(r.FCategory) && !appended.HiddenKinds().HidesRecord(live, rec)) appended.AddViewItem(rec);
  }
  EXPECT_EQ(Shown(appended), c.FShown) << "appended";
  // And built again from what was appended: the same.
  appended.RecordsReplaced();
  EXPECT_EQ(Shown(appended), c.FShown) << "rebuilt";
}

INSTANTIATE_TEST_SUITE_P(Cases, NamedFiltersStage, ::testing::ValuesIn(GCases), [](const auto& Info) {
  std::string n;
  for (const char* p = Info.param.FName; *p; ++p) n.push_back(isalnum(*p) ? *p : '_');
  return n;
});

TEST(NamedFilters, RemovingOneLeavesTheExpressionAsItIs) {
  TMsgNotificationList store;
  Fill(store);
  TLogRows rows(store);
  rows.RebuildRows();
  rows.SetRegExFilter(U("unit"));
  rows.FilterMessages();
  TLogNamedFilters named = Named({Out("unit2", "unit2")});
  rows.SetNamedFilters(named);
  EXPECT_EQ(Shown(rows), "abd");
  EXPECT_EQ(rows.Expression().StatusText(), U("Filtering for \"unit\" (3 messages)..."));
  ASSERT_TRUE(named.Remove(U("unit2")));
  rows.SetNamedFilters(named);
  EXPECT_EQ(rows.Expression().Text(), U("unit"));
  EXPECT_EQ(Shown(rows), "abdf");
  EXPECT_EQ(rows.Expression().StatusText(), U("Filtering for \"unit\" (4 messages)..."));
  // Switched off and on, by name: the rows follow.
  named = Named({In("compile", "compile")});
  rows.SetRegExFilter(QString());
  rows.FilterMessages();
  rows.SetNamedFilters(named);
  EXPECT_EQ(Shown(rows), "c");
  EXPECT_TRUE(named.Switch(U("compile"), false));
  EXPECT_FALSE(named.Switch(U("compile"), false)) << "already off";
  rows.SetNamedFilters(named);
  EXPECT_EQ(Shown(rows), "abcdef");
  EXPECT_EQ(rows.Visible().MatchedRows(), nullptr) << "none on: no stage at all";
  // A category toggle clears the expression, as ever, but keeps the named filters.
  rows.SetNamedFilters(Named({Out("modules", "modulenotifier")}));
  rows.SetRegExFilter(U("x"));
  rows.ToggleCategory(kivDebuggerNotifier);
  rows.RebuildRows();
  EXPECT_EQ(Shown(rows), "cd");
  EXPECT_TRUE(rows.Expression().Text().isEmpty());
}

TEST(NamedFilters, WhatCannotBeOne) {
  const struct {
    TLogNamedFilter FFilter;
    const char* FError;  // like: the start of the reason; "" none
  } cases[] = {
      {In("ok", "a|b"), ""},
      {In("", "a"), "a named filter needs a name"},
      {In("  ", "a"), "a named filter needs a name"},
      {In("empty", ""), "an empty expression matches every message"},
      {In("paren", "("), "missing closing parenthesis"},
      {Out("bracket", "[a"), "missing terminating ] for character class"},
  };
  for (const auto& c : cases) {
    const QString why = TLogNamedFilters::FilterError(c.FFilter);
    EXPECT_TRUE(*c.FError ? why.startsWith(U(c.FError)) : why.isEmpty())
        << c.FFilter.FName.toStdString() << ": " << why.toStdString();
    TLogNamedFilters n;
    QString error;
    EXPECT_EQ(n.Add(c.FFilter, &error), !*c.FError);
    EXPECT_EQ(error, TLogNamedFilters::FilterError(c.FFilter));
  }
  // One of a name already there replaces it where it stands.
  TLogNamedFilters n = Named({In("a", "x"), In("b", "y")});
  ASSERT_TRUE(n.Add(Out("a", "z")));
  ASSERT_EQ(n.Filters().size(), 2u);
  EXPECT_EQ(n.Filters()[0], Out("a", "z"));
  EXPECT_EQ(n.NamesOn(), QStringList({U("a"), U("b")}));
  // Those that cannot be used are left out of a list, each with its reason.
  EXPECT_EQ(n.SetFilters({In("good", "g"), In("bad", "(")}).size(), 1);
  EXPECT_EQ(n.Filters().size(), 1u);
}

TEST(NamedFilters, AMatchThatFailsHidesNothing) {
  const QString evil = QString(20000, QLatin1Char('a')) + U("b");
  for (const bool boolOut : {false, true}) {
    const TLogNamedFilters n = Named({{U("evil"), U("(a+)+$"), boolOut, true}});
    EXPECT_TRUE(n.Leaves(TMsgText(evil))) << boolOut;
    TMsgNotificationList store;
    store.Add(1.0, U("aaa"), kivWizard);
    store.Add(1.0, evil, kivWizard);
    store.Add(1.0, U("b"), kivWizard);
    TLogRows rows(store);
    rows.RebuildRows();
    rows.SetNamedFilters(n);
    // In: "aaa" and the failing row kept, "b" not; out: "aaa" hidden, the failing row and "b" not.
    EXPECT_EQ(rows.Visible().VisibleCount(), 2) << boolOut;
    EXPECT_TRUE(rows.Visible().VisibleOf(TRecordIndex(1)).Valid()) << boolOut;
  }
}

// A pass over most of the records matches every text of the store, those no row names too: one
// of them whose match fails fails no row, and the rows take their own answers.
TEST(NamedFilters, AFailingTextNoRowNamesFailsNoRow) {
  TMsgNotificationList store;
  for (int i = 0; i < 10; ++i) store.Add(1.0, QString::fromLatin1(i % 2 ? "aaa" : "b %1").arg(i), kivWizard);
  store.Add(1.0, QString(20000, QLatin1Char('a')) + U("b"), kivEditorNotifier);
  // A text after it, which the pass did not reach: its rows are matched one by one.
  for (int i = 0; i < 10; ++i) store.Add(1.0, U(i % 2 ? "aaa" : "zaaa"), kivWizard);
  std::vector<int32_t> rows;  // every record but the one that fails
  for (int32_t r = 0; r < int32_t(store.Count()); ++r)
    if (r != 10) rows.push_back(r);
  const TRegExFilterEngine engine(U("(a+)+$"));
  const TRegExFilterResult r = MatchStoreRows(engine, store, rows, 1);
  EXPECT_EQ(r.FFailedRow, -1) << r.FError.toStdString();
  std::vector<int32_t> want;
  for (int32_t p = 0; p < int32_t(rows.size()); ++p)
    if (store.Message(TRecordIndex(rows[size_t(p)])).ToString().endsWith(U("aaa"))) want.push_back(p);
  EXPECT_EQ(r.FMatched, want);
}

// 84,000 records, every fifth an AfterSave, every seventh of Unit3: a key press's pass over the
// rows an "out" filter leaves shows its first screen among them and ends as a pass without one.
TEST(NamedFilters, ALongPassAndItsFirstScreen) {
  TMsgNotificationList store;
  for (int i = 0; i < 84000; ++i)
    store.Add(
        1.0,
        QString::fromLatin1("IOTAModuleNotifier(Unit%1.pas).%2").arg(i % 7).arg(i % 5 ? "BeforeSave" : "AfterSave"),
        kivModuleNotifier);
  TLogVisibleRows rows(store);
  rows.Build(TTrelIDENotifications::All(), TLogHiddenKinds());
  const TLogNamedFilters named = Named({Out("unit3", "unit3")});
  rows.ApplyNamed(named);
  ASSERT_EQ(rows.MatchedCount(), 72000);
  const TRegExFilterEngine engine(U("aftersave"));
  TLogPreviewPlace middle;
  middle.FAt = TLogPreviewPlace::TAt::Record;
  middle.FRecord = TRecordIndex(35001);
  middle.FBefore = 30;
  middle.FAfter = 60;
  TLogFilterPass pass(engine, store, rows, true);
  ASSERT_TRUE(pass.ShowFirstScreen(middle));
  // The first screen's rows are rows of the stage: matching, and left by the filter.
  for (int m = 0; m < rows.MatchedCount(); ++m) {
    const int32_t rec = rows.RecordOf(TMatchedRow(m)).Value();
    ASSERT_TRUE(rec % 5 == 0 && rec % 7 != 3) << rec;
  }
  pass.Finish();
  ASSERT_EQ(pass.State(), TLogFilterPass::TState::Done);
  std::vector<int32_t> want;
  for (int32_t r = 0; r < 84000; ++r)
    if (r % 5 == 0 && r % 7 != 3) want.push_back(r);
  ASSERT_EQ(rows.MatchedCount(), int(want.size()));
  for (int m = 0; m < rows.MatchedCount(); ++m) ASSERT_EQ(rows.RecordOf(TMatchedRow(m)).Value(), want[size_t(m)]);
  ASSERT_TRUE(pass.FirstScreenRun());
  // Each row up the stages again.
  EXPECT_FALSE(rows.VisibleOf(TRecordIndex(3)).Valid()) << "of Unit3";
  EXPECT_EQ(rows.VisibleOf(TRecordIndex(5)), TVisibleRow(1));
  EXPECT_EQ(rows.VisibleAtOrBefore(TRecordIndex(9)), TVisibleRow(1));
  EXPECT_FALSE(rows.RowVisible(TRowIndex(10))) << "10 is of Unit3";
}

// ---------------------------------------------------------------------------------------------
// The filter field's history
// ---------------------------------------------------------------------------------------------

TEST(FilterHistory, WhatItTakesAndKeeps) {
  const struct {
    const char* FName;
    std::vector<const char*> FTaken;
    const char* FItems;  // newest first, joined by |
  } cases[] = {
      {"newest first", {"a", "b", "c"}, "c|b|a"},
      {"an empty one is not taken", {"a", "", "b"}, "b|a"},
      {"one already there moves to the top", {"a", "b", "c", "a"}, "a|c|b"},
      {"the newest again changes nothing", {"a", "b", "b"}, "b|a"},
  };
  for (const auto& c : cases) {
    TLogFilterHistory h;
    for (const char* t : c.FTaken) h.Take(U(t));
    EXPECT_EQ(h.Items().join(U("|")), U(c.FItems)) << c.FName;
  }
  // 50 at most: the oldest goes.
  TLogFilterHistory h;
  for (int i = 0; i < 60; ++i) h.Take(QString::number(i));
  ASSERT_EQ(h.Items().size(), 50);
  EXPECT_EQ(h.Items().first(), U("59"));
  EXPECT_EQ(h.Items().last(), U("10"));
  // As the settings give it: empties and repeats left out, 50 at most.
  QStringList stored{U("x"), U(""), U("y"), U("x")};
  for (int i = 0; i < 60; ++i) stored << QString::number(i);
  h.SetItems(stored);
  EXPECT_EQ(h.Items().size(), 50);
  EXPECT_EQ(h.Items().mid(0, 3), QStringList({U("x"), U("y"), U("0")}));
}

TEST(FilterHistory, UpAndDownWalkIt) {
  TLogFilterHistory h;
  h.SetItems({U("new"), U("mid"), U("old")});
  EXPECT_FALSE(h.Down()) << "not walking";
  EXPECT_EQ(h.Up(U("typed")).value_or(U("-")), U("new"));
  EXPECT_EQ(h.Up(U("new")).value_or(U("-")), U("mid"));
  EXPECT_EQ(h.Up(U("mid")).value_or(U("-")), U("old"));
  EXPECT_FALSE(h.Up(U("old"))) << "no older one";
  EXPECT_EQ(h.Down().value_or(U("-")), U("mid"));
  EXPECT_EQ(h.Down().value_or(U("-")), U("new"));
  EXPECT_EQ(h.Down().value_or(U("-")), U("typed")) << "back to the text the walk began from";
  EXPECT_FALSE(h.Down());
  // The field showing the newest already: Up goes to the one before it.
  EXPECT_EQ(h.Up(U("new")).value_or(U("-")), U("mid"));
  h.EndWalk();
  EXPECT_EQ(h.Up(U("edited")).value_or(U("-")), U("new"));
  EXPECT_FALSE(TLogFilterHistory().Up(U("x"))) << "an empty history";
}

// ---------------------------------------------------------------------------------------------
// Views
// ---------------------------------------------------------------------------------------------

TEST(Views, SavedAndAppliedToTheRows) {
  TMsgNotificationList store;
  Fill(store);
  TLogRows rows(store);
  rows.RebuildRows();
  rows.ToggleCategory(kivDebuggerNotifier);
  rows.HideKind(U("IOTAModuleNotifier(Unit2.pas).AfterSave"));
  rows.SetNamedFilters(Named({Out("before", "before"), In("off", "x", false)}));
  rows.SetRegExFilter(U("unit1"));
  rows.FilterMessages();
  rows.SetFoldRepeats(true);
  ASSERT_EQ(Shown(rows), "ad");
  TLogViewState saved;
  CaptureRowsView(rows, saved);
  EXPECT_EQ(saved.FExpression, U("unit1"));
  EXPECT_FALSE(saved.FCategories.Contains(kivDebuggerNotifier));
  EXPECT_EQ(saved.FNamedFilters.size(), 2u);
  EXPECT_TRUE(saved.FFoldRepeats);

  // Everything back as it came, then the view applied: the rows as they were when it was saved.
  TLogRows other(store);
  other.RebuildRows();
  other.SetNamedFilters(Named({In("compile", "compile")}));
  ASSERT_EQ(Shown(other), "c");
  ApplyRowsView(other, saved);
  EXPECT_EQ(Shown(other), "ad");
  TLogViewState again;
  CaptureRowsView(other, again);
  EXPECT_TRUE(again == saved);
  EXPECT_EQ(other.Expression().StatusText(), U("Filtering for \"unit1\" (2 messages)..."));
  // A view with no expression: panel 1 says so.
  ApplyRowsView(other, TLogViewState());
  EXPECT_EQ(Shown(other), "abcdef");
  EXPECT_EQ(other.Expression().StatusText(), U("No filtering in effect"));
}

TEST(Views, NamedPickedDeletedAndTiedToAProject) {
  TLogViews views;
  EXPECT_TRUE(views.Views().empty()) << "none at a first start";
  EXPECT_TRUE(views.Current().isEmpty());
  for (const char* bad : {"", " ", "Save View As...", "Delete View", "Use This View for X.dproj"})
    EXPECT_FALSE(views.Save(U(bad), TLogViewState())) << bad;
  TLogViewState compile, debug;
  compile.FExpression = U("compile");
  debug.FExpression = U("debug");
  ASSERT_TRUE(views.Save(U("Compile"), compile));
  ASSERT_TRUE(views.Save(U("Debug"), debug));
  EXPECT_EQ(views.Current(), U("Debug")) << "the one saved last";
  EXPECT_FALSE(views.TieCurrent(true)) << "no project made active yet";
  // The IDE makes a project active; nothing is tied to it.
  EXPECT_EQ(views.ProjectActivated(U("C:\\Src\\Shop.dproj")), nullptr);
  EXPECT_EQ(views.ActiveProject(), U("C:\\Src\\Shop.dproj"));
  ASSERT_NE(views.Pick(U("Compile")), nullptr);
  ASSERT_TRUE(views.TieCurrent(true));
  EXPECT_EQ(views.TiedView(U("c:\\src\\SHOP.dproj")), U("Compile")) << "a file name in another case";
  // Another project, another view; then the first again applies its own.
  views.ProjectActivated(U("C:\\Src\\Tools.dproj"));
  views.Pick(U("Debug"));
  ASSERT_TRUE(views.TieCurrent(true));
  const TLogNamedView* applied = views.ProjectActivated(U("C:\\Src\\Shop.dproj"));
  ASSERT_NE(applied, nullptr);
  EXPECT_EQ(applied->FName, U("Compile"));
  EXPECT_EQ(applied->FState.FExpression, U("compile"));
  EXPECT_EQ(views.Current(), U("Compile"));
  // Tied again to another view: one view a project.
  views.Pick(U("Debug"));
  views.TieCurrent(true);
  EXPECT_EQ(views.TiedView(U("C:\\Src\\Shop.dproj")), U("Debug"));
  EXPECT_EQ(views.Ties().size(), 2u);
  // Saving over a view keeps its place and its ties; deleting it drops them.
  views.Save(U("Debug"), compile);
  EXPECT_EQ(views.Views()[1].FState.FExpression, U("compile"));
  ASSERT_TRUE(views.DeleteCurrent());
  EXPECT_EQ(views.Views().size(), 1u);
  EXPECT_TRUE(views.Ties().empty());
  EXPECT_FALSE(views.DeleteCurrent()) << "none current after a delete";
  EXPECT_EQ(views.ProjectActivated(U("C:\\Src\\Tools.dproj")), nullptr);
  // Untied.
  views.Pick(U("Compile"));
  views.TieCurrent(true);
  views.TieCurrent(false);
  EXPECT_TRUE(views.TiedView(U("C:\\Src\\Tools.dproj")).isEmpty());
  // The settings' views: bad names, repeats and ties to no view are left out.
  views.SetViews({{U("A"), compile}, {U("A"), debug}, {U("Delete View"), debug}},
                 {{U("P.dproj"), U("A")}, {U("Q.dproj"), U("gone")}, {U("p.DPROJ"), U("A")}});
  ASSERT_EQ(views.Views().size(), 1u);
  EXPECT_EQ(views.Views()[0].FState.FExpression, U("compile"));
  EXPECT_EQ(views.Ties().size(), 1u);
}

TEST(Views, TheirSettingsReadBackAndNothingAtAFirstStart) {
  QTemporaryDir dir;
  TLogSettings v;
  v.FFilters.FFilterField = true;
  v.FFilters.FFilterHistory = {U("err"), U("compile|build")};
  v.FFilters.FNamedFilters = {In("saves", "save"), Out("noise, and more", "Insight", false)};
  TLogViewState view;
  view.FExpression = U("a b");
  view.FKeepFilter = true;
  view.FNamedFilters = {Out("x", "x")};
  view.FCategories.Exclude(kivEditorNotifier);
  view.FHiddenKinds = {U("IOTAWizard.Execute")};
  view.FHighlightRules = {{U("Compile"), 0xFFE0E0}};
  view.FPairRules = {{U("Before"), U("After"), U("instance")}, {U("^Go"), U("^Stop"), QString()}};
  view.FTimeDisplay = 2;
  view.FDurationColumn = true;
  view.FColumnWidths = {175, 80, 500};
  view.FFoldRepeats = true;
  v.FFilters.FViews = {{U("Build"), view}, {U("Plain"), TLogViewState()}};
  v.FFilters.FViewTies = {{U("C:\\Src\\Shop.dproj"), U("Build")}};
  {
    QSettings s(dir.path() + U("/s.conf"), QSettings::IniFormat);
    WriteLogSettings(s, v);
  }
  QSettings s(dir.path() + U("/s.conf"), QSettings::IniFormat);
  EXPECT_EQ(s.value(U("LogView/NamedFilters/2/Mode")).toString(), U("out"));
  EXPECT_EQ(s.value(U("LogView/Views/1/HiddenCategories")).toStringList(), QStringList({U("Editor Notifications")}));
  EXPECT_TRUE(ReadLogSettings(s) == v);
  {
    QSettings d(dir.path() + U("/d.conf"), QSettings::IniFormat);
    WriteLogSettings(d, TLogSettings());
    for (const QString& k : d.allKeys())
      for (const char* mine : {"FilterField", "FilterHistory", "NamedFilters", "Views", "ViewProjects"})
        EXPECT_FALSE(k.startsWith(U("LogView/") + U(mine))) << k.toStdString();
  }
  // What cannot be used is left out: a filter that does not compile, one of an unknown mode, a
  // view of a reserved name.
  {
    QSettings b(dir.path() + U("/b.conf"), QSettings::IniFormat);
    b.setValue(U("LogView/NamedFilters/size"), 3);
    b.setValue(U("LogView/NamedFilters/1/Name"), U("bad"));
    b.setValue(U("LogView/NamedFilters/1/Expression"), U("("));
    b.setValue(U("LogView/NamedFilters/1/Mode"), U("in"));
    b.setValue(U("LogView/NamedFilters/2/Name"), U("odd"));
    b.setValue(U("LogView/NamedFilters/2/Expression"), U("x"));
    b.setValue(U("LogView/NamedFilters/2/Mode"), U("sideways"));
    b.setValue(U("LogView/NamedFilters/3/Name"), U("good"));
    b.setValue(U("LogView/NamedFilters/3/Expression"), U("x"));
    b.setValue(U("LogView/NamedFilters/3/Mode"), U("out"));
    b.setValue(U("LogView/Views/size"), 1);
    b.setValue(U("LogView/Views/1/Name"), U("Delete View"));
    const TLogSettings r = ReadLogSettings(b);
    ASSERT_EQ(r.FFilters.FNamedFilters.size(), 1u);
    EXPECT_EQ(r.FFilters.FNamedFilters[0], Out("good", "x"));
    EXPECT_TRUE(r.FFilters.FViews.empty());
  }
}

}  // namespace
