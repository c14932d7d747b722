// The baseline beside a log (TrelIDENotifiers.log.baseline): the records a user set as the one to
// compare with, in the log's own format, until they set another. It is written whole (never seen
// half written), private (0600) and only under the log's lock (the caller's); it is never cut by
// retention or by Clear. Anything at its path that is not such a file (no regular file, or a file
// whose first line is no record of the log's) is not ours: it is neither read as a baseline nor
// written over.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class TMsgNotificationList;

namespace TLogBaseline {
QString PathFor(const QString& strLogFile);
// The records Records (store indexes, in order) of Store, one log line each.
QByteArray Format(const TMsgNotificationList& Store, const std::vector<int32_t>& Records);
// Whether what stands at Path may be written over: nothing, or a baseline; false and why.
bool Ours(const QString& strPath, QString& strWhy);
// Replaces the file at Path with the records; false and why (also when what stands there is not ours).
bool Write(const QString& strPath, const TMsgNotificationList& Store, const std::vector<int32_t>& Records,
           QString& strError);
// Reads the baseline into Store (empty): false and why when there is none, or it is not ours.
bool Read(const QString& strPath, TMsgNotificationList& Store, QString& strWhy);
}  // namespace TLogBaseline
