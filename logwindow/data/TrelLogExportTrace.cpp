// The trace export: the rows as events of the Trace Event format, a line an event.
#include <QHash>
#include <algorithm>
#include <array>
#include <bitset>

#include "TrelLogExport.h"
#include "TrelLogPairs.h"
#include "TrelMsgParts.h"

namespace {
void AppendNumber(QByteArray& Out, int64_t v) {
  char digits[24];
  int n = 0;
  const bool negative = v < 0;
  uint64_t u = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  do digits[n++] = char('0' + u % 10), u /= 10;
  while (u != 0);
  if (negative) Out.append('-');
  while (n > 0) Out.append(digits[--n]);
}

// The kind of a message: its text before the first " = ".
TMsgText KindOf(TMsgText Message) {
  const size_t n = Message.IsLatin1() ? MessageKindLength(Message.Latin1().data(), size_t(Message.size()))
                                      : MessageKindLength(Message.Utf16().utf16(), size_t(Message.size()));
  return Message.Mid(0, qsizetype(n));
}
}  // namespace

struct TLogTraceWriter::TState {
  bool FFirstEvent = true;
  bool FAnyRow = false;
  double FStart = 0;  // the first row's time
  // By category number: its name as a JSON string, and the fixed parts of an instant event
  // around its "ts", made when the category is first met.
  std::bitset<256> FSeen;
  std::array<QByteArray, 256> FName, FBeforeTs, FAfterTs;
  // The rows that began a pair whose end is still to come, by their number: their "ts", category
  // and name (a JSON string).
  struct TBegin {
    int64_t FTs;
    uint8_t FCategory;
    QByteArray FName;
  };
  QHash<int64_t, TBegin> FOpen;

  void Separate(QByteArray& Out) {
    Out.append(FFirstEvent ? "\n" : ",\n");
    FFirstEvent = false;
  }
  void Meet(uint8_t iCategory) {
    if (FSeen[iCategory]) return;
    FSeen[iCategory] = true;
    QByteArray& name = FName[iCategory];
    TLogExport::AppendJsonString(name, TLogExport::CategoryName(TTrelIDENotification(iCategory)));
    FBeforeTs[iCategory] = ", \"cat\": " + name + ", \"ph\": \"i\", \"s\": \"t\", \"ts\": ";
    FAfterTs[iCategory] = ", \"pid\": 1, \"tid\": " + QByteArray::number(iCategory) + ", \"args\": {\"message\": ";
  }
};

TLogTraceWriter::TLogTraceWriter() : FState(std::make_unique<TState>()) {}
TLogTraceWriter::~TLogTraceWriter() = default;

void TLogTraceWriter::Begin(QByteArray& Out) { Out.append("{\"traceEvents\": ["); }

void TLogTraceWriter::Row(QByteArray& Out, const TLogExportRow& Row) {
  TState& s = *FState;
  if (!s.FAnyRow) {
    s.FStart = Row.FDateTime;
    s.FAnyRow = true;
  }
  // Counted in whole milliseconds, as the records are stamped and the Duration column counts.
  const int64_t ts = DurationMilliseconds(s.FStart, Row.FDateTime) * 1000;
  const auto category = uint8_t(Row.FCategory);
  s.Meet(category);
  s.Separate(Out);
  Out.append("{\"name\": ");
  const qsizetype nameAt = Out.size();
  TLogExport::AppendJsonString(Out, KindOf(Row.FMessage));
  if (Row.FPartner > Row.FId && Row.FId >= 0) s.FOpen.insert(Row.FId, {ts, category, Out.sliced(nameAt)});
  Out.append(s.FBeforeTs[category]);
  AppendNumber(Out, ts);
  Out.append(s.FAfterTs[category]);
  TLogExport::AppendJsonString(Out, Row.FMessage);
  Out.append("}}");
  if (!Row.EndsPair()) return;
  const auto it = s.FOpen.constFind(Row.FPartner);
  // The row that began it was not written: no span.
  if (it == s.FOpen.cend()) return;
  s.Separate(Out);
  Out.append("{\"name\": ");
  Out.append(it->FName);
  Out.append(", \"cat\": ");
  Out.append(s.FName[it->FCategory]);
  Out.append(", \"ph\": \"X\", \"ts\": ");
  AppendNumber(Out, it->FTs);
  Out.append(", \"dur\": ");
  AppendNumber(Out, std::max<int64_t>(0, ts - it->FTs));
  Out.append(", \"pid\": 1, \"tid\": ");
  AppendNumber(Out, it->FCategory);
  Out.append('}');
  s.FOpen.erase(it);
}

void TLogTraceWriter::End(QByteArray& Out) {
  TState& s = *FState;
  for (size_t c = 0; c < s.FSeen.size(); ++c) {
    if (!s.FSeen[c]) continue;
    s.Separate(Out);
    Out.append("{\"name\": \"thread_name\", \"ph\": \"M\", \"pid\": 1, \"tid\": ");
    AppendNumber(Out, int64_t(c));
    Out.append(", \"args\": {\"name\": ");
    Out.append(s.FName[c]);
    Out.append("}}");
  }
  Out.append("\n]}\n");
}
