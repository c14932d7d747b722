// What changed between two sides, without a window: the edit script against a plain full-memory
// greedy search and against the length of a longest common subsequence, for every small pair and
// for long ones past the search's kept rows; the tie-break on cases written out; the kinds table;
// kinds only with the arguments that differ; ignored arguments; the bound's fallback; a cancelled
// run; the unified diff; and the baseline file (refused where something not ours stands).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <random>

#include <sys/stat.h>

#include "TestHome.h"
#include "TrelLogBaseline.h"
#include "TrelLogCompare.h"
#include "TrelLogDiff.h"
#include "TrelMsgNotificationList.h"

namespace {
using TLogDiff::TEdit;
using TLogDiff::TOp;
// Checks TLogDiff, TLogCompare and TLogBaseline by setting their results against answers worked
// out separately here. Short strings stand for logs: Seq makes each character one line, Aligned
// runs the search under test, and Render turns the script back into signs and characters. Where
// there are too many scripts to write out, Walks checks that a script is valid, Lcs that it is
// shortest, and Reference that it is the expected one among equally short scripts. The comparison
// tests build their sides from lists of message texts, while the baseline test works on real files
// in a folder it empties first.
QString U(const char* s) { return QString::fromUtf8(s); }

// The textbook search, every row kept: the greedy forward pass, a deletion before an insertion
// where two paths reach as far, never leaving the grid; each change's deletions first.
std::vector<TEdit> Reference(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  // Diagonal k is x - y and can be negative, so off shifts it into the array. With n = 2 and m =
  // 1, off is 4 and V has 9 places, enough for every diagonal and its neighbours up to d = 3. An
  // entry is the furthest x reached there, or -1 for none.
  const int n = int(a.size()), m = int(b.size()), off = n + m + 1;
  std::vector<std::vector<int>> rows;
  std::vector<int> V(size_t(2 * off + 1), -1);
  int D = 0, K = 0;
  for (int d = 0;; ++d) {
    bool end = false;
    for (int k = -d; k <= d && !end; k += 2) {
      int x;
      // Round d writes just the diagonals of its own parity, so both neighbours still hold the
      // furthest x of round d - 1.
      const int dn = d > 0 && k < d ? V[size_t(off + k + 1)] : -1, rt = d > 0 && k > -d ? V[size_t(off + k - 1)] : -1;
      // Down inserts a line of b and keeps x; right deletes a line of a and adds one to x. The
      // limits keep y within m and x within n.
      const bool down = dn >= 0 && dn - k <= m, right = rt >= 0 && rt + 1 <= n;
      // When both steps land on the same x, as with dn = 3 and rt = 2, rt < dn picks down. The
      // insertion is then the later step, which leaves the deletion first.
      if (d == 0) x = 0;
      else if (down && (!right || rt < dn)) x = dn;
      else if (right) x = rt + 1;
      else {
        // This place may still hold a value from round d - 2. Without the reset, round d + 1 would
        // go on from that stale point.
        V[size_t(off + k)] = -1;
        continue;
      }
      int y = x - k;
      while (x < n && y < m && a[size_t(x)] == b[size_t(y)]) ++x, ++y;
      V[size_t(off + k)] = x;
      if (x == n && y == m) end = true, D = d, K = k;
    }
    // The walk back needs each round as it was, so V is copied whole. Memory grows with rounds
    // times line count, bearable for the 1500 lines used below.
    rows.push_back(V);
    if (end) break;
  }
  std::vector<TEdit> rev;
  int x = n, y = m, k = K;
  // From the far corner, row d - 1 and the forward pass's own rule tell which step led to diagonal
  // k. The rule must stay identical in both places, or the walk leaves the path that was found.
  for (int d = D; d > 0; --d) {
    const std::vector<int>& p = rows[size_t(d - 1)];
    const int dn = k < d ? p[size_t(off + k + 1)] : -1, rt = k > -d ? p[size_t(off + k - 1)] : -1;
    const bool down = dn >= 0 && dn - k <= m, right = rt >= 0 && rt + 1 <= n;
    const bool ins = down && (!right || rt < dn);
    // xs is x just after the edit and before the equal lines that followed it, so those are
    // unwound first and then the edit itself.
    const int xs = ins ? dn : rt + 1;
    while (x > xs) --x, --y, rev.push_back({TOp::Equal, x, y});
    if (ins) --y, rev.push_back({TOp::Insert, -1, y}), ++k;
    else --x, rev.push_back({TOp::Delete, x, -1}), --k;
  }
  while (x > 0) --x, --y, rev.push_back({TOp::Equal, x, y});
  std::vector<TEdit> s(rev.rbegin(), rev.rend()), out;
  for (size_t i = 0; i < s.size();) {
    if (s[i].FOp == TOp::Equal) {
      out.push_back(s[i++]);
      continue;
    }
    std::vector<TEdit> ins;
    // Deletions go straight to out while insertions wait for the end of the run, so +X -a becomes
    // -a +X. No equal line moves, and the script keeps its length.
    for (; i < s.size() && s[i].FOp != TOp::Equal; ++i) (s[i].FOp == TOp::Delete ? out : ins).push_back(s[i]);
    out.insert(out.end(), ins.begin(), ins.end());
  }
  return out;
}

// t[i][j] is the length for the first i lines of a and the first j of b; row and column 0 stay 0
// for an empty prefix.
int Lcs(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  std::vector<std::vector<int>> t(a.size() + 1, std::vector<int>(b.size() + 1));
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j)
      t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
  return t[a.size()][b.size()];
}

