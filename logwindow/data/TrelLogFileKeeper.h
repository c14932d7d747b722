// The log file of one window: read, merged with what other instances wrote, saved under a lock,
// and saved in the background while the window lives.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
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
class QLockFile;
class QTimer;

// The log file of one window. It remembers the lines it last read or wrote, so that a save keeps
// the lines another instance (a second IDE on the same data folder) wrote meanwhile: at a save the
// file is locked (a lock file beside it), lines in the file that this instance never read nor
// wrote are kept with the store's records, in time order, and lines it read or wrote that are no
// longer in its store (cleared, expired at the load) are not written again by the save at the end.
// Which lines go out is PlanMerge's to say (TrelLogMergePlan.h); the keeper locks, reads, writes.
//
// Nothing is lost, ever: the lock is never bypassed. Records that cannot go to the log (another
// instance holds its lock past the wait, the lock is unusable, what stands at its path is no
// regular file or could not be read, the disk has no room for a new log) are appended to a side
// file of this instance's own in the same folder instead, in the log's line format: only the
// records not kept yet, so that a full disk needs room for those alone. The next save that holds
// the lock takes every side file in (each distinct line once) and removes it.
//
// While a window lives, new records are appended to the log under the lock at most a second
// after they arrive (whole lines, one write each), as long as the file is the one this instance
// last wrote; otherwise the file is rewritten whole. An append or a background rewrite waits at
// most a second for the lock, then appends to the side file and tries the lock again later: a
// kill costs a second or two of records whoever holds the lock. Background saves never drop a
// line of the file: records cleared from the store stay on disk until the save at the end.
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
  // The side files beside the log (other instances', as they stand: not taken in) at a start,
  // also while the log cannot be read or its lock used, so that no session's records are hidden
  // from the next: each one's lines that are not empty and that the log read last does not hold,
  // nor an earlier side file as often (see NewSideLines), with their identities. Too large ones
  // are left, with a notice.
  struct TSideLines {
    QByteArray FBytes;
    std::vector<QByteArrayView> FLines;  // into FBytes
    std::vector<uint64_t> FHashes;
  };
  std::vector<TSideLines> ReadSideFiles();
  // Lines read that this instance takes as its own from now on (the side files' records it
  // loaded, or dropped by the retention): a save then writes them as its store has them.
  void KnowLines(const std::vector<uint64_t>& Hashes);
  // The store holds what was read (the log's records, and the side files'): kept already, so
  // that only what is recorded from now on goes to a side file.
  void Loaded(const TMsgNotificationList& List);
  // The file read holds what a save could not write back (strWhy says what): it is never written
  // over, and the records go to the side file, as for a file that could not be read.
  void KeepAsItIs(const QString& strWhy);

  // Runs Change under the log's lock, waited for at most iWaitMs: for a file beside the log that
  // changes with it (its sessions), so that two instances never write it at once. False and why
  // when the lock cannot be used or had, or Change failed (it says why).
  bool UnderLock(int iWaitMs, const std::function<bool(QString& strError)>& Change, QString& strError);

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
  // Background saves done (whole or appends), and waits for the lock that ran their full time;
  // for tests.
  int BackgroundSaves() const;
  int Appends() const;
  int LockTimeouts() const { return FLockTimeouts.load(); }
  // The store's records the last save could keep nowhere (neither in the log nor in the side
  // file: a full disk), and why the side file could not take them; 0 when every one is kept.
  qsizetype RecordsNotKept(QString* strWhy = nullptr) const;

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
  // How long the save at the end waits for another instance's lock, and a save in the
  // background (an append, a rewrite) before it appends to the side file instead.
  static int iLockWaitMs;
  static int iBackgroundLockWaitMs;
  // The largest side file of another instance read in (with the memory the machine has free: at
  // most a quarter of it); a larger one is left as it is, with a notice.
  static int64_t iMaxSideBytes;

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
  // Appends the records of Tail (a snapshot of the store's records from iBase on) that follow the
  // last ones it handed over (from iFrom) to the log when it is the file this instance last
  // wrote, or else to the side file; false with boolWhole set when the log must be rewritten
  // whole instead.
  bool AppendLocked(const TMsgNotificationList& Tail, qsizetype iBase, qsizetype iFrom, uint64_t iGeneration,
                    bool& boolWhole, QString& strError);
  // The lock usable, or why not.
  bool LockUsable(QString& strWhy) const;
  // Takes the lock within iWaitMs (sooner given up when the background saves stop).
  bool TakeLock(QLockFile& Lock, int iWaitMs) const;
  // Why no lock can be made beside the log (a full disk, a read-only folder), as the system says.
  QString NoLockReason() const;
  // For the test of a stopped holder: the process stops itself (SIGSTOP) the first time it holds
  // the lock for the save named in the environment's TREL_TEST_STOP_WITH_LOCK ("append", "whole"
  // or "end"), as a debugger or a stalled disk would stop it, at the one moment that matters and
  // without a race to catch it there. Nothing happens without that variable.
  static void StopHereForTests(const char* strSave);
  // Appends the records of Records (the store's from iBase on, of generation iGeneration) that
  // are kept nowhere yet to the side file, says why (strWhy) the log did not take them, and
  // counts them kept; false and why when they could not be written there either.
  // boolSay: the user hears of it (not for records that wait there only until a rewrite).
  bool AppendSide(const TMsgNotificationList& Records, qsizetype iBase, uint64_t iGeneration, const QString& strWhy,
                  QString& strError, bool boolSay = true);
  // The same, and when the side file cannot take them either, how many records are kept nowhere,
  // said once (with both reasons) until a save keeps them.
  bool KeepInSide(const TMsgNotificationList& Records, qsizetype iBase, uint64_t iGeneration, const QString& strWhy,
                  QString& strError, bool boolSay = true);
  bool KeepInSide(const TMsgNotificationList& List, const QString& strWhy, QString& strError);
  // Whether a side file of another instance waits beside the log (one left as it is aside).
  bool AnySideFiles() const;
  // The paths of the side files of other instances beside the log (the exact names only).
  QStringList OtherSidePaths() const;
  // The largest a save or a start reads of side files now: iMaxSideBytes, or a quarter of the
  // memory the machine has free when that is less.
  static int64_t SideBytesBound();
  // Notes a side file left as it is (too large): said once.
  void LeaveSide(const QString& strPath, int64_t iSize, int64_t iBound, uint64_t iDev, uint64_t iIno);
  // The side files of other instances (and this one's taken over), claimed for a merge: each
  // renamed to a name of this process's own under its lock, so that its instance appends to a new
  // one from then on, and read. Too large ones are left as they are, with a notice.
  struct TSideFile {
    QString FPath;  // where it is now
    QByteArray FBytes;
  };
  std::vector<TSideFile> ClaimSideFiles();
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
  // The store's records [0, FKeptCount) of generation FKeptGeneration are in the log or in the
  // side file; FSideHolds: the side file holds records the log may not have.
  uint64_t FKeptGeneration = 0;
  qsizetype FKeptCount = 0;
  bool FSideHolds = false;
  qsizetype FNotKept = 0;
  QString FNotKeptWhy;
  bool FNotKeptReported = false;
  std::vector<std::pair<uint64_t, uint64_t>> FLeftSides;  // (device, inode) of side files left as they are
  std::atomic<bool> FStopping{false};                     // the background saves are stopping
  mutable std::atomic<int> FLockTimeouts{0};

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
    // The whole store (FBase 0), or the records from FBase on: FFrom and after, those handed over
    // for the first time, and before them those of FFrom's time stamp (a side file begun afresh
    // repeats them, see AppendSide).
    std::unique_ptr<const TMsgNotificationList> FList;
    qsizetype FBase = 0;
    qsizetype FFrom = 0;
    uint64_t FGeneration = 0;
    bool FWhole = true;
  };
  std::unique_ptr<TJob> FJob;
  bool FBusy = false, FStop = false, FFailed = false, FFailReported = false;
  bool FRetryLock = false;  // the side file holds records: the lock is tried again, unasked
  int64_t FLastRetry = 0;
  bool FNeedWhole = true;  // the next background save rewrites the file whole
  int FBackgroundSaves = 0, FAppends = 0;
  int64_t FWholeMs = 0, FWholeEnd = 0;  // the last whole rewrite: how long it took, when it ended
  int64_t FMergeMs = 0;                 // how long the last merge took to read and write (FMutex)
};
