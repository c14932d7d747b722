// The log file written in one step, and kept by two instances on one file: each keeps what the
// other wrote, in time order, under the lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "TestLogFile.h"
#include "TrelLogFileKeeper.h"
#include "TrelLogFileWriter.h"
#include "TrelLogHashBag.h"
#include "TrelMsgNotificationList.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Formatting the lines on several threads writes the same bytes as formatting them in order:
// runs of records sharing a time stamp, stamps of other kinds among them (to_chars's, both
// zeros), and messages of three bytes a unit far longer than the rest.
TEST(LogText, ParallelSaveWritesTheSameBytes) {
  TMsgNotificationList list;
  const QString texts[] = {U("IOTAWizard.Execute"),   U("a|b"),  U("line\r\nbreak"),
                           U("caf\u00e9 \U0001F600"), QString(), U("back\\slash"),
                           U("\u2713").repeated(5000)};
  const double others[] = {1e300, -0.0, 0.0, -46000.5};
  QByteArray expected;
  for (int i = 0; i < 100000; ++i) {
    const double dt = i % 11 == 10 ? others[(i / 11) % 4] : 45000.0 + (i / 3) / 86400.0;
    const QString& t = texts[i % 97 == 0 ? 6 : i % 6];
    list.Add(dt, t, TTrelIDENotification(i % 12));
    AppendLogLine(expected, dt, t, uint8_t(i % 12));
  }
  QTemporaryDir dir;
  for (unsigned threads : {1u, 3u, 8u}) {
    const QString name = dir.path() + QString::fromLatin1("/log%1.log").arg(threads);
    QString err;
    ASSERT_TRUE(WriteLogFile(name, list, err, threads)) << err.toStdString();
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == expected) << threads;
  }
}

