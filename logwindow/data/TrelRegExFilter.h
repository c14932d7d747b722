// The expression filter's compiled form, and the pass that matches it against many messages.
#pragma once

#include <QStringView>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TrelMsgNotificationList.h"
#include "TrelParallel.h"
#include "TrelRegEx.h"
#include "TrelRegExLiterals.h"

struct TRegExFilterEngine {
  explicit TRegExFilterEngine(const QString& strPattern);
  TTrelRegEx FRegEx;
  // The pass looks for these first, and matches a message with the expression only where one of
  // them occurs; with FLiteralsOnly finding one is the match.
  std::vector<TFoldedLiteral> FLiterals;
  bool FLiteralsOnly = false;
};

// The outcome of matching rows 0..n-1 in row order: the matching rows before FFailedRow (all of
// them when no match failed), and the first row whose match raised the error, with its message.
struct TRegExFilterResult {
  std::vector<int32_t> FMatched;
  int64_t FFailedRow = -1;
  QString FError;
};

// Matches every row's message. Large row counts are split across threads, each with a matcher of
// its own; the result is the same as one pass in row order that stops at the first failing row.
// iThreads 0 means the cores this process may run on. Past Deadline the pass stops: the first row
// not yet matched fails with the match-limit error, as if the limit held for the whole pass.
TRegExFilterResult MatchRows(
    const TTrelRegEx& RegEx, int64_t iRows, const std::function<TMsgText(int64_t)>& Message, unsigned iThreads = 0,
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max());

// MatchRows over the store's records that Rows names (record indexes, in increasing order): the
// window's filter pass. It matches each text the rows name once: it scans those texts for the
// engine's literals and matches only the ones that hold one; then each row takes its text's
// answer. The result's rows are indexes into Rows.
TRegExFilterResult MatchStoreRows(
    const TRegExFilterEngine& Engine, const TMsgNotificationList& Store, const std::vector<int32_t>& Rows,
    unsigned iThreads = 0,
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max());

// MatchStoreRows begun: a large pass starts on other threads at once, so that the calling thread
// may do something else first (the window paints the first screen's matches); Finish takes the
// calling thread's share and gives the result, at most once. The engine, the store and the rows
// must stay as they are until then; the destructor waits for the threads.
class TStoreRowsPass {
 public:
  TStoreRowsPass(const TRegExFilterEngine& Engine, const TMsgNotificationList& Store, const std::vector<int32_t>& Rows,
                 unsigned iThreads = 0,
                 std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max());
  ~TStoreRowsPass();
  TStoreRowsPass(const TStoreRowsPass&) = delete;
  TStoreRowsPass& operator=(const TStoreRowsPass&) = delete;
  TRegExFilterResult Finish();
  // The pass given up: the other threads stop at their next piece of work, and the pass may only
  // be destroyed.
  void Cancel();

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// The rows among Rows[iBegin, iEnd) whose message matches, as the pass finds them (indexes into
// Rows, in order), on the calling thread with its own matcher: a few rows around a place in the
// list. A row whose match fails ends it as it ends a pass.
TRegExFilterResult MatchStoreRowRange(
    const TRegExFilterEngine& Engine, TTrelRegExMatcher& Matcher, const TMsgNotificationList& Store,
    const std::vector<int32_t>& Rows, int64_t iBegin, int64_t iEnd,
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max());

// When a key press's pass over iRows rows must end: 800 ms, and more for many rows on few cores,
// so that a pass that only has much to do is not taken for a pathological one. Each row's match
// is bounded on its own by the match limit.
std::chrono::steady_clock::time_point PassDeadline(int64_t iRows, unsigned iThreads = 0);

// The text as an expression that matches exactly it: every character with a meaning escaped.
QString RegExLiteral(QStringView strText);
