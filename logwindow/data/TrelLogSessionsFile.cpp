/*
 * Turns sessions into the lines of the sessions file and back, and records the life of one window
 * there. Begin and End each read the file again under the keeper's lock, merge this window's
 * session in by its id and replace the file, so that lines written by other instances in between
 * are kept. Refresh only reads, and passes on what changed to the live log's sessions. Begin must
 * come first: it makes the id and finds out whether the file may be touched, and without an id or
 * after a refusal Refresh and End do nothing.
 */
#include "TrelLogSessionsFile.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <charconv>
#include <cmath>

#include "TrelLogCodecs.h"
#include "TrelLogFileFormat.h"
#include "TrelLogFileKeeper.h"
#include "TrelLogging.h"
#include "TrelMsgNotificationList.h"
#include "TrelPrivateFiles.h"

using TSession = TLogSessions::TSession;

int TLogSessionRecorder::iLockWaitMs = 1000;

namespace {
QString L1(const char* s) { return QString::fromLatin1(s); }

// A sessions file is a line or so a start: one larger than this is no file of ours.
constexpr uint64_t iMaxBytes = uint64_t(16) << 20;

// The largest double has 309 digits before the point; with a sign, the point and twelve decimals
// that makes 323 characters, which the buffer holds.
void AppendTime(QByteArray& Out, double dtTime) {
  char buf[400];
  if (char* e = FormatFixed12(buf, dtTime)) Out.append(buf, e - buf);
}

// The number must fill the whole field: from_chars stops at the x of "45000.5x" without an error,
// and only the comparison of r.ptr with the end refuses it.
bool ReadTime(QByteArrayView Field, double& d) {
  const char* b = Field.data();
  const char* e = b + Field.size();
  if (b == e) return false;
  const auto r = std::from_chars(b, e, d);
  return r.ec == std::errc() && r.ptr == e && PlausibleDateTime(d);
}

// The piece after the last bar is a field too, even when empty, so a line of an open session,
// ending in a bar, still gives four fields.
bool ReadSession(QByteArrayView Line, TSession& s) {
  std::vector<QByteArrayView> f;
  for (qsizetype from = 0;;) {
    const qsizetype bar = Line.indexOf('|', from);
    f.push_back(Line.sliced(from, (bar < 0 ? Line.size() : bar) - from));
    if (bar < 0) break;
    from = bar + 1;
  }
  if (f.size() != 4 || !ReadTime(f[0], s.FStart) || f[1].size() != 16) return false;
  for (char c : f[1])
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  s.FId = QString::fromLatin1(f[1]);
  const auto r = std::from_chars(f[2].data(), f[2].data() + f[2].size(), s.FPid);
  if (f[2].isEmpty() || r.ec != std::errc() || r.ptr != f[2].data() + f[2].size() || s.FPid < 0) return false;
  s.FEnd.reset();
  if (!f[3].isEmpty()) {
    double end = 0;
    if (!ReadTime(f[3], end)) return false;
    s.FEnd = end;
  }
  return true;
}

QString NewId() {
  // Padded with zeros to sixteen lower case digits, as ReadSession demands: 255 becomes
  // 00000000000000ff.
  return QString::fromLatin1("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}
}  // namespace

QString TLogSessionsFile::PathFor(const QString& strLogFile) { return strLogFile + L1(".sessions"); }

QByteArray TLogSessionsFile::Format(const std::vector<TSession>& Sessions) {
  QByteArray out;
  for (const TSession& s : Sessions) {
    AppendTime(out, s.FStart);
    out += '|' + s.FId.toLatin1() + '|' + QByteArray::number(s.FPid) + '|';
    if (s.FEnd) AppendTime(out, *s.FEnd);
    out += "\r\n";
  }
  return out;
}

// All or nothing: one bad line also discards the sessions read before it. Empty lines are skipped
// but counted, so the number reported is the line's place in the file.
bool TLogSessionsFile::Parse(QByteArrayView Bytes, std::vector<TSession>& Sessions, qsizetype* iBadLine) {
  Sessions.clear();
  const std::vector<std::pair<qsizetype, qsizetype>> lines = TLogCodecs::SplitLineBytes(Bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].second == 0) continue;
    TSession s;
    if (!ReadSession(Bytes.sliced(lines[i].first, lines[i].second), s)) {
      if (iBadLine) *iBadLine = qsizetype(i) + 1;
      Sessions.clear();
      return false;
    }
    Sessions.push_back(s);
  }
  return true;
}

bool TLogSessionsFile::Read(const QString& strPath, std::vector<TSession>& Sessions, QString& strWhy) {
  Sessions.clear();
  TRegularFile file;
  TFileKind kind = TFileKind::Unknown;
  if (!file.Open(strPath, strWhy, &kind)) return kind == TFileKind::Missing;
  // Checked before the read, so that a huge file is never loaded.
  if (file.SizeAtOpen() > iMaxBytes) {
    strWhy = L1("it is too large to hold sessions");
    return false;
  }
  QByteArray bytes;
  if (!file.Read(bytes, strWhy)) return false;
  qsizetype bad = 0;
  if (!Parse(bytes, Sessions, &bad)) {
    strWhy = QString::fromLatin1("its line %1 is no session (START|ID|PID|END)").arg(bad);
    return false;
  }
  return true;
}

