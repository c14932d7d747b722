#include "TrelLogDiff.h"

#include <algorithm>

namespace TLogDiff {
namespace {
constexpr int kCheckEvery = 256;          // steps between two kept rows of furthest points
constexpr int32_t kNone = INT32_MIN / 2;  // no point: a path that would leave the grid

// The furthest points of the search, step by step: V[k] the furthest x reached on diagonal k
// (x - y = k) with d edits, kNone for none (a path that would leave the grid).
class TSearch {
 public:
  TSearch(const std::vector<int32_t>& A, const std::vector<int32_t>& B, int64_t iMaxD)
      : a(A.data()),
        b(B.data()),
        n(int64_t(A.size())),
        m(int64_t(B.size())),
        off(iMaxD + 2),
        V(size_t(2 * iMaxD + 5), kNone) {}

  // Step d: every diagonal -d, -d + 2, ..., d from step d - 1's (in V). Returns the diagonal that
  // reached the end, or INT64_MIN.
  int64_t Step(int64_t d, bool boolStopAtEnd) { return Step(d, -d, d, boolStopAtEnd); }
  // Only the diagonals kLo, kLo + 2, ..., kHi (of d's parity), each from its neighbours. The
  // furthest of the two moves is taken without a branch: where they reach as far, the deletion
  // (x from the left) is as far as the insertion, and which of them it was is the trace's to tell.
  int64_t Step(int64_t d, int64_t kLo, int64_t kHi, bool boolStopAtEnd) {
    int32_t* v = V.data() + off;
    const int32_t n32 = int32_t(n), m32 = int32_t(m);
    for (int64_t k = kLo; k <= kHi; k += 2) {
      int32_t x;
      if (d == 0) {
        x = 0;
      } else {
        const int32_t dn = k < d ? v[k + 1] : kNone;
        const int32_t rt = k > -d ? v[k - 1] : kNone;
        const int32_t down = dn - int32_t(k) <= m32 ? dn : kNone;
        const int32_t right = rt + 1 <= n32 ? rt + 1 : kNone;
        x = std::max(down, right);
        if (x < 0) {
          v[k] = kNone;
          continue;
        }
      }
      int32_t y = x - int32_t(k);
      while (x < n32 && y < m32 && a[x] == b[y]) ++x, ++y;
      v[k] = x;
    }
    const int64_t end = n - m;
    if (boolStopAtEnd && end >= kLo && end <= kHi && ((end - kLo) & 1) == 0 && v[end] == n32) return end;
    return INT64_MIN;
  }
  // Step d's points on diagonals kLo, kLo + 2, ..., kHi.
  std::vector<int32_t> Row(int64_t kLo, int64_t kHi) const {
    std::vector<int32_t> row(size_t((kHi - kLo) / 2 + 1));
    for (size_t i = 0; i < row.size(); ++i) row[i] = int32_t(V[size_t(off + kLo + 2 * int64_t(i))]);
    return row;
  }
  void SetRow(int64_t d, const std::vector<int32_t>& Row) {
    for (int64_t i = 0; i <= d; ++i) V[size_t(off - d + 2 * i)] = Row[size_t(i)];
  }

