// Each distinct message kept once, as a text its records name: records read back as given
// whichever way they came in (added, recorded, filled in place, joined from another store), a
// message met again names the text it had, and the filter's pass over texts gives what a pass row
// by row gives, failures included.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "TrelLogKinds.h"
#include "TrelLogSummary.h"
#include "TrelMsgNotificationList.h"
#include "TrelRegExFilter.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

using TTextId = TMsgNotificationList::TTextId;

// Every record's message is the one given, and records of one message, only they, share a text.
void ExpectTexts(const TMsgNotificationList& Store, const std::vector<QString>& Want) {
  ASSERT_EQ(Store.Count(), qsizetype(Want.size()));
  std::map<QString, TTextId> ids;
  for (size_t i = 0; i < Want.size(); ++i) {
    ASSERT_EQ(Store.Message(TRecordIndex(i)).ToString(), Want[i]) << i;
    const auto [it, fresh] = ids.emplace(Want[i], Store.TextId(TRecordIndex(i)));
    ASSERT_EQ(it->second, Store.TextId(TRecordIndex(i))) << i << ": " << Want[i].toStdString();
    ASSERT_EQ(Store.Kinds().Kind(Store.KindOf(TRecordIndex(i))).toString(), MessageKind(Want[i]).toString()) << i;
  }
  EXPECT_EQ(Store.Texts().Count(), qsizetype(ids.size()));
}

}  // namespace

// Repeated messages, at either width, recorded (with CR LF replaced) or added as they are,
// empty ones too: one text each, read back as given.
TEST(StoreTexts, AMessageMetAgainNamesItsText) {
  TMsgNotificationList store;
  std::vector<QString> want;
  const char* const messages[] = {"IOTAModuleNotifier(Unit1.pas).AfterSave",
                                  "caf\xC3\xA9 = 1",
                                  "\xE6\x97\xA5\xE6\x9C\xAC = 2",
                                  "",
                                  "a\\nb",
                                  "IOTAWizard.Execute"};
  for (int round = 0; round < 3; ++round)
    for (const char* m : messages) {
      store.Add(double(round), U(m), kivWizard);
      want.push_back(U(m));
    }
  // Recorded, its CR LF replaced: the text "a\nb" (a backslash and an n) already kept.
  store.AddRecorded(4, U("a\r\nb"), kivWizard);
  want.push_back(U("a\\nb"));
  ExpectTexts(store, want);
  EXPECT_EQ(store.Texts().Count(), qsizetype(std::size(messages)));
  // Different records of one text keep their own times and categories.
  EXPECT_EQ(store.DateTime(TRecordIndex(std::size(messages))), 1.0);
  store.Add(5, U("IOTAWizard.Execute"), kivIDENotifier);
  EXPECT_EQ(store.NotificationType(TRecordIndex(store.Count() - 1)), kivIDENotifier);
  EXPECT_EQ(store.TextId(TRecordIndex(store.Count() - 1)), store.TextId(TRecordIndex(5)));
}

// A message filled in place that is already kept takes no room: the next new text lies right
// behind the last one kept, also when the message was of the other width (its part given back).
TEST(StoreTexts, AMessageAlreadyKeptTakesNoRoom) {
  TMsgNotificationList store;
  store.Add(1, U("first"), kivWizard);
  store.Add(1, U("\xE2\x82\xAC wide"), kivWizard);
  store.Add(1, U("second"), kivWizard);
  const uint64_t end = store.Texts().Start(2) + uint64_t(store.Texts().Length(2));
  for (int k = 0; k < 1000; ++k) {
    // Again, in place, in turn at each width: nothing new.
    std::memcpy(store.Room(6), u"\u20AC wide", 12);
    store.Commit(2, 6, kivWizard);
    std::memcpy(store.Room8(5), "first", 5);
    store.Commit(2, 5, kivWizard);
  }
  ASSERT_EQ(store.Texts().Count(), 3);
  std::memcpy(store.Room8(5), "third", 5);
  store.Commit(3, 5, kivWizard);
  ASSERT_EQ(store.Texts().Count(), 4);
  EXPECT_EQ(store.Texts().Start(3), end);
  EXPECT_EQ(store.Message(TRecordIndex(store.Count() - 1)).ToString(), U("third"));
  EXPECT_EQ(store.Message(TRecordIndex(store.Count() - 2)).ToString(), U("first"));
  EXPECT_EQ(store.Message(TRecordIndex(store.Count() - 3)).ToString(), U("\xE2\x82\xAC wide"));
}

