// What the details pane lists for one record, read from its message's parts (TMsgParts): the
// record's time, category, kind and instance, then each argument with its value (a list's items
// one a line); and, to compare it with the last earlier row of the same kind, which of its
// arguments differ from that row's.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelLogIndex.h"

class TLogVisibleRows;
class TMsgNotificationList;

struct TLogDetailRow {
  QString FName;
  QString FValue;
  bool FArgument = false;  // one of the message's arguments, not the record's Time, Category, Kind or Instance
  bool FDiffers = false;   // an argument that differs from the earlier row's
  bool operator==(const TLogDetailRow&) const = default;
};

namespace TLogDetails {
// The names of the record's own rows, which come first and in this order.
inline constexpr const char* strTime = "Time";
inline constexpr const char* strCategory = "Category";
inline constexpr const char* strKind = "Kind";
inline constexpr const char* strInstance = "Instance";

// The rows for a message of Category whose date column reads strTimeText. A bare value (an
// argument without a name) is listed with an empty name.
std::vector<TLogDetailRow> Rows(QStringView Message, const QString& strTimeText, TTrelIDENotification Category);
// A value as the pane shows it: a list's items one a line (an empty set as written), any other
// value as written.
QString Value(QStringView strValue);
// Marks each argument of Rows whose value is not that of the same argument in Earlier (a message
// of the same kind), or that Earlier lacks; an argument named twice is compared with the earlier
// message's argument of that name in the same place. Returns how many it marked.
int MarkDifferences(std::vector<TLogDetailRow>& Rows, QStringView Earlier);
// The last visible row before Row whose record is of the kind of Row's, or none. Store is the
// one the rows are built on (kinds are told by their ids).
TVisibleRow PreviousOfKind(const TMsgNotificationList& Store, const TLogVisibleRows& Visible, TVisibleRow Row);
}  // namespace TLogDetails