// The script applied: it must walk both sides in order, equal lines equal.
bool Walks(const std::vector<TEdit>& s, const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  int32_t i = 0, j = 0;
  for (const TEdit& e : s) {
    // The counters advance inside the conditions: i on deletions and equal lines, j on insertions
    // and equal lines. A skipped or repeated line thus shows up at once.
    if (e.FOp != TOp::Insert && e.FA != i++) return false;
    if (e.FOp != TOp::Delete && e.FB != j++) return false;
    if (e.FOp == TOp::Equal && a[size_t(e.FA)] != b[size_t(e.FB)]) return false;
  }
  // Catches a script that is right as far as it goes but stops before the end of a side.
  return i == int32_t(a.size()) && j == int32_t(b.size());
}

std::vector<int32_t> Seq(const char* s) {
  std::vector<int32_t> v;
  for (; *s; ++s)
    if (*s != ' ') v.push_back(*s);
  return v;
}
QString Render(const std::vector<TEdit>& s, const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  QString out;
  for (const TEdit& e : s) {
    if (!out.isEmpty()) out += u' ';
    // The TOp values are themselves the characters ' ', '-' and '+'. With the space between edits,
    // " a  b" reads as two equal lines.
    out += QChar(char(e.FOp));
    out += QChar(char(e.FOp == TOp::Insert ? b[size_t(e.FB)] : a[size_t(e.FA)]));
  }
  return out;
}
std::vector<TEdit> Aligned(const std::vector<int32_t>& a, const std::vector<int32_t>& b, int64_t bound = -1) {
  std::vector<TEdit> s;
  TLogDiff::TControl c;
  c.FBound = bound;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
  EXPECT_EQ(TLogDiff::Align(a, b, c, s), TLogDiff::TOutcome::Done);
  return s;
}
}  // namespace

// Several of these have more than one shortest script. For "x" and "xx" the first x is matched
// greedily and the extra one inserted after it, so " x +x" is wanted and "+x  x" would fail.
TEST(LogDiff, WrittenOutCasesTakeTheDeletionFirst) {
  const struct {
    const char *a, *b, *want;
  } cases[] = {
      {"", "", ""},
      {"ab", "", "-a -b"},
      {"", "ab", "+a +b"},
      {"abc", "abc", " a  b  c"},
      {"ab", "ba", "-a  b +a"},
      {"a", "b", "-a +b"},
      {"x", "xx", " x +x"},
      {"xx", "x", " x -x"},
      {"xa", "aa", "-x  a +a"},
      {"abcabba", "cbabac", "-a -b  c +b  a  b -b  a +c"},
      {"sxe", "sxye", " s  x +y  e"},  // a save with one callback more
  };
  for (const auto& c : cases) {
    const auto a = Seq(c.a), b = Seq(c.b);
    EXPECT_EQ(Render(Aligned(a, b), a, b), U(c.want)) << c.a << " / " << c.b;
  }
}