// Joining a store filled on its own: mostly texts this one holds (copied) or mostly new ones (its
// chunks taken over), every record reads as given, shares its text with this store's records of
// the same message, and a message added later finds its text whichever store it came from.
TEST(StoreTexts, SplicedStoresShareTheirTexts) {
  for (const bool boolMostlyNew : {false, true}) {
    SCOPED_TRACE(boolMostlyNew ? "mostly new texts" : "mostly texts held already");
    TMsgNotificationList store, other;
    std::vector<QString> want;
    auto message = [](int k) {
      return k % 3 == 0 ? QString::fromLatin1("IOTAIDENotifier.FileNotification = File%1.pas").arg(k)
                        : QString::fromUtf8("IOTAEditorNotifier.EditorViewActivated = \xE2\x82\xAC%1").arg(k);
    };
    for (int k = 0; k < 300; ++k) {
      store.Add(1, message(k), kivWizard);
      want.push_back(message(k));
    }
    for (int k = 0; k < 3000; ++k) {
      const int m = boolMostlyNew ? 290 + k : k % 310;
      other.Add(2, message(m), kivIDENotifier);
      want.push_back(message(m));
    }
    store.Splice(other);
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(other.Texts().Count(), 0);
    ExpectTexts(store, want);
    for (const int k : {5, 305, 3100}) {
      const TRecordIndex r = store.Add(3, message(k), kivWizard);
      want.push_back(message(k));
      const auto first = std::find(want.begin(), want.end(), message(k)) - want.begin();
      EXPECT_EQ(store.TextId(r), store.TextId(TRecordIndex(first))) << k;
    }
    ExpectTexts(store, want);
  }
}

// The pass over the texts the rows name gives what a pass row by row gives: on any subset of the
// rows, on a range of them, and where a text's match fails, at the first row whose own match
// fails (a text the pass did not reach is matched when a row names it first).
TEST(StoreTexts, PassOverTextsAsRowByRow) {
  TMsgNotificationList store;
  std::mt19937 rng(3);
  const QString slow = QString(40, u'a') + u'!';  // "(a+)+$" exceeds its match limit here
  const QStringList texts = {U("aaa"), U("AfterSave"), slow, U("b"), U("aaab"), U("caf\xC3\xA9 a"), QString()};
  for (int i = 0; i < 20000; ++i) store.Add(1, texts[int(rng() % uint32_t(texts.size() - 1))], kivWizard);
  std::vector<int32_t> all;
  for (int32_t i = 0; i < int32_t(store.Count()); ++i) all.push_back(i);
  for (const char* pattern : {"a+$", "save|b", "(a+)+$", "^$", "\xC3\xA9"}) {
    const TRegExFilterEngine engine(U(pattern));
    std::vector<int32_t> some, late;
    for (int32_t i : all) {
      if (rng() % 4) some.push_back(i);
      // Only rows of texts met after the slow one, then the slow one's.
      if (store.TextId(TRecordIndex(i)) > store.TextId(TRecordIndex(0))) late.push_back(i);
    }
    for (const auto* rows : {&all, &some, &late}) {
      const TRegExFilterResult byRow = MatchRows(
          engine.FRegEx, int64_t(rows->size()),
          [&](int64_t r) { return store.Message(TRecordIndex((*rows)[size_t(r)])); }, 1);
      for (unsigned threads : {1u, 3u}) {
        const TRegExFilterResult r = MatchStoreRows(engine, store, *rows, threads);
        EXPECT_EQ(r.FMatched, byRow.FMatched) << pattern << ", " << threads << " threads";
        EXPECT_EQ(r.FFailedRow, byRow.FFailedRow) << pattern;
        EXPECT_EQ(r.FError, byRow.FError) << pattern;
      }
      // A range in the middle: indexes into the rows, as the rows' own.
      TTrelRegExMatcher matcher(engine.FRegEx);
      const int64_t from = int64_t(rows->size()) / 3, to = int64_t(rows->size()) / 2;
      const TRegExFilterResult range = MatchStoreRowRange(engine, matcher, store, *rows, from, to);
      const TRegExFilterResult rangeByRow = MatchRows(
          engine.FRegEx, to - from, [&](int64_t r) { return store.Message(TRecordIndex((*rows)[size_t(from + r)])); },
          1);
      std::vector<int32_t> shifted;
      for (int32_t m : rangeByRow.FMatched) shifted.push_back(int32_t(m + from));
      EXPECT_EQ(range.FMatched, shifted) << pattern;
      EXPECT_EQ(range.FFailedRow, rangeByRow.FFailedRow < 0 ? -1 : rangeByRow.FFailedRow + from) << pattern;
    }
  }
  // The slow text met first, then named by a row after rows of texts met later than it.
  TMsgNotificationList late;
  for (const QString& t : {slow, U("aaa"), U("b"), U("xaa"), slow}) late.Add(1, t, kivWizard);
  const std::vector<int32_t> rows = {1, 2, 3, 4};
  const TRegExFilterEngine nested(U("(a+)+$"));
  const TRegExFilterResult byRow = MatchRows(
      nested.FRegEx, int64_t(rows.size()), [&](int64_t k) { return late.Message(TRecordIndex(rows[size_t(k)])); }, 1);
  ASSERT_EQ(byRow.FFailedRow, 3);
  ASSERT_EQ(byRow.FMatched, (std::vector<int32_t>{0, 2}));
  for (unsigned threads : {1u, 2u}) {
    const TRegExFilterResult r = MatchStoreRows(nested, late, rows, threads);
    EXPECT_EQ(r.FFailedRow, byRow.FFailedRow);
    EXPECT_EQ(r.FMatched, byRow.FMatched);
    EXPECT_EQ(r.FError, byRow.FError);
  }
}

