// The log file's text: one "%1.12f|%s|%d" line per record, CR LF ended, UTF-8 without a
// byte-order mark. A message holding "|", CR or LF cannot be written plainly, so such a line is
// written escaped and marked by a fourth field "\" (a plain writer always ends a line with the
// category's digits, so no plain line ever carries that mark). Unmarked lines are read plainly.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TMsgNotificationList;
class QTimer;

// Appends the line of one record, CR LF included, as UTF-8.
void AppendLogLine(QByteArray& Out, double dtDateTime, QStringView strMessage, uint8_t iCategory);
// A time stamp as the log writes it, twelve decimals: the bytes of std::to_chars(fixed, 12),
// exactly rounded, with integer arithmetic for the values a time stamp has (days since 1899,
// either sign, below 2^52) and to_chars itself for any other. Returns the end of what it wrote
// to Out, which has room for 400 characters; nullptr for a value no field can hold.
char* FormatFixed12(char* Out, double dValue);
// The line of one record, without its line end.
QString FormatLogLine(double dtDateTime, QStringView strMessage, uint8_t iCategory);

enum class TLogLineResult {
  Record,     // a record; its numbers converted cleanly
  BadNumber,  // a record, but a number field did not convert (see ParseLogLine)
  Skipped,    // not exactly three fields (nor an escaped line): no record
};

struct TLogLine {
  double FDateTime = 0;
  QStringView FMessage;  // into the line, or into FBuffer for an escaped line
  uint8_t FCategory = 0;
  QString FBuffer;
};

// Reads one line (without its line end). A time stamp that is not a number gives 0 (so the
// record is always expired); a category that is not a number 0..255 gives 255, a category no
// filter shows, so that the record is kept but never shown as something it was not.
TLogLineResult ParseLogLine(QStringView strLine, TLogLine& Line);

// The file's bytes as text: a UTF-16 (LE, BE) byte-order mark selects that encoding for the
// whole; otherwise (after a UTF-8 byte-order mark, if any) each line that is valid UTF-8 is read
// as UTF-8 and each line that is not in the legacy code page, Windows-1252. iLegacyLines, when
// given, counts the lines read in the legacy code page.
QString DecodeLogFile(const QByteArray& Bytes, qsizetype* iLegacyLines = nullptr);

// The lines of a text, ended by CR LF, a lone CR or a lone LF: (start, length) each. A line end
// at the very end of the text does not start another line.
std::vector<std::pair<qsizetype, qsizetype>> SplitLogLines(QStringView strText);

// One line of a file as read: an empty line, or ParseLogLine's result and fields.
struct TParsedLogLine {
  QStringView FLine;  // the whole line, into its piece's text
  double FDateTime = 0;
  QStringView FMessage;  // into its piece's text or escaped buffers
  uint8_t FCategory = 0;
  bool FEmpty = false;
  bool FLegacy = false;  // read in the legacy code page
  TLogLineResult FResult = TLogLineResult::Skipped;
};
// A run of whole lines of a file: their text and each line read.
struct TLogPiece {
  QString FText;
  std::vector<TParsedLogLine> FLines;
  std::deque<QString> FEscaped;
  qsizetype FLegacyLines = 0;
  std::vector<uint64_t> FHashes;  // LogLineHash of each line that is not empty, in order
};
// The lines of a file's bytes (as DecodeLogFile and SplitLogLines see them), each read by
// ParseLogLine, in file order across the pieces. A large UTF-8 file is decoded and read in pieces
// side by side; iThreads 0 means the cores the process may use.
std::deque<TLogPiece> ParseLogFile(const QByteArray& Bytes, unsigned iThreads = 0);

// The bytes of a line of a file as read, without its line end: as they were for a line read as
// UTF-8 or in the legacy code page; as UTF-8 for a file in UTF-16.
QByteArray LogLineBytes(const TParsedLogLine& Line);
// The identity of a line of the file by its bytes (without the line end), for telling the lines
// one instance wrote from those another did. Stable within a process only.
uint64_t LogLineHash(QByteArrayView Bytes);

// Writes every record of the store to strFileName in one step: the old file is replaced only once
// the new one is completely written. Returns false and says why in strError otherwise. Large
// stores are formatted by several threads (iThreads 0: the cores the process may use); the bytes
// are the same.
bool WriteLogFile(const QString& strFileName, const TMsgNotificationList& List, QString& strError,
                  unsigned iThreads = 0);

// A line of the file that is not one of the store's records, written before store record FBefore.
struct TLogExtraLine {
  qsizetype FBefore = 0;
  QByteArray FLine;   // without its line end
  double FOrder = 0;  // its time stamp, or that of the line before it: its place among the others
};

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