bool TLogSessionsFile::Write(const QString& strPath, const std::vector<TSession>& Sessions, QString& strError) {
  // Each step runs only when the one before it succeeded: a failed write is never committed.
  TAtomicFile file(strPath);
  return file.Open(strError) && file.Write(Format(Sessions), strError) && file.Commit(strError);
}

// Keeps references to both arguments, which must outlive the recorder; the file is not touched
// before Begin.
TLogSessionRecorder::TLogSessionRecorder(TLogFileKeeper& Keeper, TLogSessions& Sessions)
    : FKeeper(Keeper), FSessions(Sessions), FPath(TLogSessionsFile::PathFor(Keeper.FileName())) {}

void TLogSessionRecorder::Notice(const QString& strText) {
  qCWarning(lcTrelIDENotifications, "%s", qPrintable(strText));
  if (OnNotice) OnNotice(strText);
}

// FOwn wins over the copy in the file, which is how End gets its end time into a line that Begin
// wrote.
std::vector<TSession> TLogSessionRecorder::WithOwn(std::vector<TSession> Read) const {
  for (TSession& s : Read)
    if (s.FId == FOwn.FId) {
      s = FOwn;
      return Read;
    }
  Read.push_back(FOwn);
  return Read;
}

void TLogSessionRecorder::Begin(double dtStart, const TMsgNotificationList& Store) {
  FOwn = TSession{dtStart, NewId(), int64_t(QCoreApplication::applicationPid()), std::nullopt};
  std::vector<TSession> kept;
  QString why;
  const bool boolWritten = FKeeper.UnderLock(
      iLockWaitMs,
      [&](QString& strError) {
        std::vector<TSession> read;
        if (!TLogSessionsFile::Read(FPath, read, strError)) {
          // Tells a file that is not ours from a lock not had or a write that failed: those leave
          // FRefused false, so End tries again.
          FRefused = true;
          return false;
        }
        // A session is kept while the log keeps a record of it (the retention drops the rest),
        // and while another instance's window still runs in it.
        TLogSessions all;
        all.SetRecorded(read);
        // The counts follow the order of all.Recorded(), which is sorted, and not that of read;
        // slot 0 is for records before the first session, hence i + 1 below.
        const std::vector<qsizetype> counts = all.Counts(Store);
        for (size_t i = 0; i < all.Recorded().size(); ++i) {
          const TSession& s = all.Recorded()[i];
          // An open session with this process's own PID does not count as running, so it stays
          // only if the log holds records of it.
          const bool runs = !s.FEnd && s.FPid != FOwn.FPid && ProcessRuns(s.FPid);
          if (counts[i + 1] > 0 || runs) kept.push_back(s);
        }
        return TLogSessionsFile::Write(FPath, WithOwn(kept), strError);
      },
      why);
  if (!boolWritten) {
    if (FRefused) {
      Notice(QString::fromLatin1("the sessions file \"%1\" is not read: %2; it is left as it is, and the sessions "
                                 "are not recorded")
                 .arg(FPath, why));
    } else {
      // Written at the end instead; meanwhile the sessions as the file holds them.
      qCWarning(lcTrelIDENotifications, "cannot record this session in \"%s\" now (%s); it is recorded at the end",
                qPrintable(FPath), qPrintable(why));
      QString ignored;
      std::vector<TSession> read;
      // After a failed write kept already holds the pruned list; the file still has the full one,
      // which replaces it.
      if (TLogSessionsFile::Read(FPath, read, ignored)) kept = read;
    }
  }
  // Done after a refusal too: kept is then empty, and the live log has this session alone.
  FSessions.SetRecorded(WithOwn(kept));
  FSessions.SetRunning(FOwn.FId);
}

bool TLogSessionRecorder::Refresh() {
  if (FRefused || FOwn.FId.isEmpty()) return false;
  std::vector<TSession> read;
  QString why;
  if (!TLogSessionsFile::Read(FPath, read, why)) return false;
  TLogSessions now;
  now.SetRecorded(WithOwn(read));
  // Both lists went through SetRecorded and have the same order, so they compare directly;
  // returning here leaves the version, and what was worked out from it, as it is.
  if (now.Recorded() == FSessions.Recorded()) return false;
  FSessions.SetRecorded(now.Recorded());
  return true;
}

void TLogSessionRecorder::End(double dtEnd) {
  if (FRefused || FOwn.FId.isEmpty()) return;
  // Set before the lock is taken, since WithOwn copies FOwn into the list. If Begin could not
  // write, the session is not in the file yet and WithOwn appends it whole. The live log's
  // FSessions is not told of the end.
  FOwn.FEnd = dtEnd;
  QString why;
  const bool boolWritten = FKeeper.UnderLock(
      iLockWaitMs,
      [&](QString& strError) {
        std::vector<TSession> read;
        if (!TLogSessionsFile::Read(FPath, read, strError)) return false;
        return TLogSessionsFile::Write(FPath, WithOwn(read), strError);
      },
      why);
  if (!boolWritten)
    qCWarning(lcTrelIDENotifications,
              "cannot record the end of this session in \"%s\" (%s); it ends at its last record", qPrintable(FPath),
              qPrintable(why));
}
