// What can be taken out of the list: the visible rows written to a file as CSV or JSON Lines,
// and the selected rows as clipboard text. Widget-free: the caller names the rows.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

#include "TrelIDENotificationTypes.h"
#include "TrelMsgText.h"

// One row to export or copy, read from the store: valid until the store changes.
struct TLogExportRow {
  double FDateTime = 0;
  TTrelIDENotification FCategory = kivWizard;
  TMsgText FMessage;
};

enum class TLogExportFormat { Csv, JsonLines };

namespace TLogExport {
// "csv" or "jsonl"; nothing for any other name.
std::optional<TLogExportFormat> FormatFromName(QStringView strName);
// The format a file name's ending asks for ("*.jsonl" JSON Lines, anything else CSV).
TLogExportFormat FormatFromFileName(const QString& strFileName);

// "yyyy-MM-ddTHH:mm:ss.zzz", the record's local time as the list shows it, with milliseconds.
QString IsoTimeStamp(double dtDateTime);
// The category's display name; a number from a log file outside the categories as that number.
QString CategoryName(TTrelIDENotification eCategory);

// One record in each format, line end included: CSV per RFC 4180 (a field with a comma, a double
// quote, CR or LF is quoted, its quotes doubled; CR LF ends a record), JSON Lines one object a
// line ("\n" ends it). Both UTF-8.
void AppendCsvRecord(QByteArray& Out, const TLogExportRow& Row);
void AppendJsonLine(QByteArray& Out, const TLogExportRow& Row);
// The first line of a CSV file: the column names.
QByteArray CsvHeader();

// Writes rows 0 to iCount - 1 to the file, all of it or nothing: the file appears only once it
// is written in full, and an existing one is kept when the write fails. Returns the empty text
// on success, else what went wrong, naming the file.
QString WriteFile(const QString& strFileName, TLogExportFormat eFormat, qsizetype iCount,
                  const std::function<TLogExportRow(qsizetype)>& RowAt);

// The clipboard text of rows, one line each in the order given: the date as the list shows it,
// a tab and the message; or the message alone. Lines are joined by "\n".
QString CopyText(qsizetype iCount, const std::function<TLogExportRow(qsizetype)>& RowAt, bool boolMessageOnly);
}  // namespace TLogExport
