// The expression filter's compiled form, and the pass that matches it against many messages.
#pragma once

#include <QStringView>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TrelMsgNotificationList.h"
#include "TrelParallel.h"
#include "TrelRegEx.h"

struct TRegExFilterEngine {
  explicit TRegExFilterEngine(const QString& strPattern) : FRegEx(strPattern) {}
  TTrelRegEx FRegEx;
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
// iThreads 0 means the cores this process may run on. Past Deadline the pass stops: the first row not
// yet matched fails with the match-limit error, as if the limit held for the whole pass.
TRegExFilterResult MatchRows(const TTrelRegEx& RegEx, int64_t iRows,
                             const std::function<QStringView(int64_t)>& Message, unsigned iThreads = 0,
                             std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max());

// MatchRows over the store's records that the rows name (record indexes, in row order): the
// window's filter pass. The result's rows are indexes into Rows.
TRegExFilterResult MatchStoreRows(const TRegExFilterEngine& Engine, const TMsgNotificationList& Store,
                                  const std::vector<int32_t>& Rows, unsigned iThreads = 0,
                                  std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max());
