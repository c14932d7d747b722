// The log file of one window: read, merged with what other instances wrote, saved under a lock,
// and saved in the background while the window lives.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TrelLogFileFormat.h"
#include "TrelLogFileWriter.h"

class TMsgNotificationList;
class TRegularFile;
class QTimer;

// The log file of one window. It remembers the lines it last read or wrote, so that a save keeps
// the lines another instance (a second IDE on the same data folder) wrote meanwhile: at a save the
// file is locked (a lock file beside it), lines in the file that this instance never read nor
// wrote are kept with the store's records, in time order, and lines it read or wrote that are no
// longer in its store (cleared, expired at the load) are not written again by the save at the end.
//
// Nothing is lost, ever: the lock is never bypassed. A save that cannot have it (another instance
// holds it past the wait, or the lock is unusable), or that may not write the log (what stands at
// its path is no regular file, or it could not be read), writes the store to a side file of this
// instance's own in the same folder instead, in the log's line format, and says so; the next
// save that holds the lock merges every side file in and removes it.
//
// While a window lives, new records are appended to the log under the lock at most a second
// after they arrive (whole lines, one write each), as long as the file is the one this instance
// last wrote; otherwise the file is rewritten whole. Background saves never drop a line of the
// file: records cleared from the store stay on disk until the save at the end.
class TLogFileKeeper {
 public:
  explicit TLogFileKeeper(QString strFileName);
  ~TLogFileKeeper();  // stops the background saves, waiting for one under way
  TLogFileKeeper(const TLogFileKeeper&) = delete;
  TLogFileKeeper& operator=(const TLogFileKeeper&) = delete;

  const QString& FileName() const { return FFileName; }
  // This instance's side file (it exists only once a save had to use it).
  const QString& SideFileName() const { return FSideFileName; }

  // Refused: what stands at the path is no regular file (a FIFO, a device, a directory, a
  // symbolic link); it is neither read nor ever written over. Failed: it cannot be read; it is
  // never written over either. Both say why in strError.
  enum class TReadResult { Read, Missing, Failed, Refused };
  // Reads the whole file (see ParseLogFile) and remembers its lines as read.
  TReadResult Read(std::deque<TLogPiece>& Pieces, QString& strError);
  // The same, the file read by Parse, once it is open (and its first bytes, Head, are no UTF-32):
  // Parse gives the hash (ReadLineHash) of each line it read that is not empty, and whether the
  // file's bytes were all there (boolWhole); false and why when a read failed.
  using TParse = std::function<bool(const TRegularFile& File, QByteArrayView Head, std::vector<uint64_t>& Hashes,
                                    bool& boolWhole, QString& strError)>;
  TReadResult Read(const TParse& Parse, QString& strError);
  // A line of the file read that is kept as it was, written back after the records List holds
  // now, as long as the file still holds it.
  void KeepLine(const TMsgNotificationList& List, QByteArray Line);
  // The file read holds what a save could not write back (strWhy says what): it is never written
  // over, and the records go to the side file, as for a file that could not be read.
  void KeepAsItIs(const QString& strWhy);

  // Saves the store now, on this thread (after any background save); false and why otherwise.
  // A save that went to the side file is true (it said why).
  bool Save(const TMsgNotificationList& List, QString& strError);

  // Watches List from this (the GUI) thread and saves snapshots of it on a thread of its own.
  // List must outlive the keeper or StopBackgroundSaves.
  void StartBackgroundSaves(const TMsgNotificationList& List);
  // Stops watching and waits for a save under way.
  void StopBackgroundSaves();
  // The store holds again records the file already has (a clear undone): the next background
  // save rewrites the file whole rather than appending them a second time.
  void RecordsRestored();
  // Puts the calling thread below the GUI thread, as a background save runs, and so the threads
  // it starts: a save gives way to the window.
  static void GiveWay();
  // Background saves done (whole or appends); for tests.
  int BackgroundSaves() const;
  int Appends() const;

