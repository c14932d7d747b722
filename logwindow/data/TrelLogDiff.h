// A shortest edit script between two sequences of numbers (each line of a side turned into the
// number of its text, or of its kind), by Myers' O(ND) greedy forward pass: at every step of the
// search a path reaching further along its diagonal wins, and where two reach as far the deletion
// is taken before the insertion. Within a change (the edits between two equal lines) the
// deletions come before the insertions, as diff writes them. The search stops past a bound on the
// edits (the caller then aligns some other way), and when it is cancelled.
//
// Memory stays near linear: the furthest points of every step are not all kept; those of every
// 256th step are, and the steps between two of them are found again when the path is traced back.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace TLogDiff {
enum class TOp : char { Equal = ' ', Delete = '-', Insert = '+' };

// One line of the aligned sequence: the line of A (Delete, Equal) and of B (Insert, Equal) it
// stands for, -1 for none.
struct TEdit {
  TOp FOp = TOp::Equal;
  int32_t FA = -1;
  int32_t FB = -1;
  bool operator==(const TEdit&) const = default;
};

enum class TOutcome { Done, OverBound, Cancelled };

struct TControl {
  int64_t FBound = -1;  // the most edits the search goes to; negative: no bound
  const std::atomic<bool>* FCancel = nullptr;
  // Told now and then the edits reached so far (at most the bound).
  std::function<void(int64_t)> FProgress;
};

// The script from A to B into Out (empty unless Done).
TOutcome Align(const std::vector<int32_t>& A, const std::vector<int32_t>& B, const TControl& Control,
               std::vector<TEdit>& Out);

// How many lines of the script are not Equal.
int64_t EditCount(const std::vector<TEdit>& Script);

// The script as a unified diff: "--- A" and "+++ B" named as given, then hunks of the changes with
// iContext lines of context around each ("@@ -l,s +l,s @@", the lines from 1), each line its sign
// and its text. Empty when nothing differs.
QString Unified(const std::vector<TEdit>& Script, const QString& strNameA, const QString& strNameB,
                const std::function<QString(int32_t)>& TextA, const std::function<QString(int32_t)>& TextB,
                int iContext = 3);
}  // namespace TLogDiff
