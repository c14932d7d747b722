// What can be taken out of the list: the visible rows written to a file as CSV, JSON Lines or a
// trace (TLogTraceWriter, in TrelLogExportTrace.cpp), and the selected rows as clipboard text. Widget-free: the caller
// names the rows, or hands the rows of a log (WriteRows).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "TrelIDENotificationTypes.h"
#include "TrelMsgText.h"

class TLogRows;

// One row to export or copy, read from the store: valid until the store changes.
struct TLogExportRow {
  double FDateTime = 0;
  TTrelIDENotification FCategory = kivWizard;
  TMsgText FMessage;
  // The pair the row belongs to, for its duration and the trace: a number of the row's own and one
  // of its partner's (numbers that name the records one to one and grow in row order, as record
  // indexes do; -1: no pair), and the time of the partner.
  int64_t FId = -1;
  int64_t FPartner = -1;
  double FPartnerDateTime = 0;
  bool EndsPair() const { return FPartner >= 0 && FPartner < FId; }
  // A log read back from an export gives its rows their durations (FGiven; TLogPairs::
  // SetGivenDurations), which they carry in place of their pairs': this row's, if any.
  bool FGiven = false;
  std::optional<int64_t> FGivenMs = std::nullopt;
};

enum class TLogExportFormat { Csv, JsonLines, Trace };

// The Trace Event format's JSON object form, {"traceEvents": [...]}, that trace viewers open,
// written a row at a time: an instant event ("ph": "i", "s": "t") for each row, named by its kind,
// with its category's display name as "cat", "pid" 1, its category's number as "tid" and its
// message as "args.message"; a complete event ("ph": "X") for each pair whose two rows are both
// written, named by the kind of the row that begins it, with that row's "ts" and "tid" and the
// pair's "dur" (0 when the clock was set back in between); "ts" in whole microseconds from the
// first row written. At the end a "thread_name" metadata event ("ph": "M") names each "tid"
// met after its category.
class TLogTraceWriter {
 public:
  TLogTraceWriter();
  ~TLogTraceWriter();
  TLogTraceWriter(const TLogTraceWriter&) = delete;
  TLogTraceWriter& operator=(const TLogTraceWriter&) = delete;
  void Begin(QByteArray& Out);
  // A row, after the rows before it in row order.
  void Row(QByteArray& Out, const TLogExportRow& Row);
  void End(QByteArray& Out);

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

namespace TLogExport {
// "csv", "jsonl" or "trace"; nothing for any other name.
std::optional<TLogExportFormat> FormatFromName(QStringView strName);
// The format a file name's ending asks for ("*.jsonl" JSON Lines, "*.json" a trace, anything else
// CSV).
TLogExportFormat FormatFromFileName(const QString& strFileName);

// "yyyy-MM-ddTHH:mm:ss.zzz", the record's local time as the list shows it, with milliseconds.
QString IsoTimeStamp(double dtDateTime);
// The category's display name; a number from a log file outside the categories as that number.
QString CategoryName(TTrelIDENotification eCategory);

// One record in each format, line end included: CSV per RFC 4180 (a field with a comma, a double
// quote, CR or LF is quoted, its quotes doubled; CR LF ends a record), JSON Lines one object a
// line ("\n" ends it). Both UTF-8. With boolDuration a last field "duration": the seconds from the
// row that began the pair the row ends, with three decimals; empty in CSV and absent in JSON where
// the row ends none.
void AppendCsvRecord(QByteArray& Out, const TLogExportRow& Row, bool boolDuration = false);
void AppendJsonLine(QByteArray& Out, const TLogExportRow& Row, bool boolDuration = false);
// The first line of a CSV file: the column names.
QByteArray CsvHeader(bool boolDuration = false);
// A JSON string, quotes included, from text of either width: UTF-8, with the characters JSON
// must escape escaped (and a lone surrogate as its code unit).
void AppendJsonString(QByteArray& Out, TMsgText Text);

// Writes rows 0 to iCount - 1 to the file, all of it or nothing: the file appears only once it
// is written in full, and an existing one is kept when the write fails. Returns the empty text
// on success, else what went wrong, naming the file.
// With boolDurations the CSV and JSON Lines rows carry their durations (the Duration column shown).
QString WriteFile(const QString& strFileName, TLogExportFormat eFormat, qsizetype iCount,
                  const std::function<TLogExportRow(qsizetype)>& RowAt, bool boolDurations = false);
// WriteFile over a log's visible rows: every record of them, those Fold Repeats folded included,
// with their pairs.
QString WriteRows(const TLogRows& Rows, const QString& strFileName, TLogExportFormat eFormat, bool boolDurations);

// The clipboard text of rows, one line each in the order given: the date as the list shows it,
// a tab and the message; or the message alone. Lines are joined by "\n".
QString CopyText(qsizetype iCount, const std::function<TLogExportRow(qsizetype)>& RowAt, bool boolMessageOnly);
}  // namespace TLogExport
