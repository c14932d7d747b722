// Where the log file lives, and the store read from it at start and written to it at the end.
#pragma once

#include <QString>
#include <functional>

class TLogFileKeeper;
class TMsgNotificationList;

// The log file's path: the module's name with ".log", in "Ombrevale" under the application-data
// folder, which is created. Empty (with a warning) when there is no application-data folder.
QString LogFilePath();

// Appends the records of the keeper's file that lie within iRetention days of the moment of
// loading to List, telling Progress (when given) how far it is: the splash screen's messages,
// which the caller posts; and the records of the side files beside it that the log does not hold
// (each once, in time order among the log's), also when the log cannot be read. True when records
// were read (the rows are then to be built from the store); false when there is no file, or it
// cannot be read (a warning says why), and no side file. Lines that are not UTF-8 are read in the
// legacy code page, and a warning counts them. Malformed lines are skipped and added, as they
// were, to FILE.bad beside it (which only grows; a line over TLogLineFormat::iMaxLineBytes is
// copied there by its length); when they cannot be added there, they stay in the log as they are.
// A path that holds no regular file is not read (the keeper says so, and keeps the records in a
// side file).
bool LoadLogRecords(TLogFileKeeper& Keeper, TMsgNotificationList& List, int iRetention, double (*Now)(),
                    const std::function<void(const QString&)>& Progress = {});

// How many of the records of List a start at dtNow with a retention of iDays would drop.
qsizetype RecordsBeyondRetention(const TMsgNotificationList& List, int iDays, double dtNow);

// Writes every record of List to the keeper's file, with what another instance wrote there
// meanwhile; when that fails, the file is left as it was, the records not kept yet go to the side
// file, and a warning says why. Returns how many records could be kept nowhere (said too, and
// added to the application's property strRecordsLostProperty, which a host may read at exit).
qsizetype SaveLogRecords(TLogFileKeeper& Keeper, const TMsgNotificationList& List);
namespace TLogPersistence {
inline constexpr const char* strRecordsLostProperty = "TrelIDENotifiers.RecordsLost";
}