// A save that may find its bytes in the file already compares them first: a file that holds
// them is left as it is (not even its inode changes), and any other ends up holding what a whole
// write writes, however it differs (from its first byte, in a later block, shorter, longer); a
// file with a second link is written anew, the link left to the old bytes.
TEST(LogText, SaveOfTheSameBytesLeavesTheFile) {
  TMsgNotificationList list;
  QByteArray expected;
  for (int i = 0; i < 100000; ++i) {
    const QString t = U("IOTAWizard.Execute = ") + QString::number(i % 977);
    list.Add(45000.0 + i / 86400.0, t, TTrelIDENotification(i % 12));
    AppendLogLine(expected, 45000.0 + i / 86400.0, t, uint8_t(i % 12));
  }
  QByteArray changed = expected;
  changed[changed.size() * 3 / 4] = '#';
  QByteArray first = expected;
  first[0] = '9';
  const struct {
    const char* FName;
    QByteArray FFile;
    bool FLinked, FSame;
  } cases[] = {
      {"the same bytes", expected, false, true},
      {"a byte changed in a later block", changed, false, false},
      {"the first byte changed", first, false, false},
      {"a line more", expected + "45000.5|more|3\r\n", false, false},
      {"cut short", expected.left(expected.size() / 2), false, false},
      {"empty", QByteArray(), false, false},
      {"the same bytes, linked twice", expected, true, false},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const QString name = dir.path() + U("/log.log"), link = dir.path() + U("/link.log");
    QFile::remove(name);
    QFile::remove(link);
    {
      QFile f(name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.FFile);
      f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    if (c.FLinked) {
      ASSERT_EQ(::link(QFile::encodeName(name).constData(), QFile::encodeName(link).constData()), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &before), 0);
    QString err;
    bool same = !c.FSame;
    std::vector<uint64_t> hashes;
    ASSERT_TRUE(TLogFileWriter::WriteLines(name, list, {}, &hashes, err, 3, true, &same)) << err.toStdString();
    EXPECT_EQ(same, c.FSame) << c.FName;
    EXPECT_EQ(hashes.size(), size_t(list.Count())) << c.FName;
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == expected) << c.FName;
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, c.FSame) << c.FName;
    if (c.FLinked) {
      QFile l(link);
      ASSERT_TRUE(l.open(QIODevice::ReadOnly));
      EXPECT_TRUE(l.readAll() == c.FFile) << c.FName;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Two instances on one log file
// ---------------------------------------------------------------------------------------------

// One IDE's store and log file, as its window keeps them.
struct TInstance {
  TMsgNotificationList FList;
  TLogFileKeeper FKeeper;
  explicit TInstance(const QString& strFile) : FKeeper(strFile) {}
  // Reads the file, taking the records stamped at or after dtFrom (the retention).
  void Load(double dtFrom = 0) {
    std::deque<TLogPiece> pieces;
    QString err;
    FKeeper.Read(pieces, err);
    for (const TLogPiece& p : pieces)
      for (const TParsedLogLine& l : p.FLines)
        if (!l.FEmpty && l.FResult == TLogLineResult::Record && l.FDateTime >= dtFrom)
          FList.Add(l.FDateTime, l.FMessage, TTrelIDENotification(l.FCategory));
    FKeeper.Loaded(FList);
  }
  void Add(double dt, const char* msg) { FList.Add(dt, U(msg), kivWizard); }
  bool Save() {
    QString err;
    const bool ok = FKeeper.Save(FList, err);
    EXPECT_TRUE(ok) << err.toStdString();
    return ok;
  }
};

TEST(LogMerge, EachInstanceKeepsWhatTheOtherWrote) {
  QTemporaryDir dir;
  const QString file = dir.path() + U("/log.log");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0.5|expired|0\r\n1|r1|0\r\n2|r2|0\r\n");
  }
  TInstance a(file), b(file);
  a.Load(1);
  b.Load(1);
  const std::vector<std::tuple<const char*, std::function<void()>, QStringList>> steps = {
      {"A saves first", [&] { a.Add(10, "a1"), b.Add(11, "b1"), a.Save(); }, {U("r1"), U("r2"), U("a1")}},
      {"B keeps A's record", [&] { b.Save(); }, {U("r1"), U("r2"), U("a1"), U("b1")}},
      {"A keeps B's, in time order", [&] { a.Add(12, "a2"), a.Save(); }, {U("r1"), U("r2"), U("a1"), U("b1"), U("a2")}},
      {"and B A's again", [&] { b.Add(13, "b2"), b.Save(); }, {U("r1"), U("r2"), U("a1"), U("b1"), U("a2"), U("b2")}},
      {"A with nothing new", [&] { a.Save(); }, {U("r1"), U("r2"), U("a1"), U("b1"), U("a2"), U("b2")}},
      {"A cleared: its records go, B's stay",
       [&] { a.FList.Clear(), a.Add(14, "a3"), a.Save(); },
       {U("b1"), U("b2"), U("a3")}},
      {"B: A's cleared records do not come back", [&] { b.Save(); }, {U("r1"), U("r2"), U("b1"), U("b2"), U("a3")}},
      {"the same record in both",
       [&] { a.Add(20, "same"), b.Add(20, "same"), a.Save(), b.Save(); },
       {U("r1"), U("r2"), U("b1"), U("b2"), U("a3"), U("same"), U("same")}},
      {"a line another writer added by hand",
       [&] {
         QFile f(file);
         ASSERT_TRUE(f.open(QIODevice::Append));
         f.write("21|by hand \xE9|0\r\nnot a record\r\n");
         f.close();
         a.Save();
       },
       {U("r1"), U("r2"), U("b1"), U("b2"), U("a3"), U("same"), U("same"), U("by hand é"), U("bad:not a record")}},
      {"both again, nothing new",
       [&] { b.Save(), a.Save(), b.Save(); },
       {U("r1"), U("r2"), U("b1"), U("b2"), U("a3"), U("same"), U("same"), U("by hand é"), U("bad:not a record")}},
  };
  for (const auto& [name, step, want] : steps) {
    step();
    EXPECT_EQ(FileMessages(file), want) << name;
  }
  EXPECT_FALSE(QFile::exists(file + U(".lock"))) << "the lock goes with the save";
}

// A background save writes a snapshot; the other instance's lines it took in then go at the end of
// that snapshot. Records this one adds afterwards may be stamped earlier than those lines (both
// record at once): the next save puts them in time order, whether it reads the file again or not.
TEST(LogMerge, LinesTakenInByASnapshotStayInTimeOrder) {
  const std::vector<std::tuple<const char*, bool>> cases = {
      {"the file as the snapshot left it", false},
      {"the file written again by the other", true},
  };
  for (const auto& [name, boolOtherAgain] : cases) {
    QTemporaryDir dir;
    const QString file = dir.path() + U("/log.log");
    TInstance a(file), b(file);
    a.Add(1, "a1");
    b.Add(4, "b4");
    b.Save();
    {
      const std::unique_ptr<const TMsgNotificationList> snapshot = a.FList.Snapshot();
      QString err;
      ASSERT_TRUE(a.FKeeper.Save(*snapshot, err)) << err.toStdString();
    }
    EXPECT_EQ(FileMessages(file), QStringList({U("a1"), U("b4")})) << name;
    a.Add(2, "a2");
    a.Add(3, "a3");
    if (boolOtherAgain) b.Add(5, "b5"), b.Save();
    a.Save();
    QStringList want = {U("a1"), U("a2"), U("a3"), U("b4")};
    if (boolOtherAgain) want << U("b5");
    EXPECT_EQ(FileMessages(file), want) << name;
    b.Add(6, "b6");
    b.Save();
    want << U("b6");
    EXPECT_EQ(FileMessages(file), want) << name;
  }
}

// A save waits for another instance's lock (and then keeps the records in its side file, never
// writing without the lock), and takes over one left by a process that is gone.
TEST(LogMerge, Lock) {
  QTemporaryDir dir;
  const QString file = dir.path() + U("/log.log");
  TInstance a(file);
  a.Add(1, "a");
  {
    QLockFile held(file + U(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    const int old = TLogFileKeeper::iLockWaitMs;
    TLogFileKeeper::iLockWaitMs = 300;
    QElapsedTimer t;
    t.start();
    a.Save();
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_FALSE(QFile::exists(file)) << "not written without the lock";
    EXPECT_EQ(FileMessages(a.FKeeper.SideFileName()), QStringList({U("a")}));
    TLogFileKeeper::iLockWaitMs = old;
  }
  {
    QFile stale(file + U(".lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("999999999\nidehost\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  }
  QElapsedTimer t;
  t.start();
  a.Add(2, "b");
  a.Save();
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(FileMessages(file), QStringList({U("a"), U("b")}));
  EXPECT_FALSE(QFile::exists(a.FKeeper.SideFileName())) << "taken in, and removed";
}

}  // namespace

// The merge's multisets of line hashes: the bucketed sort gives std::sort's order, and a bag gives
// each hash exactly as often as it holds it, for sizes around the bucketing's thresholds, many
// copies of one line, and hashes that all fall into one bucket.
TEST(LogHashes, SortAndBagAgreeWithPlainMultisets) {
  std::mt19937_64 rng(7);
  struct TCase {
    const char* FName;
    size_t FCount;
    uint64_t FMask;     // hashes drawn below this, then shifted up: few distinct values, or one bucket
    unsigned FRepeats;  // each value drawn this many times in a row
  };
  const TCase cases[] = {
      {"empty", 0, ~uint64_t(0), 1},          {"one", 1, ~uint64_t(0), 1},
      {"below buckets", 63, ~uint64_t(0), 1}, {"first bucketed size", 1024, ~uint64_t(0), 1},
      {"many", 200000, ~uint64_t(0), 1},      {"repeated lines", 50000, ~uint64_t(0), 3},
      {"one line 20000 times", 20000, 0, 1},  {"one bucket", 30000, 0xFFFF, 1},
      {"few distinct", 40000, 0xF, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FName);
    std::vector<uint64_t> v;
    while (v.size() < c.FCount) {
      const uint64_t h = c.FMask == ~uint64_t(0) ? rng() : (rng() & c.FMask) | (uint64_t(0x5A) << 56);
      for (unsigned k = 0; k < c.FRepeats && v.size() < c.FCount; ++k) v.push_back(h);
    }
    std::vector<uint64_t> expected = v;
    std::sort(expected.begin(), expected.end());
    std::vector<uint64_t> sorted = v;
    TLogHashes::Sort(sorted);
    ASSERT_EQ(sorted, expected);

    std::map<uint64_t, int> counts;
    for (uint64_t h : v) ++counts[h];
    THashBag bag(sorted);
    for (const auto& [h, n] : counts) {
      for (int k = 0; k < n; ++k) ASSERT_TRUE(bag.Take(h));
      EXPECT_FALSE(bag.Take(h)) << "a copy more than the bag holds";
    }
    EXPECT_FALSE(bag.Take(0x1234567)) << "a hash the bag never held";

    std::vector<uint64_t> other(v.begin(), v.begin() + qsizetype(v.size() / 2));
    other.push_back(42);
    other.push_back(42);
    std::vector<uint64_t> expectedUnion;
    std::vector<uint64_t> o = other;
    std::sort(o.begin(), o.end());
    std::set_union(expected.begin(), expected.end(), o.begin(), o.end(), std::back_inserter(expectedUnion));
    EXPECT_EQ(TLogHashes::UnionOf(v, other), expectedUnion);
  }
}
