/*
 * Sorts a log's records into the recorded sessions by time alone and lists the sessions that
 * result. SetRecorded keeps the sessions ordered by start, with FStarts beside them index for
 * index; RecordedAt searches FStarts, and SpanOf turns an index back into times. Tally goes
 * through the store once using these two, and Counts and List both take their numbers from it.
 */
#include "TrelLogSessions.h"

#include <algorithm>
#include <cmath>

#include "TrelMsgNotificationList.h"

void TLogSessions::SetRecorded(std::vector<TSession> Sessions) {
  std::stable_sort(Sessions.begin(), Sessions.end(),
                   [](const TSession& a, const TSession& b) { return a.FStart < b.FStart; });
  FRecorded = std::move(Sessions);
  FStarts.clear();
  for (const TSession& s : FRecorded) FStarts.push_back(s.FStart);
  ++FVersion;
}

void TLogSessions::SetRunning(const QString& strId) {
  FRunning = strId;
  ++FVersion;
}

int TLogSessions::RecordedAt(double dtTime) const {
  // With starts 10 and 20, a time of 20 gives 2 - 1 = 1, a time of 15 gives 0 and a time of 5
  // gives -1.
  return int(std::upper_bound(FStarts.begin(), FStarts.end(), dtTime) - FStarts.begin()) - 1;
}

TLogTimeSpan TLogSessions::SpanOf(int iRecorded) const {
  // Up to the next one's start: of sessions begun at the same moment, the last holds the records.
  TLogTimeSpan span;
  // For -1 the next start is the first one, so that span ends there; a side with no session to
  // bound it keeps TLogTimeSpan's default.
  const size_t next = iRecorded < 0 ? 0 : size_t(iRecorded) + 1;
  if (iRecorded >= 0 && size_t(iRecorded) < FStarts.size()) span.FFrom = FStarts[size_t(iRecorded)];
  if (next < FStarts.size()) span.FTo = FStarts[next];
  return span;
}

TLogSessions::TTally TLogSessions::Tally(const TMsgNotificationList& Store) const {
  const size_t n = FRecorded.size() + 1;
  // The infinities let a slot's first record win both min and max.
  TTally tally{std::vector<qsizetype>(n, 0), std::vector<double>(n, HUGE_VAL), std::vector<double>(n, -HUGE_VAL)};
  // Records come mostly in time order: the session of the record before is tried first.
  int k = -1;
  TLogTimeSpan span = SpanOf(-1);
  for (qsizetype i = 0; i < Store.Count(); ++i) {
    const double t = Store.DateTime(TRecordIndex(int32_t(i)));
    if (!span.Holds(t)) {
      k = RecordedAt(t);
      span = SpanOf(k);
    }
    const size_t at = size_t(k + 1);
    ++tally.FCounts[at];
    tally.FFirst[at] = std::min(tally.FFirst[at], t);
    tally.FLast[at] = std::max(tally.FLast[at], t);
  }
  return tally;
}

std::vector<qsizetype> TLogSessions::Counts(const TMsgNotificationList& Store) const { return Tally(Store).FCounts; }

std::vector<TLogSessions::TListed> TLogSessions::List(const TMsgNotificationList& Store) const {
  const TTally tally = Tally(Store);
  const std::vector<qsizetype>& counts = tally.FCounts;
  const std::vector<double>& first = tally.FFirst;
  const std::vector<double>& last = tally.FLast;
  const size_t n = counts.size();
  std::vector<TListed> out;
  for (size_t at = 0; at < n; ++at) {
    const int recorded = int(at) - 1;
    const bool running = recorded >= 0 && !FRunning.isEmpty() && FRecorded[size_t(recorded)].FId == FRunning;
    // This also keeps an empty slot's infinities out of the list: slot 0 never runs, and below
    // last is read for a recorded session only when it has records.
    if (counts[at] == 0 && !running) continue;
    TListed l;
    l.FRecorded = recorded;
    l.FSpan = SpanOf(recorded);
    l.FRecords = counts[at];
    l.FRunning = running;
    if (recorded < 0) {
      l.FStart = first[at];
      l.FEnd = last[at];
    } else {
      const TSession& s = FRecorded[size_t(recorded)];
      l.FStart = s.FStart;
      l.FOpen = !s.FEnd.has_value();
      // Open (killed): it ends at its last record.
      l.FEnd = s.FEnd ? *s.FEnd : counts[at] > 0 ? std::max(s.FStart, last[at]) : s.FStart;
    }
    out.push_back(l);
  }
  return out;
}