TEST(LogDiff, EverySmallPairIsTheGreedyShortestScript) {
  std::vector<std::vector<int32_t>> all{{}};
  // Each pass extends the sequences of the last length by one of three values, up to length 5: 1 +
  // 3 + 9 + 27 + 81 + 243 = 364 sequences, or 132496 pairs.
  for (size_t from = 0; all.back().size() < 5;) {
    const size_t to = all.size();
    for (size_t i = from; i < to; ++i)
      for (int32_t c = 0; c < 3; ++c) {
        // A copy, since push_back may reallocate all and leave a reference to all[i] dangling.
        auto v = all[i];
        v.push_back(c);
        all.push_back(v);
      }
    from = to;
  }
  for (const auto& a : all)
    for (const auto& b : all) {
      const auto s = Aligned(a, b);
      ASSERT_TRUE(Walks(s, a, b));
      // Each common line saves one deletion and one insertion. "abcabba" and "cbabac" share 4
      // lines, so 7 + 6 - 2 * 4 = 5 edits.
      ASSERT_EQ(TLogDiff::EditCount(s), int64_t(a.size() + b.size()) - 2 * Lcs(a, b));
      ASSERT_EQ(s, Reference(a, b));
    }
}

TEST(LogDiff, LongSidesPastTheKeptRowsAreTracedAlike) {
  // A fixed seed and plain remainders give the same sides on every run. The standard fixes
  // mt19937's output, but not that of its distributions.
  std::mt19937 rng(38);
  // Two values give many ties between paths; a thousand make chance matches rare.
  for (const int alphabet : {2, 6, 1000}) {
    std::vector<int32_t> a(1500), b;
    for (auto& x : a) x = int32_t(rng() % unsigned(alphabet));
    for (int32_t x : a)
      if (rng() % 4 == 0) b.push_back(int32_t(rng() % unsigned(alphabet)));
      else if (rng() % 5 != 0) b.push_back(x);
    const auto s = Aligned(a, b);
    ASSERT_TRUE(Walks(s, a, b));
    EXPECT_GT(TLogDiff::EditCount(s), 300) << "the search must pass several kept rows";
    EXPECT_EQ(s, Reference(a, b)) << alphabet;
  }
}

// The two sides share one line at most, so the script needs 12 - 2 = 10 edits, well past the bound
// of 3. The bound is lifted before the cancelled run so that it can't be what ends it.
TEST(LogDiff, BoundAndCancel) {
  const auto a = Seq("abcdef"), b = Seq("fedcba");
  std::vector<TEdit> s;
  TLogDiff::TControl c;
  c.FBound = 3;
  EXPECT_EQ(TLogDiff::Align(a, b, c, s), TLogDiff::TOutcome::OverBound);
  std::atomic<bool> cancel{true};
  c.FBound = -1;
  c.FCancel = &cancel;
  EXPECT_EQ(TLogDiff::Align(a, b, c, s), TLogDiff::TOutcome::Cancelled);
  EXPECT_TRUE(s.empty());
}

TEST(LogDiff, UnifiedDiffHasHunksWithThreeLinesOfContext) {
  const auto a = Seq("abcdefghijklmn"), b = Seq("abcdXfghijklmnY");
  const QString d = TLogDiff::Unified(
      Aligned(a, b), U("A"), U("B"), [&](int32_t i) { return QString(QChar(char(a[size_t(i)]))); },
      [&](int32_t j) { return QString(QChar(char(b[size_t(j)]))); });
  EXPECT_EQ(d, U("--- A\n+++ B\n@@ -2,7 +2,7 @@\n b\n c\n d\n-e\n+X\n f\n g\n h\n@@ -12,3 +12,4 @@\n l\n m\n n\n+Y\n"));
  // Equal sides give an empty text without a header, and the line readers, null here, must not be
  // called.
  EXPECT_EQ(TLogDiff::Unified(Aligned(a, a), U("A"), U("B"), nullptr, nullptr), QString());
  const auto e = Seq(""), f = Seq("z");
  EXPECT_EQ(TLogDiff::Unified(Aligned(e, f), U("A"), U("B"), nullptr, [](int32_t) { return U("z"); }),
            U("--- A\n+++ B\n@@ -0,0 +1 @@\n+z\n"));
}

