// The log file's text encodings: UTF-8 written without a byte-order mark; on reading, the
// byte-order marks honoured and each line that is not UTF-8 read in the legacy code page,
// Windows-1252.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

// The file's bytes as text: a UTF-16 (LE, BE) byte-order mark selects that encoding for the
// whole; otherwise (after a UTF-8 byte-order mark, if any) each line that is valid UTF-8 is read
// as UTF-8 and each line that is not in the legacy code page, Windows-1252. iLegacyLines, when
// given, counts the lines read in the legacy code page.
QString DecodeLogFile(const QByteArray& Bytes, qsizetype* iLegacyLines = nullptr);

// The pieces the line format, the reader and the keeper share.
namespace TLogCodecs {
// Whether bytes start with a UTF-32 byte-order mark (whose little-endian form begins as UTF-16's
// does): a text the log is never read as.
inline bool IsUtf32(QByteArrayView b) {
  return b.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) || b.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4));
}
// UTF-16 to UTF-8 appended to Out; a lone surrogate becomes U+FFFD.
void AppendUtf8(QByteArray& Out, QStringView s);
// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool ValidUtf8(QByteArrayView b);
// UTF-8 to text; a byte-order mark at the start is a character.
QString DecodeUtf8(QByteArrayView b);
// Windows-1252 to text and back; a character it cannot hold is written "?".
QString DecodeCp1252(QByteArrayView b);
QByteArray EncodeCp1252(QStringView s);
// The same two decodings straight into Out, which has room for b.size() code units; each returns
// the end of what it wrote. DecodeValidUtf8To takes well-formed UTF-8 (ValidUtf8) only.
char16_t* DecodeCp1252To(QByteArrayView b, char16_t* Out);
char16_t* DecodeValidUtf8To(QByteArrayView b, char16_t* Out);
// The lines of bytes, ended by CR LF, a lone CR or a lone LF: (start, length) each, split as
// SplitLogLines splits a text.
std::vector<std::pair<qsizetype, qsizetype>> SplitLineBytes(QByteArrayView b);
// Whole lines of a file (no UTF-16 byte-order mark) as text: each line that is valid UTF-8 is
// UTF-8, each other one Windows-1252; Lines, when given, are their spans in b, and iLegacy counts
// the Windows-1252 ones. LegacyLines, when given, gets the index of each of them.
QString DecodeLines(QByteArrayView b, const std::vector<std::pair<qsizetype, qsizetype>>* Lines, qsizetype& iLegacy,
                    std::vector<size_t>* LegacyLines = nullptr);
}  // namespace TLogCodecs