  const int32_t* a;
  const int32_t* b;
  int64_t n, m, off;
  std::vector<int32_t> V;
};

// Each change's deletions before its insertions, in their order.
void Normalise(std::vector<TEdit>& Script) {
  std::vector<TEdit> ins;
  size_t w = 0;
  for (size_t i = 0; i < Script.size();) {
    if (Script[i].FOp == TOp::Equal) {
      Script[w++] = Script[i++];
      continue;
    }
    ins.clear();
    for (; i < Script.size() && Script[i].FOp != TOp::Equal; ++i)
      if (Script[i].FOp == TOp::Delete) Script[w++] = Script[i];
      else ins.push_back(Script[i]);
    for (const TEdit& e : ins) Script[w++] = e;
  }
}
}  // namespace

TOutcome Align(const std::vector<int32_t>& A, const std::vector<int32_t>& B, const TControl& Control,
               std::vector<TEdit>& Out) {
  Out.clear();
  const int64_t n = int64_t(A.size()), m = int64_t(B.size());
  const int64_t maxD = Control.FBound < 0 ? n + m : std::min(Control.FBound, n + m);
  TSearch s(A, B, maxD);
  std::vector<std::vector<int32_t>> kept;  // the rows of steps 0, kCheckEvery, 2 * kCheckEvery...
  int64_t D = -1, kEnd = 0;
  for (int64_t d = 0; d <= maxD; ++d) {
    if (Control.FCancel && Control.FCancel->load(std::memory_order_relaxed)) return TOutcome::Cancelled;
    if (Control.FProgress && d % 1024 == 0) Control.FProgress(d);
    const int64_t k = s.Step(d, true);
    if (k != INT64_MIN) {
      D = d;
      kEnd = k;
      break;
    }
    if (d % kCheckEvery == 0) kept.push_back(s.Row(-d, d));
  }
  if (D < 0) return TOutcome::OverBound;

  // Back from the end, step by step; the rows of the steps before found again from the nearest
  // kept one.
  std::vector<TEdit> rev;
  rev.reserve(size_t(std::max(n, m)) + size_t(D));
  // Steps base .. base + rows.size() - 1, each on the diagonals from its FLo on.
  struct TRow {
    int64_t FLo;
    std::vector<int32_t> FX;
  };
  std::vector<TRow> rows;
  int64_t base = -1;
  int64_t x = n, y = m, k = kEnd;
  auto snakeBack = [&](int64_t xs) {
    while (x > xs) {
      --x, --y;
      rev.push_back({TOp::Equal, int32_t(x), int32_t(y)});
    }
  };
  for (int64_t d = D; d > 0; --d) {
    if (Control.FCancel && Control.FCancel->load(std::memory_order_relaxed)) return TOutcome::Cancelled;
    const int64_t p = d - 1;  // the step whose row tells where this one came from
    if (p < base || base < 0) {
      // Only the diagonals the path back from here can reach: within d - e of this one at step e.
      base = p / kCheckEvery * kCheckEvery;
      rows.assign(1, TRow{-base, kept[size_t(base / kCheckEvery)]});
      s.SetRow(base, rows[0].FX);
      for (int64_t e = base + 1; e <= p; ++e) {
        const int64_t lo = std::max(-e, k - (d - e)), hi = std::min(e, k + (d - e));
        s.Step(e, lo, hi, false);
        rows.push_back(TRow{lo, s.Row(lo, hi)});
      }
    }
    const TRow& row = rows[size_t(p - base)];
    auto at = [&](int64_t kk) { return int64_t(row.FX[size_t((kk - row.FLo) / 2)]); };
    const int64_t dn = k < d ? at(k + 1) : -1;
    const int64_t rt = k > -d ? at(k - 1) : -1;
    const bool down = dn >= 0 && dn - k <= m;
    const bool right = rt >= 0 && rt + 1 <= n;
    if (down && (!right || rt < dn)) {
      snakeBack(dn);  // the snake began just below (dn, dn - k - 1)
      --y;
      rev.push_back({TOp::Insert, -1, int32_t(y)});
      k = k + 1;
    } else {
      snakeBack(rt + 1);
      --x;
      rev.push_back({TOp::Delete, int32_t(x), -1});
      k = k - 1;
    }
  }
  snakeBack(0);
  Out.assign(rev.rbegin(), rev.rend());
  Normalise(Out);
  return TOutcome::Done;
}

int64_t EditCount(const std::vector<TEdit>& Script) {
  return int64_t(std::count_if(Script.begin(), Script.end(), [](const TEdit& e) { return e.FOp != TOp::Equal; }));
}

QString Unified(const std::vector<TEdit>& Script, const QString& strNameA, const QString& strNameB,
                const std::function<QString(int32_t)>& TextA, const std::function<QString(int32_t)>& TextB,
                int iContext) {
  QString out;
  const size_t count = Script.size();
  // Each line's place in A and B before it (from 0).
  std::vector<int64_t> beforeA(count + 1), beforeB(count + 1);
  for (size_t i = 0; i < count; ++i) {
    beforeA[i + 1] = beforeA[i] + (Script[i].FOp != TOp::Insert);
    beforeB[i + 1] = beforeB[i] + (Script[i].FOp != TOp::Delete);
  }
  auto range = [](int64_t from, int64_t len) {
    // As diff writes it: the start from 1 (the line before an empty range), the length unless 1.
    const int64_t start = len == 0 ? from : from + 1;
    return len == 1 ? QString::number(start) : QString::number(start) + QLatin1Char(',') + QString::number(len);
  };
  size_t i = 0;
  while (i < count) {
    while (i < count && Script[i].FOp == TOp::Equal) ++i;
    if (i == count) break;
    // A hunk: from iContext lines before this change to iContext after the last change within
    // 2 * iContext equal lines of the one before.
    const size_t from = i >= size_t(iContext) ? i - size_t(iContext) : 0;
    size_t last = i;  // the last changed line of the hunk
    for (size_t j = i; j < count; ++j) {
      if (Script[j].FOp != TOp::Equal) {
        last = j;
        continue;
      }
      if (j - last > size_t(2 * iContext)) break;
    }
    const size_t to = std::min(count, last + 1 + size_t(iContext));
    if (out.isEmpty()) out += QLatin1String("--- ") + strNameA + QLatin1String("\n+++ ") + strNameB + QLatin1Char('\n');
    out += QLatin1String("@@ -") + range(beforeA[from], beforeA[to] - beforeA[from]) + QLatin1String(" +") +
           range(beforeB[from], beforeB[to] - beforeB[from]) + QLatin1String(" @@\n");
    for (size_t j = from; j < to; ++j) {
      const TEdit& e = Script[j];
      out += QChar(char(e.FOp));
      out += e.FOp == TOp::Insert ? TextB(e.FB) : TextA(e.FA);
      out += QLatin1Char('\n');
    }
    i = to;
  }
  return out;
}
}  // namespace TLogDiff