// Rows whose texts lie far apart among many (a screen's worth of a long log): each text is
// scanned alone, with the same matches as row by row, a literal at either end of a text, in
// Latin-1 and UTF-16, and none found across two texts that lie side by side.
TEST(StoreTexts, RowsOfTextsFarApartMatchAsRowByRow) {
  TMsgNotificationList store;
  for (int i = 0; i < 6000; ++i) {
    QString t = QString::fromLatin1("Line %1 of the log").arg(i);
    if (i % 7 == 0) t = U("AfterSave ") + t;
    if (i % 11 == 0) t += U(" AfterSave");
    if (i % 13 == 0) t += QString::fromUtf8(" \xE2\x82\xAC b");
    if (i % 17 == 0) t += U(" After");  // "Save" begins the next text
    if (i % 17 == 1) t = U("Save ") + t;
    store.Add(1, t, kivWizard);
  }
  for (const int step : {50, 9}) {
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < int32_t(store.Count()); i += step) rows.push_back(i);
    for (int32_t i = 1; i < int32_t(store.Count()); i += 17 * step) rows.push_back(i);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const char* pattern : {"aftersave", "save|\xE2\x82\xAC", "AfterSave$", "^AfterSave"}) {
      const TRegExFilterEngine engine(U(pattern));
      const TRegExFilterResult byRow = MatchRows(
          engine.FRegEx, int64_t(rows.size()), [&](int64_t r) { return store.Message(TRecordIndex(rows[size_t(r)])); },
          1);
      EXPECT_FALSE(byRow.FMatched.empty()) << pattern;
      EXPECT_EQ(MatchStoreRows(engine, store, rows, 1).FMatched, byRow.FMatched) << pattern << ", every " << step;
      TTrelRegExMatcher matcher(engine.FRegEx);
      EXPECT_EQ(MatchStoreRowRange(engine, matcher, store, rows, 0, int64_t(rows.size())).FMatched, byRow.FMatched)
          << pattern << ", every " << step;
    }
  }
}

// With every record a row, the summary reads the counts kept by kind: the same lines, counts
// and first and last times as counting row by row, also for a store joined from others.
TEST(StoreTexts, SummaryByKindAsRowByRow) {
  std::mt19937 rng(11);
  auto fill = [&](TMsgNotificationList& Store, int n) {
    for (int i = 0; i < n; ++i)
      Store.Add(double(rng() % 100000),
                QString::fromLatin1("Kind%1 = %2").arg(rng() % 7).arg(rng() % 40) +
                    (rng() % 5 ? QString() : QString::fromUtf8(" \xE2\x82\xAC")),
                kivWizard);
  };
  // Joined into an empty store (which takes the first part as it is), then parts of mostly known
  // and of mostly new texts.
  TMsgNotificationList store, first, mostlyKnown, mostlyNew;
  fill(first, 3000);
  fill(mostlyKnown, 2000);
  for (int i = 0; i < 500; ++i) mostlyNew.Add(1, QString::fromLatin1("New%1 = %2").arg(i % 3).arg(i), kivWizard);
  for (TMsgNotificationList* part : {&first, &mostlyKnown, &mostlyNew}) {
    store.Splice(*part);
    fill(store, 100);
    std::vector<int32_t> records(size_t(store.Count())), identity(records.size());
    for (size_t i = 0; i < records.size(); ++i) records[i] = identity[i] = int32_t(i);
    const std::vector<TLogSummaryLine> byKind = SummarizeRows(store, records, nullptr);
    const std::vector<TLogSummaryLine> byRow = SummarizeRows(store, records, &identity);
    ASSERT_EQ(byKind.size(), byRow.size());
    for (size_t k = 0; k < byKind.size(); ++k) {
      EXPECT_EQ(byKind[k].FKind, byRow[k].FKind) << k;
      EXPECT_EQ(byKind[k].FCount, byRow[k].FCount) << k;
      EXPECT_EQ(byKind[k].FFirst, byRow[k].FFirst) << k;
      EXPECT_EQ(byKind[k].FLast, byRow[k].FLast) << k;
    }
  }
  store.Clear();
  store.Add(2, QString::fromLatin1("Kind0 = 1"), kivWizard);
  const std::vector<TLogSummaryLine> cleared = SummarizeRows(store, {0}, nullptr);
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0].FCount, 1);
}

