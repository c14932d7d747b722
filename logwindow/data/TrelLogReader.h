// A log read from a file, whatever its form, by one function: the keeper's load at a start (the log
// in the plug-in's own form) and a file opened read-only in a tab (the plug-in's own form, or the
// window's CSV or JSON Lines export) read alike, the log's form in every encoding the log is read in
// (UTF-8, with or without its byte-order mark, a line that is not UTF-8 in the legacy code page, and
// UTF-16 with its mark). No capture, no timer and no keeper: a store and its rows can be filled from
// any file (OpenLogFile).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "TrelLogFileRead.h"

class TMsgNotificationList;
class TRegularFile;

enum class TLogFileForm { Log, Csv, JsonLines };

struct TLogReadOptions {
  // A record stamped before it is kept aside (TLogFilePart::FExpired): the retention. None at first.
  double FCutoff = -HUGE_VAL;
  // Any form (a file opened): the form is the one the first non-empty line reads as a record of, a
  // file whose first non-empty line reads in none (or that holds a NUL byte) is no log, and a line
  // that does not read is left out, never stored. Otherwise (the keeper's) the log's own form, its
  // lines read as a start always read them.
  bool FAnyForm = false;
  unsigned FThreads = 0;  // 0: the cores the process may use
  // Once the form is known, before the file is read past its first line: why it is not read (too
  // large for the memory the machine has), or nothing.
  std::function<QString(TLogFileForm)> FAdmit;
};

// What was read.
struct TLogRecordsRead {
  TLogRecordsRead() = default;
  TLogRecordsRead(const TLogRecordsRead&) = delete;
  TLogRecordsRead& operator=(const TLogRecordsRead&) = delete;
  TLogFileForm FForm = TLogFileForm::Log;
  // The records in file order, in parts, and the lines that are none (their index among the part's).
  std::vector<TLogFilePart> FParts;
  bool FWhole = true;  // every byte of the file was there (it was not cut shorter meanwhile)
  // The bytes the parts were read from, while the file is open: the file itself, or (UTF-16) its
  // text as UTF-8, held in FUtf8.
  TLogByteSource FSource;
  QByteArray FUtf8;
};

// Reads the regular file File, whose first bytes are Head (no UTF-32), into Reading. False with
// why when it cannot be read, or (FAnyForm) is no log.
bool ReadLogRecords(const TRegularFile& File, QByteArrayView Head, const TLogReadOptions& Options,
                    TLogRecordsRead& Reading, QString& strError);

// A file opened read-only: what the window's notice line says of it.
struct TLogOpened {
  bool FOpened = false;
  TLogFileForm FForm = TLogFileForm::Log;
  qsizetype FLeftOut = 0;  // lines that do not read, and the first of them (from 1)
  qsizetype FFirstLeftOut = 0;
  // Why it is no log or cannot be opened, or "N lines left out, the first at FILE:LINE"; empty
  // when there is nothing to say.
  QString FNotice;
  // An export with its Duration column: the durations it gives, (record, milliseconds) in record
  // order, for the pairs to show as given (TLogPairs::SetGivenDurations).
  bool FDurationsGiven = false;
  std::vector<std::pair<int32_t, int64_t>> FDurations;
};

namespace TLogOpen {
// The memory the machine has available (MemAvailable) in bytes, 0 when it cannot be told; tests
// replace it.
extern int64_t (*AvailableMemory)();
// What reading a file of iBytes in a form takes, about, at most: the store's records and texts,
// and what the reading holds meanwhile.
int64_t NeededMemory(uint64_t iBytes, TLogFileForm eForm, bool boolUtf16);
}  // namespace TLogOpen

// Reads the file at Path into Store (empty), in whichever of the forms it is, its every record
// (no retention), never following a link nor reading what is no regular file. A file whose records
// would need more memory than the machine has available is refused before it is read.
TLogOpened OpenLogFile(const QString& strPath, TMsgNotificationList& Store);
