// The sessions of a log: each life of the plug-in's window, from its construction to its
// destruction, as the sessions file beside the log keeps them (TrelLogSessionsFile.h), and what a
// log's records make of them. A session is a span of time: a record belongs to the latest session
// that began at or before its time, so that with two IDEs on one log the first one's records
// stamped after the second began belong to the second, and a clock set back puts records in an
// earlier session. The records stamped before the first session began (a log kept before sessions
// were recorded) form one session of their own; a log with no sessions recorded (a file opened with
// none beside it) is therefore one session. A plain class: the rows (TLogRows), the pairs, the
// Sessions menu, a timeline and a comparison read it.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "TrelLogVisibleRows.h"

class TMsgNotificationList;

class TLogSessions {
 public:
  // One life of the window, as the sessions file holds it.
  struct TSession {
    double FStart = 0;           // when the window was made, in days
    QString FId;                 // 16 hexadecimal digits, its own
    int64_t FPid = 0;            // the process it ran in
    std::optional<double> FEnd;  // when the window went; none while it runs, or after a kill
    bool operator==(const TSession&) const = default;
  };

  // The recorded sessions; kept in the order of their start (equal starts in the order given).
  void SetRecorded(std::vector<TSession> Sessions);
  const std::vector<TSession>& Recorded() const { return FRecorded; }
  // The session of the window now running, by its id (a live log's; empty for a file).
  void SetRunning(const QString& strId);
  const QString& Running() const { return FRunning; }
  // Counts the changes: what is worked out from the sessions stays valid while it does.
  uint64_t Version() const { return FVersion; }

  // The recorded session a time belongs to: the index of the latest that began at or before it,
  // -1 for a time before the first (or when none is recorded). Two records of one session have the
  // same; pairs never join two.
  int RecordedAt(double dtTime) const;
  // Where the recorded session iRecorded (or, for -1, the records before the first) lies: from its
  // start to the next one's.
  TLogTimeSpan SpanOf(int iRecorded) const;

  // A session as the Sessions menu lists it.
  struct TListed {
    int FRecorded = -1;  // its index among the recorded, -1 for the records before the first
    TLogTimeSpan FSpan;  // the times its records have
    double FStart = 0;   // its start: the recorded one, or its first record's
    double FEnd = 0;     // its end: the recorded one, or (open) its last record's
    bool FOpen = false;  // no end recorded: it runs (FRunning), or was killed and ends at its last record
    bool FRunning = false;
    qsizetype FRecords = 0;
  };
  // The sessions of Store's records, oldest first: those that hold a record, and the one running
  // (with or without records). A session none of whose records the log keeps is no session of it.
  std::vector<TListed> List(const TMsgNotificationList& Store) const;

  // How many records of Store each recorded session holds (index + 1; [0] the records before the
  // first): what a start prunes the sessions file by.
  std::vector<qsizetype> Counts(const TMsgNotificationList& Store) const;

 private:
  // By recorded session (index + 1): its records, and the first and the last of their times.
  struct TTally {
    std::vector<qsizetype> FCounts;
    std::vector<double> FFirst, FLast;
  };
  TTally Tally(const TMsgNotificationList& Store) const;

  std::vector<TSession> FRecorded;
  std::vector<double> FStarts;  // FRecorded's starts, for the search
  QString FRunning;
  uint64_t FVersion = 0;
};