  // What the user must hear of (a side file used and why, a lock that cannot be used, a log
  // refused): each is said on standard error when it happens, and handed once to OnNotice, on
  // the GUI thread, for the window to show.
  std::function<void(const QString&)> OnNotice;
  // Hands the notices not yet handed to OnNotice (called by the background timer too).
  void DeliverNotices();

  // Milliseconds: quiet after the last change, and the longest a change waits before a whole
  // rewrite when appends are not possible; for tests.
  static int iQuietMs;
  static int iMaxDelayMs;
  // The longest new records wait before they are appended.
  static int iAppendDelayMs;
  // How long a save waits for another instance's lock.
  static int iLockWaitMs;

 private:
  struct TIdentity {
    bool FExists = false;
    uint64_t FDev = 0, FIno = 0, FSize = 0, FMtime = 0, FCtime = 0, FTail = 0;
    bool operator==(const TIdentity&) const = default;
  };
  TIdentity IdentityOf() const;
  static TIdentity IdentityOf(int fd);
  enum class TMode { AtEnd, Background };
  bool SaveLocked(const TMsgNotificationList& List, TMode eMode, QString& strError);
  bool MergeAndWrite(const TMsgNotificationList& List, TMode eMode, QString& strError);
  // Appends records [iFrom, count) of Tail (a snapshot of the records from iFrom on) to the log
  // when it is the file this instance last wrote; false with boolWhole set when it must be
  // rewritten whole instead.
  bool AppendLocked(const TMsgNotificationList& Tail, qsizetype iFrom, uint64_t iGeneration, bool& boolWhole,
                    QString& strError);
  // The lock usable, or why not.
  bool LockUsable(QString& strWhy) const;
  bool WriteSide(const TMsgNotificationList& List, const QString& strWhy, QString& strError);
  void Notice(const QString& strText);
  void Tick();
  void WorkerLoop();

  const QString FFileName;
  const QString FSideFileName;
  mutable std::mutex FMutex;     // FKnown, FIdentity, FExtra, FGeneration, FSettled: a save at a time
  std::vector<uint64_t> FKnown;  // hashes of the lines last read or written (a multiset)
  bool FKnownSorted = false;
  TIdentity FIdentity;                // the file as last read or written
  bool FWroteLast = false;            // FIdentity is the file as this instance last wrote it
  std::vector<TLogExtraLine> FExtra;  // by FBefore: lines kept that are not the store's records
  uint64_t FGeneration = 0;           // the store's generation at the last save
  uint64_t FReadGeneration = 0;       // ... when the file was read
  qsizetype FSettled = -1;            // the store's records at the last save; -1 before one
  QString FRefused;                   // why the log's path is never written over; empty when it may be
  bool FLockReported = false, FSideReported = false;
  QString FSideReason;  // what the last side-file notice said

  std::mutex FNoticeMutex;
  QStringList FNotices;

  // Background saves: the watch runs on the GUI thread, the saves on FWorker.
  const TMsgNotificationList* FWatched = nullptr;
  std::unique_ptr<QTimer> FTimer;
  std::pair<qsizetype, uint64_t> FSeen{-1, 0}, FSaved{-1, 0};  // (count, generation)
  int64_t FLastChange = 0, FDirtySince = 0, FRetryAt = 0;
  std::thread FWorker;
  std::condition_variable FWake;
  std::mutex FJobMutex;
  struct TJob {
    std::unique_ptr<const TMsgNotificationList> FList;  // the whole store, or the records from FFrom on
    qsizetype FFrom = 0;
    uint64_t FGeneration = 0;
    bool FWhole = true;
  };
  std::unique_ptr<TJob> FJob;
  bool FBusy = false, FStop = false, FFailed = false, FFailReported = false;
  bool FNeedWhole = true;  // the next background save rewrites the file whole
  int FBackgroundSaves = 0, FAppends = 0;
  int64_t FWholeMs = 0, FWholeEnd = 0;  // the last whole rewrite: how long it took, when it ended
};
