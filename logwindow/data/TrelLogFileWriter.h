// The log file written from the store in one step, its records formatted side by side.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class QFileDevice;
class TMsgNotificationList;

// Writes every record of the store to strFileName in one step: the old file is replaced only once
// the new one is completely written. Returns false and says why in strError otherwise. Large
// stores are formatted by several threads (iThreads 0: the cores the process may use); the bytes
// are the same.
bool WriteLogFile(const QString& strFileName, const TMsgNotificationList& List, QString& strError,
                  unsigned iThreads = 0);

// A line of the file that is not one of the store's records, written before store record FBefore.
struct TLogExtraLine {
  qsizetype FBefore = 0;
  QByteArray FLine;       // without its line end
  double FOrder = 0;      // its time stamp, or that of the line before it: its place among the others
  bool FCleared = false;  // a record of this instance's cleared from its store, kept until the end
};

namespace TLogFileWriter {
// Writes the store's records and, before the record each names, the extra lines (sorted by
// FBefore), in one step; Hashes, when given, gets LogLineHash of every line written, in order.
// boolMayBeSame: the file may hold those very bytes already (it is as it was last read or
// written): they are compared with it first, and a file that holds them is left as it is (the
// same bytes, mode and owner; boolSame then set, when given); the first byte that differs starts
// the new file, the bytes before it copied from the old one.
bool WriteLines(const QString& strFileName, const TMsgNotificationList& List, const std::vector<TLogExtraLine>& Extra,
                std::vector<uint64_t>* Hashes, QString& strError, unsigned iThreads, bool boolMayBeSame = false,
                bool* boolSame = nullptr);
// The system's reason for a failure when it gave one, else the file's own.
QString ReasonOf(const QFileDevice& File, int iErrno);
}  // namespace TLogFileWriter
