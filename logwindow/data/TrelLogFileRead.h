// The log file read straight into the store: its bytes split into lines where they lie, the
// fields found and the numbers read on the bytes, and each message decoded once, into the chunk
// it stays in. A large file is read in parts side by side, each part by a thread of its own, in
// blocks, into a store of its own; the parts are spliced in file order after. Lines are read as
// ParseLogFile reads them (the same records, the same lines malformed, the same legacy lines, the
// same hashes), for a file without a UTF-16 byte-order mark.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "TrelMsgNotificationList.h"

// One part of a file as read.
struct TLogFilePart {
  TLogFilePart();
  std::unique_ptr<TMsgNotificationList> FList;  // the records kept, in file order
  std::vector<uint64_t> FHashes;                // ReadLineHash of each line that is not empty
  qsizetype FLines = 0;                         // lines, empty ones included
  qsizetype FLegacyLines = 0;                   // lines read in the legacy code page
  std::vector<qsizetype> FEmpty;                // the empty ones among them, by index in the part
  // A line that is no record as this writer writes one (see LoadLogRecords).
  struct TMalformed {
    qsizetype FBefore;     // records of FList before it
    QByteArray FBytes;     // the line as it was, without its line end
    bool FStored;          // it is record FBefore of FList too (a number that did not convert)
    qsizetype FLine = -1;  // its index among the part's lines
  };
  std::vector<TMalformed> FMalformed;
  // A line longer than TLogLineFormat::iMaxLineBytes: never read whole, so no record; where it
  // lies in the file, for the caller to copy aside.
  struct TLongLine {
    qsizetype FBefore;  // records of FList before it
    uint64_t FOffset, FLength;
    qsizetype FLine;  // its index among the part's lines
  };
  std::vector<TLongLine> FLong;
  // An export read back with its Duration column: whether it has the column (FDurationsGiven), and
  // each duration it gives, as (record of FList, milliseconds) in record order.
  bool FDurationsGiven = false;
  std::vector<std::pair<qsizetype, int64_t>> FDurations;
  // The records stamped before the cutoff, as they were (FStored false): a start keeps them aside.
  std::vector<TMalformed> FExpired;
  // A line read holds a NUL byte (looked for only when asked).
  bool FNul = false;
};

// How the lines are read: a line whose number did not convert is kept as a record (the keeper's
// load, which writes the log back with it), or only noted (a file opened, whose lines are shown as
// they read); NUL bytes looked for (a file opened: one that holds any is no log).
struct TLogPartOptions {
  bool FStoreBadNumbers = true;
  bool FFindNul = false;
};

// Reads up to iLen bytes at iOffset into Buf: the bytes read, 0 at the end, -1 on an error
// (strError says which).
using TLogByteSource = std::function<qsizetype(uint64_t iOffset, char* Buf, qsizetype iLen, QString& strError)>;

// Reads bytes [iFrom, iSize) of a file (iFrom past a UTF-8 byte-order mark) into Parts, in file
// order, in time linear in the size whatever the lines' lengths (a line over the bound is passed
// over, see TLogFilePart::FLong). A record stamped before dCutoff is left out (its line is read and hashed all the
// same); a line whose number did not convert is kept when it is not (FStored). boolWhole says whether all iSize bytes
// were there (false: the file was cut shorter meanwhile). iThreads 0 means the cores the process may use. False with
// the reason when a read failed.
bool ReadLogParts(const TLogByteSource& Source, uint64_t iFrom, uint64_t iSize, double dCutoff, unsigned iThreads,
                  std::vector<TLogFilePart>& Parts, bool& boolWhole, QString& strError,
                  const TLogPartOptions& Options = {});
