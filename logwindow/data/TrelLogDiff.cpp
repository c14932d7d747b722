#include "TrelLogDiff.h"

#include <algorithm>

namespace TLogDiff {
namespace {
constexpr int kCheckEvery = 256;  // steps between two kept rows of furthest points

// The furthest points of the search, step by step: V[k] the furthest x reached on diagonal k
// (x - y = k) with d edits, -1 for none (a path that would leave the grid).
class TSearch {
 public:
  TSearch(const std::vector<int32_t>& A, const std::vector<int32_t>& B, int64_t iMaxD)
      : a(A.data()),
        b(B.data()),
        n(int64_t(A.size())),
        m(int64_t(B.size())),
        off(iMaxD + 2),
        V(size_t(2 * iMaxD + 5), -1) {}

  // Step d: every diagonal -d, -d + 2, ..., d from step d - 1's (in V). Returns the diagonal that
  // reached the end, or INT64_MIN.
  int64_t Step(int64_t d, bool boolStopAtEnd) {
    for (int64_t k = -d; k <= d; k += 2) {
      int64_t x;
      if (d == 0) {
        x = 0;
      } else {
        const int64_t dn = k < d ? V[size_t(off + k + 1)] : -1;
        const int64_t rt = k > -d ? V[size_t(off + k - 1)] : -1;
        const bool down = dn >= 0 && dn - k <= m;
        const bool right = rt >= 0 && rt + 1 <= n;
        if (down && (!right || rt < dn)) x = dn;
        else if (right) x = rt + 1;
        else {
          V[size_t(off + k)] = -1;
          continue;
        }
      }
      int64_t y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      V[size_t(off + k)] = x;
      if (boolStopAtEnd && x == n && y == m) return k;
    }
    return INT64_MIN;
  }
  // Step d's points, diagonal -d first.
  std::vector<int32_t> Row(int64_t d) const {
    std::vector<int32_t> row(size_t(d + 1));
    for (int64_t i = 0; i <= d; ++i) row[size_t(i)] = int32_t(V[size_t(off - d + 2 * i)]);
    return row;
  }
  void SetRow(int64_t d, const std::vector<int32_t>& Row) {
    for (int64_t i = 0; i <= d; ++i) V[size_t(off - d + 2 * i)] = Row[size_t(i)];
  }

  const int32_t* a;
  const int32_t* b;
  int64_t n, m, off;
  std::vector<int64_t> V;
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
    if (d % kCheckEvery == 0) kept.push_back(s.Row(d));
  }
  if (D < 0) return TOutcome::OverBound;

  // Back from the end, step by step; the rows of the steps before found again from the nearest
  // kept one.
  std::vector<TEdit> rev;
  rev.reserve(size_t(std::max(n, m)) + size_t(D));
  std::vector<std::vector<int32_t>> rows;  // steps base .. base + rows.size() - 1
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
      base = p / kCheckEvery * kCheckEvery;
      rows.assign(1, kept[size_t(base / kCheckEvery)]);
      s.SetRow(base, rows[0]);
      for (int64_t e = base + 1; e <= p; ++e) {
        s.Step(e, false);
        rows.push_back(s.Row(e));
      }
    }
    const std::vector<int32_t>& row = rows[size_t(p - base)];
    auto at = [&](int64_t kk) { return int64_t(row[size_t((kk + p) / 2)]); };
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
