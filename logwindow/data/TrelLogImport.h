// The window's exports read back into a store: CSV (RFC 4180, with its header "time,category,message"
// and, once the Duration column is shown, ",duration") and JSON Lines (one object a line with "time",
// "category", "message" and perhaps "duration"). Their times (local, to the millisecond) and
// categories (the display name, or a number outside the twelve) map back to the same cells; the
// durations are kept beside the records (TLogFilePart::FDurations), to be shown as the file gives
// them. A record whose time, category or message does not
// read is left out, and noted where its first line lies.
#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <cstdint>
#include <optional>

struct TLogFilePart;

namespace TLogImport {
// "yyyy-MM-ddTHH:mm:ss.zzz" (a year of four digits or more, perhaps negative) as days: the time
// whose stamp (TLogExport::IsoTimeStamp) it is.
std::optional<double> ParseIsoTime(QStringView strText);
// A category's display name, or its number (0 to 255).
std::optional<uint8_t> ParseCategory(QStringView strText);

// Whether the text begins with a CSV record of an export (its header, or a record that reads), or
// with a JSON Lines object of one.
bool StartsCsv(QStringView strText);
bool StartsJsonLine(QByteArrayView Line);

// The records of a whole file into Part (FList, FLines, FMalformed): CSV from its text, JSON Lines
// from its UTF-8 bytes (a line that is not UTF-8 read in the legacy code page).
void ReadCsv(QStringView strText, TLogFilePart& Part);
void ReadJsonLines(QByteArrayView Bytes, TLogFilePart& Part);
}  // namespace TLogImport
