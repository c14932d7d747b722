// The live log: the store that the notifiers' lines are recorded into, the rows over it
// (TLogRows), and what recording adds to a log: capture, Keep Filter While Capturing, Undo Clear,
// and the clock that announces new rows and refreshes the status (TLogRefresh). The window holds
// one; a log read from a file for reading only is a store and its rows, without any of this.
#pragma once

#include <QString>
#include <cstdint>

#include "TrelIDENotificationTypes.h"
#include "TrelLogRefresh.h"
#include "TrelLogRows.h"
#include "TrelLogSessions.h"
#include "TrelLogUndoClear.h"
#include "TrelMsgNotificationList.h"

class TLiveLog {
 public:
  TLiveLog();
  ~TLiveLog();
  TLiveLog(const TLiveLog&) = delete;
  TLiveLog& operator=(const TLiveLog&) = delete;

  // The clock of time stamps and retention. Tests replace it (and TLogRefresh::TickFunction, the
  // clock of the status refresh).
  static double (*NowFunction)();

  // The rows object the window shows: the live log's rows while its tab is shown, another log's
  // (a file opened) while that one is (TLogRows::ExchangeLog).
  const TLogRows& Rows() const { return FRows; }
  TLogRows& Rows() { return FRows; }
  // Where the live log's rows are now: Rows(), or the rows object of the tab shown, which keeps
  // them meanwhile; capture goes on into them whatever tab is shown. Set by whoever exchanges.
  TLogRows& LiveRows() { return *FLiveRows; }
  const TLogRows& LiveRows() const { return *FLiveRows; }
  void SetLiveRows(TLogRows& Rows) { FLiveRows = &Rows; }
  // The live log's store (whichever rows object keeps its rows), and its sessions: those of the
  // log file, and the one now running.
  const TMsgNotificationList& Store() const { return FStore; }
  TMsgNotificationList& Store() { return FStore; }
  TLogSessions& Sessions() { return FSessions; }
  const TLogSessions& Sessions() const { return FSessions; }

  // Records one line, as the window's AddNotification does: dropped (false) when capture is off;
  // otherwise an active expression is cleared (unless KeepFilter), the record stored and, when its
  // category and kind are shown, given a row.
  bool AddNotification(TTrelIDENotification iNotification, const QString& strMessage);
  bool Capture() const { return FCapture; }
  void SetCapture(bool boolCapture) { FCapture = boolCapture; }
  // Keep Filter While Capturing: a captured line leaves the expression as it is.
  bool KeepFilter() const { return FKeepFilter; }
  void SetKeepFilter(bool boolKeep) { FKeepFilter = boolKeep; }

  // Empties the store and the rows; capture, categories, expression and status texts stay. What
  // it removed (records and bookmarks) is kept for UndoClear until the next Clear that removes
  // something (a Clear of an empty store keeps the last one), or until the log goes.
  void Clear();
  bool CanUndoClear() const { return FUndoClear.CanUndo(); }
  // The records of the last Clear put back before those that came since, with their bookmarks;
  // the rows built again under the categories, kinds and expression in force. False when there
  // was nothing to undo.
  bool UndoClear();

  // The status refresh: due at most 250 ms after the first row still waiting for it (see
  // TLogRefreshSchedule); RefreshDueAt is 0 when none is pending.
  bool RefreshPending() const { return FRefresh.Pending(); }
  uint64_t RefreshDueAt() const { return FRefresh.DueAt(); }
  bool RefreshDue() const { return FRefresh.Due(); }
  // The refresh timer's tick: not yet due, it is armed again; due, the pending rows are told,
  // panel 1 counts again under a kept expression, and the listeners refresh (RowsRefreshed).
  void UpdateTimerEvent();
  // Marks the refresh as run without running it.
  void RefreshDone() { FRefresh.Refreshed(); }
  // The timers stopped, as the window goes.
  void StopTimers() { FRefresh.Stop(); }

 private:
  TMsgNotificationList FStore;
  TLogRefresh FRefresh;
  TLogSessions FSessions;
  TLogRows FRows;
  TLogRows* FLiveRows = &FRows;
  TLogUndoClear FUndoClear;
  bool FCapture = true;
  bool FKeepFilter = false;
};
