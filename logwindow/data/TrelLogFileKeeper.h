// The log file of one window: read, merged with what other instances wrote, saved under a lock,
// and saved in the background while the window lives.
#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TrelLogFileFormat.h"
#include "TrelLogFileWriter.h"

class TMsgNotificationList;
class QTimer;

// The log file of one window. It remembers the lines it last read or wrote, so that a save keeps
// the lines another instance (a second IDE on the same data folder) wrote meanwhile: at a save the
// file is locked (a lock file beside it), lines in the file that this instance never read nor
// wrote are kept with the store's records, in time order, and lines it read or wrote that are no
// longer in its store (cleared, expired at the load) are not written again. While a window lives
// its store is also saved in the background, a few seconds after the last change and at least
// every 30 s under a steady stream, with the same bytes a save at its end writes.
class TLogFileKeeper {
 public:
  explicit TLogFileKeeper(QString strFileName);
  ~TLogFileKeeper();  // stops the background saves, waiting for one under way
  TLogFileKeeper(const TLogFileKeeper&) = delete;
  TLogFileKeeper& operator=(const TLogFileKeeper&) = delete;

  const QString& FileName() const { return FFileName; }

  enum class TReadResult { Read, Missing, Failed };
  // Reads the whole file (see ParseLogFile) and remembers its lines as read.
  TReadResult Read(std::deque<TLogPiece>& Pieces, QString& strError);
  // A line of the file read that is kept as it was, written back after the records List holds
  // now, as long as the file still holds it.
  void KeepLine(const TMsgNotificationList& List, QByteArray Line);

  // Saves the store now, on this thread (after any background save); false and why otherwise.
  bool Save(const TMsgNotificationList& List, QString& strError);

  // Watches List from this (the GUI) thread and saves snapshots of it on a thread of its own.
  // List must outlive the keeper or StopBackgroundSaves.
  void StartBackgroundSaves(const TMsgNotificationList& List);
  // Stops watching and waits for a save under way.
  void StopBackgroundSaves();
  // Puts the calling thread below the GUI thread, as a background save runs, and so the threads
  // it starts: a save gives way to the window.
  static void GiveWay();
  // Background saves done; for tests.
  int BackgroundSaves() const;

  // Milliseconds: quiet after the last change, and the longest a change waits; for tests.
  static int iQuietMs;
  static int iMaxDelayMs;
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
  bool SaveLocked(const TMsgNotificationList& List, bool boolBackground, QString& strError);
  void RemoveStaleTemporaries() const;
  void Tick();
  void WorkerLoop();

  const QString FFileName;
  mutable std::mutex FMutex;     // FKnown, FIdentity, FExtra, FGeneration, FSettled: a save at a time
  std::vector<uint64_t> FKnown;  // hashes of the lines last read or written (a multiset)
  bool FKnownSorted = false;
  TIdentity FIdentity;                // the file as last read or written
  std::vector<TLogExtraLine> FExtra;  // by FBefore: lines kept that are not the store's records
  uint64_t FGeneration = 0;           // the store's generation at the last save
  qsizetype FSettled = -1;            // the store's records at the last save; -1 before one

  // Background saves: the watch runs on the GUI thread, the saves on FWorker.
  const TMsgNotificationList* FWatched = nullptr;
  std::unique_ptr<QTimer> FTimer;
  std::pair<qsizetype, uint64_t> FSeen{-1, 0}, FSaved{-1, 0};  // (count, generation)
  int64_t FLastChange = 0, FDirtySince = 0;
  std::thread FWorker;
  std::condition_variable FWake;
  std::mutex FJobMutex;
  std::unique_ptr<const TMsgNotificationList> FJob;
  bool FBusy = false, FStop = false, FFailed = false, FFailReported = false;
  int FBackgroundSaves = 0;
};