// K.same is left out because its counts agree. K.d comes before K.gone by code point, although
// both differ by 1.
TEST(LogCompare, KindsOnOneSideFirstThenByDifferenceTiesByCodePoint) {
  const auto A = TLogCompareSide::FromTexts(
      {U("K.b = 1"), U("K.b = 2"), U("K.a"), U("K.gone"), U("K.c"), U("K.c"), U("K.same")}, U("A"));
  const auto B = TLogCompareSide::FromTexts(
      {U("K.b = 1"), U("K.a"), U("K.a"), U("K.new"), U("K.new"), U("K.c"), U("K.same"), U("K.d")}, U("B"));
  const std::vector<TLogKindCount> want{{U("K.new"), 0, 2}, {U("K.d"), 0, 1}, {U("K.gone"), 1, 0},
                                        {U("K.a"), 1, 2},   {U("K.b"), 2, 1}, {U("K.c"), 2, 1}};
  EXPECT_EQ(TLogCompare::KindCounts(A, B), want);
}

TEST(LogCompare, KindsOnlyIgnoredArgumentsAndWhatItSays) {
  const auto A = TLogCompareSide::FromTexts(
      {U("I.Open = FileName: a.pas, Pid: 10"), U("I.Save = FileName: a.pas, Top: 3"), U("I.Close")}, U("A"));
  const auto B = TLogCompareSide::FromTexts(
      {U("I.Open = FileName: b.pas, Pid: 11"), U("I.Save = FileName: a.pas, Top: 9"), U("I.Close")}, U("B"));
  auto signs = [&](const TLogCompareOptions& o) {
    const TLogComparison r = TLogCompare::Compare(A, B, o);
    QStringList l;
    for (const TEdit& e : r.FScript) l << QChar(char(e.FOp)) + TLogCompare::LineText(r, A, B, e);
    return l.join(u'|');
  };
  TLogCompareOptions o;
  EXPECT_EQ(signs(o), U("-I.Open = FileName: a.pas, Pid: 10|-I.Save = FileName: a.pas, Top: 3|"
                        "+I.Open = FileName: b.pas, Pid: 11|+I.Save = FileName: a.pas, Top: 9| I.Close"));
  // With Top ignored the two I.Save lines count as equal, and the text shown for the pair is B's,
  // with Top: 9. I.Open still differs by its FileName.
  o.FIgnore = QStringList{U("Pid"), U("Top")};
  EXPECT_EQ(signs(o), U("-I.Open = FileName: a.pas, Pid: 10|+I.Open = FileName: b.pas, Pid: 11|"
                        " I.Save = FileName: a.pas, Top: 9| I.Close"));
  o.FIgnore = QStringList{U("Pid"), U("Top"), U("FileName")};
  EXPECT_EQ(TLogCompare::Compare(A, B, o).Says(A, B), U("A and B are the same"));
  o = TLogCompareOptions();
  o.FKindsOnly = true;
  EXPECT_EQ(signs(o), U(" I.Open| I.Save| I.Close"));
  EXPECT_EQ(TLogCompare::DifferingArguments(A.FTexts[0], B.FTexts[0]), U("FileName: a.pas -> b.pas; Pid: 10 -> 11"));
  EXPECT_EQ(TLogCompare::DifferingArguments(U("I.M = X: 1"), U("I.M = X: 1, Y: 2")), U("Y: -> 2"));

  // The verdict names a side by its position: this one was made with "E" but is called A or B
  // according to where it is passed.
  const auto none = TLogCompareSide::FromTexts({}, U("E"));
  EXPECT_EQ(TLogCompare::Compare(none, B, {}).Says(none, B), U("A is empty"));
  EXPECT_EQ(TLogCompare::Compare(A, none, {}).Says(A, none), U("B is empty"));
  EXPECT_EQ(TLogCompare::Compare(A, A, {}).Says(A, A), U("A and B are the same"));
}