// A snapshot of the last few records of many texts holds only theirs, and reads and matches as
// the store does; one of many records holds every text.
TEST(StoreTexts, SnapshotsOfAFewRecordsHoldTheirTexts) {
  TMsgNotificationList store;
  for (int i = 0; i < 2000; ++i)
    store.Add(double(i), QString::fromUtf8(i % 2 ? "Save = %1" : "\xE2\x82\xAC Open = %1").arg(i % 1000), kivWizard);
  const TRegExFilterEngine engine(U("Open = 99"));
  for (const qsizetype from : {qsizetype(0), qsizetype(1500), qsizetype(1990), qsizetype(2000)}) {
    SCOPED_TRACE(from);
    const auto tail = store.Snapshot(from);
    ASSERT_EQ(tail->Count(), store.Count() - from);
    std::vector<int32_t> rows;
    for (qsizetype i = 0; i < tail->Count(); ++i) {
      ASSERT_EQ(tail->Message(TRecordIndex(i)).ToString(), store.Message(TRecordIndex(from + i)).ToString()) << i;
      if (i > 0) {
        EXPECT_EQ(tail->TextId(TRecordIndex(i)) == tail->TextId(TRecordIndex(i - 1)),
                  store.TextId(TRecordIndex(from + i)) == store.TextId(TRecordIndex(from + i - 1)));
      }
      rows.push_back(int32_t(i));
    }
    if (from >= 1990) {
      EXPECT_LE(tail->Texts().Count(), tail->Count());
    }
    const TRegExFilterResult r = MatchStoreRows(engine, *tail, rows, 2);
    const TRegExFilterResult byRow = MatchRows(
        engine.FRegEx, int64_t(rows.size()), [&](int64_t k) { return tail->Message(TRecordIndex(k)); }, 1);
    EXPECT_EQ(r.FMatched, byRow.FMatched);
  }
}

// Where messages hardly repeat, they are no longer looked for (each is a text of its own), and
// once they repeat again they are: every record still reads as given, and a message met again
// later names a text it had.
TEST(StoreTexts, LooksForMessagesOnlyWhileTheyRepeat) {
  TMsgNotificationList store;
  std::vector<QString> want;
  auto add = [&](const QString& m) {
    store.Add(1, m, kivWizard);
    want.push_back(m);
  };
  constexpr int iWindow = 65536;
  for (int i = 0; i < iWindow; ++i) add(QString::fromLatin1("Unique = %1").arg(i));
  // Not looked for now: repeats are texts of their own for a while.
  for (int i = 0; i < 2 * iWindow; ++i) add(QString::fromLatin1("Again = %1").arg(i % 100));
  const qsizetype texts = store.Texts().Count();
  EXPECT_GT(texts, iWindow + 100);
  EXPECT_LT(texts, 2 * iWindow + 100);
  // Looked for again: no new texts.
  for (int i = 0; i < 1000; ++i) add(QString::fromLatin1("Again = %1").arg(i % 100));
  add(QString::fromLatin1("Unique = 7"));
  EXPECT_EQ(store.Texts().Count(), texts);
  ASSERT_EQ(store.Count(), qsizetype(want.size()));
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(store.Message(TRecordIndex(i)).ToString(), want[i]) << i;
  EXPECT_EQ(store.Message(TRecordIndex(store.Count() - 1)).ToString(), U("Unique = 7"));
  // The summary by kind counts what row by row counts.
  std::vector<int32_t> records(want.size()), identity(want.size());
  for (size_t i = 0; i < records.size(); ++i) records[i] = identity[i] = int32_t(i);
  const auto byKind = SummarizeRows(store, records, nullptr);
  const auto byRow = SummarizeRows(store, records, &identity);
  ASSERT_EQ(byKind.size(), byRow.size());
  for (size_t k = 0; k < byKind.size(); ++k) EXPECT_EQ(byKind[k].FCount, byRow[k].FCount);
}
