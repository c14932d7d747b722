// The log file's text: one "%1.12f|%s|%d" line per record, CR LF ended, UTF-8 without a
// byte-order mark. A message holding "|", CR or LF cannot be written plainly, so such a line is
// written escaped and marked by a fourth field "\" (a plain writer always ends a line with the
// category's digits, so no plain line ever carries that mark). Unmarked lines are read plainly.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "TrelMsgText.h"

// Appends the line of one record, CR LF included, as UTF-8.
void AppendLogLine(QByteArray& Out, double dtDateTime, TMsgText Message, uint8_t iCategory);
// The room PutLogLine needs for a message of iLength code units: the time stamp (to_chars needs
// at most 400 bytes), three bytes a code unit, and the fields after the message.
constexpr qsizetype LogLineRoom(qsizetype iLength) { return 400 + 3 * iLength + 16; }
// Writes the line of one record at Out, which has LogLineRoom of the message, as AppendLogLine
// appends it, and returns its end; nullptr, when the message needs the escaped form, which
// AppendLogLine writes.
char* PutLogLine(char* Out, double dtDateTime, TMsgText Message, uint8_t iCategory);
// The same for the rest of the line, at Out right after its time stamp.
char* PutLogLineAfterTime(char* Out, TMsgText Message, uint8_t iCategory);
// A time stamp as the log writes it, twelve decimals: the bytes of std::to_chars(fixed, 12),
// exactly rounded, with integer arithmetic for the values a time stamp has (days since 1899,
// either sign, below 2^52) and to_chars itself for any other. Returns the end of what it wrote
// to Out, which has room for 400 characters; nullptr for a value no field can hold.
char* FormatFixed12(char* Out, double dValue);
// The line of one record, without its line end.
QString FormatLogLine(double dtDateTime, TMsgText Message, uint8_t iCategory);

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

// Reads one line (without its line end; byte-order marks before it left out). A time stamp that
// is not a number gives 0 (so the record is always expired); a category that is not a number
// gives 255, a category no filter shows, so that the record is kept but never shown as something
// it was not. A category that is a whole number the store cannot hold (negative, over 255) makes
// the line Skipped: it is kept as it is, not rewritten with another number.
TLogLineResult ParseLogLine(QStringView strLine, TLogLine& Line);
// Whether a time stamp is a date at all: years 1 to 9999. A record stamped outside them is taken
// for a malformed line (it would show as no date and never expire).
constexpr bool PlausibleDateTime(double dtDateTime) { return dtDateTime >= -693593.0 && dtDateTime < 2958466.0; }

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
// The lines of a file's bytes (as DecodeLogFile, TrelLogCodecs.h, and SplitLogLines see them), each read by
// ParseLogLine, in file order across the pieces. A large UTF-8 file is decoded and read in pieces
// side by side; iThreads 0 means the cores the process may use.
std::deque<TLogPiece> ParseLogFile(const QByteArray& Bytes, unsigned iThreads = 0);

// The bytes of a line of a file as read, without its line end: as they were for a line read as
// UTF-8 or in the legacy code page; as UTF-8 for a file in UTF-16.
QByteArray LogLineBytes(const TParsedLogLine& Line);
// The identity of a line of the file by its bytes (without the line end), for telling the lines
// one instance wrote from those another did. Stable within a process only.
uint64_t LogLineHash(QByteArrayView Bytes);

// The identity of lines, which the writer and the keeper compare.
namespace TLogLineFormat {
// A line longer than this is never read whole: it is kept aside (the .bad file) by its length,
// and known by its length and its first iLongLineHead bytes (LongLineHash). Settable for tests.
extern qsizetype iMaxLineBytes;
constexpr qsizetype iLongLineHead = 4096;
// Head: the line's first bytes (more may follow them: only the line's own are taken).
uint64_t LongLineHash(uint64_t iLength, QByteArrayView Head);
// Whether a record's line is already in the form AppendLogLine gives it (so its bytes are its
// identity as they stand).
bool LooksCanonical(QByteArrayView b);
// The identity of a line as read: a record's is that of the line this writer writes for it, so
// that a record reads the same whoever wrote it last; any other line's is its bytes'.
uint64_t ReadLineHash(QByteArrayView Raw, const TParsedLogLine& Line);
// The same for a line of bytes not yet read.
uint64_t RawLineHash(QByteArrayView Raw);
}  // namespace TLogLineFormat
