// The log file's text: one "%1.12f|%s|%d" line per record, CR LF ended, UTF-8 without a
// byte-order mark. A message holding "|", CR or LF cannot be written plainly, so such a line is
// written escaped and marked by a fourth field "\" (a plain writer always ends a line with the
// category's digits, so no plain line ever carries that mark). Unmarked lines are read plainly.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <vector>

class TMsgNotificationList;

// Appends the line of one record, CR LF included, as UTF-8.
void AppendLogLine(QByteArray& Out, double dtDateTime, QStringView strMessage, uint8_t iCategory);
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

// The file's bytes as text: a UTF-8 or UTF-16 (LE, BE) byte-order mark selects its encoding;
// without one the bytes are UTF-8 when they are valid UTF-8 and Windows-1252 otherwise.
QString DecodeLogFile(const QByteArray& Bytes);

// The lines of a text, ended by CR LF, a lone CR or a lone LF: (start, length) each. A line end
// at the very end of the text does not start another line.
std::vector<std::pair<qsizetype, qsizetype>> SplitLogLines(QStringView strText);

// One line of a file as read: an empty line, or ParseLogLine's result and fields.
struct TParsedLogLine {
  double FDateTime = 0;
  QStringView FMessage;  // into its piece's text or escaped buffers
  uint8_t FCategory = 0;
  bool FEmpty = false;
  TLogLineResult FResult = TLogLineResult::Skipped;
};
// A run of whole lines of a file: their text and each line read.
struct TLogPiece {
  QString FText;
  std::vector<TParsedLogLine> FLines;
  std::deque<QString> FEscaped;
};
// The lines of a file's bytes (as DecodeLogFile and SplitLogLines see them), each read by
// ParseLogLine, in file order across the pieces. A large UTF-8 file is decoded and read in pieces
// side by side; iThreads 0 means the cores the process may use.
std::deque<TLogPiece> ParseLogFile(const QByteArray& Bytes, unsigned iThreads = 0);

// Writes every record of the store to strFileName in one step: the old file is replaced only once
// the new one is completely written. Returns false and says why in strError otherwise. Large
// stores are formatted by several threads (iThreads 0: the cores the process may use); the bytes
// are the same.
bool WriteLogFile(const QString& strFileName, const TMsgNotificationList& List, QString& strError,
                  unsigned iThreads = 0);
