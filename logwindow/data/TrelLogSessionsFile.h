// The sessions file beside a log (TrelIDENotifiers.log.sessions), and the window's life recorded in
// it. One line a session, CR LF ended, ASCII:
//     START|ID|PID|END
// START and END as the log writes a time (days since 30 December 1899, twelve decimals), ID sixteen
// hexadecimal digits of the session's own, PID the process it ran in; END empty while the window
// lives, and for good after a kill (the session then ends at its last record). The file is private
// (0600), replaced whole (never seen half written) and changed only under the log's lock; anything at
// its path that is not such a file (no regular file, or a line that is no session) is not ours: it
// is neither read nor written over.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <vector>

#include "TrelLogSessions.h"

class TLogFileKeeper;
class TMsgNotificationList;

namespace TLogSessionsFile {
// The file of a log's sessions: the log's path and ".sessions".
QString PathFor(const QString& strLogFile);
QByteArray Format(const std::vector<TLogSessions::TSession>& Sessions);
// The sessions of a file's bytes, empty lines passed over; false (and the line, from 1) at a line
// that is no session.
bool Parse(QByteArrayView Bytes, std::vector<TLogSessions::TSession>& Sessions, qsizetype* iBadLine = nullptr);
// Reads the file at Path: true with none when there is no file; false and why when what stands
// there is not ours.
bool Read(const QString& strPath, std::vector<TLogSessions::TSession>& Sessions, QString& strWhy);
// Replaces the file at Path with Sessions (a new file is 0600); false and why.
bool Write(const QString& strPath, const std::vector<TLogSessions::TSession>& Sessions, QString& strError);
}  // namespace TLogSessionsFile

// The life of one window recorded in the sessions file of its log, through the log's keeper (its
// lock), into the live log's sessions. What the user must hear of (a file not ours, a lock not had)
// goes to OnNotice and to standard error.
class TLogSessionRecorder {
 public:
  TLogSessionRecorder(TLogFileKeeper& Keeper, TLogSessions& Sessions);

  // At the window's construction, its log read into Store: the sessions file read, the sessions
  // none of whose records Store holds dropped (unless another instance's still runs), this one,
  // begun at dtStart, added and the file written. When the lock cannot be had now, the file is
  // written at the end.
  void Begin(double dtStart, const TMsgNotificationList& Store);
  // The file read again (no lock: it is only ever replaced whole): the sessions other instances
  // began since. False when nothing changed.
  bool Refresh();
  // At the window's destruction: this session's end written.
  void End(double dtEnd);

  // This session's id; empty before Begin.
  const QString& Id() const { return FOwn.FId; }
  std::function<void(const QString&)> OnNotice;
  // How long Begin and End wait for the log's lock.
  static int iLockWaitMs;

 private:
  void Notice(const QString& strText);
  // The sessions read, with this one's as it is now in place of (or after) the one read.
  std::vector<TLogSessions::TSession> WithOwn(std::vector<TLogSessions::TSession> Read) const;

  TLogFileKeeper& FKeeper;
  TLogSessions& FSessions;
  QString FPath;
  TLogSessions::TSession FOwn;
  bool FRefused = false;  // what stands at the path is not ours: never written
};
