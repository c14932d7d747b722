/*
 * Splits a message into name and value rows for display, then compares those rows with an earlier
 * message. PreviousOfKind finds the row to compare with, and MarkDifferences works on the rows
 * that Rows made, relying on their order and on values already formatted by Value.
 */
#include "TrelLogDetails.h"

#include "TrelLogVisibleRows.h"
#include "TrelMsgNotificationList.h"
#include "TrelMsgParts.h"

namespace TLogDetails {

QString Value(QStringView strValue) {
  const std::vector<QStringView> items = TMsgParts::ListItems(strValue);
  // A single item equal to the whole value means it is no list.
  if (items.empty() || (items.size() == 1 && items.front() == strValue)) return strValue.toString();
  QString out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += u'\n';
    out += items[i];
  }
  return out;
}

std::vector<TLogDetailRow> Rows(QStringView Message, const QString& strTimeText, TTrelIDENotification Category) {
  const TMsgParts parts(Message);
  std::vector<TLogDetailRow> rows;
  rows.reserve(4 + parts.Items().size());
  rows.push_back({QString::fromLatin1(strTime), strTimeText});
  rows.push_back({QString::fromLatin1(strCategory), NotificationLabel(Category)});
  rows.push_back({QString::fromLatin1(strKind), parts.Kind().toString()});
  rows.push_back({QString::fromLatin1(strInstance), parts.Instance().toString()});
  for (const TMsgArgument& a : parts.Items()) rows.push_back({a.FName.toString(), Value(a.FValue), true});
  return rows;
}

int MarkDifferences(std::vector<TLogDetailRow>& Rows, QStringView Earlier) {
  const TMsgParts earlier(Earlier);
  const std::vector<TMsgArgument>& before = earlier.Items();
  int marked = 0;
  for (size_t i = 0; i < Rows.size(); ++i) {
    TLogDetailRow& row = Rows[i];
    if (!row.FArgument) continue;
    // Which of the arguments of its name this one is, and the earlier message's of that place.
    int place = 0;
    // Counts the same-named rows above: a second Id gets place 1 and skips the earlier message's
    // first Id. Bare values share the empty name and so pair up by order.
    for (size_t j = 0; j < i; ++j) place += Rows[j].FArgument && Rows[j].FName == row.FName ? 1 : 0;
    const TMsgArgument* match = nullptr;
    for (const TMsgArgument& a : before)
      if (a.FName == row.FName && place-- == 0) {
        match = &a;
        break;
      }
    // The earlier value goes through Value too, since the row holds the formatted text.
    row.FDiffers = !match || Value(match->FValue) != row.FValue;
    marked += row.FDiffers ? 1 : 0;
  }
  return marked;
}

TVisibleRow PreviousOfKind(const TMsgNotificationList& Store, const TLogVisibleRows& Visible, TVisibleRow Row) {
  if (!Row.Valid() || Row.Value() >= Visible.VisibleCount()) return TVisibleRow();
  const TLogKindTable::TKindId kind = Store.KindOf(Visible.RecordOf(Row));
  // Walks visible rows only, so filtered-out records are never chosen.
  for (int v = Row.Value() - 1; v >= 0; --v)
    if (Store.KindOf(Visible.RecordOf(TVisibleRow(v))) == kind) return TVisibleRow(v);
  return TVisibleRow();
}

}  // namespace TLogDetails