// The N values never meet, so exact alignment needs 40 + 41 = 81 edits, past the bound of 10. By
// kind the 40 lines pair up in order and I.Extra remains, giving 41 entries with one edit.
TEST(LogCompare, PastTheBoundItAlignsByKindAndSaysSo) {
  QStringList a, b;
  for (int i = 0; i < 40; ++i) {
    a << QString::fromLatin1("I.M%1 = N: %2").arg(i % 4).arg(i);
    b << QString::fromLatin1("I.M%1 = N: %2").arg(i % 4).arg(i + 100);
  }
  b << U("I.Extra");
  const auto A = TLogCompareSide::FromTexts(a, U("A")), B = TLogCompareSide::FromTexts(b, U("B"));
  TLogCompareOptions o;
  o.FBound = 10;
  const TLogComparison r = TLogCompare::Compare(A, B, o);
  EXPECT_TRUE(r.FApproximate);
  EXPECT_TRUE(r.FKindsOnly);
  EXPECT_EQ(r.Says(A, B), U("Approximate: more than 10 differences"));
  ASSERT_EQ(r.FScript.size(), 41u);
  EXPECT_EQ(TLogDiff::EditCount(r.FScript), 1);
  EXPECT_EQ(TLogCompare::LineText(r, A, B, r.FScript.back()), U("I.Extra"));
  // The window's own bound leaves this exact.
  EXPECT_FALSE(TLogCompare::Compare(A, B, {}).FApproximate);

  std::atomic<bool> cancel{true};
  o.FCancel = &cancel;
  EXPECT_TRUE(TLogCompare::Compare(A, B, o).FCancelled);
}

TEST(LogBaseline, WrittenWholeReadBackAndNothingNotOursWrittenOver) {
  const QString folder = TestHome() + QStringLiteral("/baseline");
  // Clears what an earlier run left, or the first Read below would find a baseline.
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const QString path = TLogBaseline::PathFor(folder + QStringLiteral("/TrelIDENotifiers.log"));
  EXPECT_TRUE(path.endsWith(QStringLiteral("TrelIDENotifiers.log.baseline")));
  TMsgNotificationList store;
  store.Add(46000.5, U("IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened"), kivIDENotifier);
  store.Add(46000.6, U("IOTAModuleNotifier(Ünit.pas).Modified"), kivModuleNotifier);
  store.Add(46000.7, U("IOTAIDENotifier.AfterCompile"), kivIDENotifier);
  QString why;
  TMsgNotificationList read;
  EXPECT_FALSE(TLogBaseline::Read(path, read, why));
  EXPECT_EQ(why, U("no baseline is set"));
  ASSERT_TRUE(TLogBaseline::Write(path, store, {0, 2}, why)) << qPrintable(why);
  // Qt keeps owner, user, group and other in separate hex digits. The mask drops the owner digit,
  // so equality means that group and others have no access.
  EXPECT_EQ(QFile(path).permissions() & QFileDevice::Permissions(0x0777), QFile::ReadUser | QFile::WriteUser);
  ASSERT_TRUE(TLogBaseline::Read(path, read, why)) << qPrintable(why);
  ASSERT_EQ(read.Count(), 2);
  // Records 0 and 2 were written, so the store's record 2 comes back as record 1.
  EXPECT_EQ(read.Message(TRecordIndex(1)).ToString(), U("IOTAIDENotifier.AfterCompile"));
  ASSERT_TRUE(TLogBaseline::Write(path, store, {1}, why));  // replaced
  TMsgNotificationList again;
  ASSERT_TRUE(TLogBaseline::Read(path, again, why));
  EXPECT_EQ(again.Message(TRecordIndex(0)).ToString(), U("IOTAModuleNotifier(Ünit.pas).Modified"));

  // A user's own file, a link, a folder and a FIFO stand where the baseline goes: none is written
  // over, and the FIFO is never opened to block.
  const QByteArray own = "my notes\n";
  for (const int what : {0, 1, 2, 3}) {
    // QFile::remove takes away a file, a link itself or a FIFO but not a folder, hence the second
    // call.
    QFile::remove(path);
    QDir(path).removeRecursively();
    if (what == 0) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(own);
    } else if (what == 1) {
      QFile f(folder + QStringLiteral("/target"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(own);
      f.close();
      ASSERT_TRUE(QFile::link(folder + QStringLiteral("/target"), path));
    } else if (what == 2) {
      ASSERT_TRUE(QDir().mkpath(path));
    } else {
      // Opening a FIFO for reading normally waits for a writer, so a Read that opened it would
      // hang the test here.
      ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    EXPECT_FALSE(TLogBaseline::Write(path, store, {0}, why)) << what;
    EXPECT_FALSE(why.isEmpty());
    TMsgNotificationList none;
    EXPECT_FALSE(TLogBaseline::Read(path, none, why)) << what;
  }
  // The loop removed the link and not its target, so the target's text shows that Write did not
  // follow the link.
  QFile f(folder + QStringLiteral("/target"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), own);
}
