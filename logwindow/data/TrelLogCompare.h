// What changed between two sides, A and B, each a sequence of records (the visible rows of a tab,
// a session, the baseline, a file): the kinds whose counts differ, and the aligned sequence, by
// whole message (the time stamps never count) or by kind alone, with the values of some named
// arguments left out. A side holds each distinct message once and each line as the number of its
// message, so that a million lines cost a million numbers and one pass.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "TrelLogDiff.h"

class TMsgNotificationList;

struct TLogCompareSide {
  QString FName;                  // what the unified diff and the window call it
  std::vector<QString> FTexts;    // the distinct messages
  std::vector<int32_t> FLines;    // each line's message, in order
  std::vector<int32_t> FRecords;  // each line's record in its store, when the side is a tab's rows
  // The kinds of the messages, each once, and each message's: counted and aligned by kind
  // without a look at the texts again.
  std::vector<QString> FKinds;
  std::vector<int32_t> FTextKinds;
  std::vector<qsizetype> FTextCounts;  // each message's lines
  qsizetype Count() const { return qsizetype(FLines.size()); }
  const QString& Text(int32_t iLine) const { return FTexts[size_t(FLines[size_t(iLine)])]; }

  // The records Records (store indexes, in order) of Store.
  static TLogCompareSide FromRecords(const TMsgNotificationList& Store, const std::vector<int32_t>& Records,
                                     const QString& strName);
  // Lines given as texts (tests, a benchmark).
  static TLogCompareSide FromTexts(const QStringList& Lines, const QString& strName);
};

struct TLogKindCount {
  QString FKind;
  qsizetype FA = 0;
  qsizetype FB = 0;
  bool operator==(const TLogKindCount&) const = default;
};

struct TLogCompareOptions {
  bool FKindsOnly = false;  // align by kind ("Compare Kinds Only")
  QStringList FIgnore;      // arguments whose values are left out ("Ignore Arguments...")
  // The most differences aligned exactly; 0: the window's own, 5% of the longer side (at least
  // iMinBound). Past it the sides are aligned by kind.
  int64_t FBound = 0;
  static constexpr int64_t iMinBound = 1000;
  const std::atomic<bool>* FCancel = nullptr;
  std::function<void(int)> FProgress;  // percent of the bound reached
};

struct TLogComparison {
  std::vector<TLogKindCount> FKinds;     // the kinds whose counts differ, in their order
  std::vector<TLogDiff::TEdit> FScript;  // the aligned sequence
  bool FKindsOnly = false;               // the script aligns kinds (asked, or the bound passed)
  bool FApproximate = false;             // the bound was passed: aligned by kind
  int64_t FBound = 0;
  bool FCancelled = false;
  // What the window's status line and idehost say of it: "A is empty", "B is empty", "A and B are
  // the same", "Approximate: more than N differences", or nothing.
  QString Says(const TLogCompareSide& A, const TLogCompareSide& B) const;
};

namespace TLogCompare {
// The kind of a message: its text before the first " = ".
QString KindOf(const QString& strMessage);
// The message with the values of the arguments named in Ignore left out: what it is aligned by.
QString WithoutArguments(const QString& strMessage, const QStringList& Ignore);
// The arguments of two messages of one kind that differ, "Name: a -> b" joined by "; " (a bare
// value by its value alone).
QString DifferingArguments(const QString& strA, const QString& strB);

// The kinds whose counts differ: those on one side only first, then the others; within each by the
// size of the difference, largest first; ties in the kinds' order of code points.
std::vector<TLogKindCount> KindCounts(const TLogCompareSide& A, const TLogCompareSide& B);

TLogComparison Compare(const TLogCompareSide& A, const TLogCompareSide& B, const TLogCompareOptions& Options);

// What a line of the aligned sequence reads: its message (B's for a line in both), or its kind.
QString LineText(const TLogComparison& Result, const TLogCompareSide& A, const TLogCompareSide& B,
                 const TLogDiff::TEdit& Edit);
// The comparison as a unified diff of those texts.
QString UnifiedDiff(const TLogComparison& Result, const TLogCompareSide& A, const TLogCompareSide& B);
}  // namespace TLogCompare
