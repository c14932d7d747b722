/*
 * Works out the path of the log file, reads the file into a TMsgNotificationList and writes the
 * list back. Loading parses the whole file first, then walks the pieces in order, dropping empty,
 * skipped and outdated lines and adding the rest. Because a save replaces the file, a load that
 * met malformed lines tries to copy the file aside. Problems are reported as warnings, and the
 * splash screen shows progress when there is one.
 */
#include "TrelLogPersistence.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include "HostForms.h"
#include "TrelLogFileFormat.h"
#include "TrelLogViewPainter.h"
#include "TrelLogging.h"
#include "TrelMsgNotificationList.h"

namespace {

QString L1(const char* s) { return QString::fromLatin1(s); }

// The module that holds this code: the plug-in, or the program it is linked into.
QString ModuleFileName() {
  // Looks up the loaded module that contains this very function's address; the program's path
  // serves when that gives no name.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) && info.dli_fname && *info.dli_fname)
    return QFile::decodeName(info.dli_fname);
  return QCoreApplication::applicationFilePath();
}

QString LogFileNameOf(const QString& strModule) {
  QString name = QFileInfo(strModule).fileName();
  // The last suffix is replaced: "libx.so" gives "libx.log". A dot in first place is kept as part
  // of the name.
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot > 0) name.truncate(dot);
  return name + L1(".log");
}

}  // namespace

QString LogFilePath() {
  const QString dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (dataRoot.isEmpty()) {
    qCWarning(lcTrelIDENotifications, "there is no application-data folder; the log is not kept");
    return QString();
  }
  const QString folder = dataRoot + L1("/Ombrevale/");
  if (!QDir().mkpath(folder))
    qCWarning(lcTrelIDENotifications, "cannot create the folder \"%s\"; the log cannot be kept", qPrintable(folder));
  // The path is returned even when the folder could not be made; a missing data folder is what
  // gives an empty one.
  return folder + LogFileNameOf(ModuleFileName());
}

bool LoadLogRecords(const QString& strFileName, TMsgNotificationList& List, int iRetention, double (*Now)()) {
  const QString strName = QFileInfo(strFileName).fileName();
  QFile file(strFileName);
  if (!file.exists()) return false;
  TComPtr<IOTASplashScreenServices> splash = SplashScreenServices();
  if (splash) splash->StatusMessage(QString::fromLatin1("Loading log file: \"%1\"").arg(strName));
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(lcTrelIDENotifications, "cannot read the log file \"%s\": %s", qPrintable(strFileName),
              qPrintable(file.errorString()));
    return false;
  }
  // Decoded and read in pieces side by side; the records are then taken in file order.
  const std::deque<TLogPiece> pieces = ParseLogFile(file.readAll());
  file.close();
  qsizetype count = 0;
  for (const TLogPiece& p : pieces) count += qsizetype(p.FLines.size());
  // Counted in the same unit as the times: with Now at 100.5 and a retention of 7, a record of
  // 93.5 is kept and one of 93.4 is dropped.
  const double dRetention = iRetention;
  List.Reserve(List.Count() + count);
  qsizetype iMalformed = 0;
  qsizetype i = -1;
  for (const TLogPiece& piece : pieces) {
    for (const TParsedLogLine& line : piece.FLines) {
      // Raised before any line is passed over, so i runs over all pieces and matches count: at i =
      // 200 of 1000 lines the splash shows 20.1%.
      ++i;
      if (line.FEmpty) continue;
      if (splash && i % 100 == 0)
        splash->StatusMessage(QString::fromLatin1("Loading log file (%1%): \"%2\"")
                                  .arg(QLocale().toString(double(i + 1) / double(count) * 100.0, 'f', 1), strName));
      const TLogLineResult r = line.FResult;
      // A result other than Record or Skipped counts as malformed, yet its record is still added
      // below if recent enough.
      if (r != TLogLineResult::Record) ++iMalformed;
      if (r == TLogLineResult::Skipped) continue;
      // The moment of loading is taken anew for each line (a reading of the clock is cheap).
      if (Now() - dRetention > line.FDateTime) continue;
      List.Add(line.FDateTime, line.FMessage, TTrelIDENotification(line.FCategory));
    }
  }
  if (splash)
    splash->StatusMessage(QString::fromLatin1("Log file \"%1\" Loaded! (%2 records)")
                              .arg(strName, TLogViewPainter::FormatCount(double(count))));
  if (iMalformed > 0) {
    // The next save replaces the file with the store: keep the file as read, so nothing is lost.
    const QString keep = strFileName + L1(".bad");
    // QFile::copy does not overwrite, so an older copy has to go first.
    QFile::remove(keep);
    const bool kept = QFile::copy(strFileName, keep);
    qCWarning(lcTrelIDENotifications, "the log file \"%s\" has %lld malformed line(s); %s", qPrintable(strFileName),
              qlonglong(iMalformed),
              kept ? qPrintable(QString::fromLatin1("a copy of it is kept as \"%1\"").arg(keep))
                   : "no copy of it could be kept");
  }
  return true;
}

void SaveLogRecords(const QString& strFileName, const TMsgNotificationList& List) {
  // A failure ends in the warning; the caller is not told.
  QString strError;
  if (!WriteLogFile(strFileName, List, strError))
    qCWarning(lcTrelIDENotifications, "cannot write the log file \"%s\" (%s); the file there is left as it was",
              qPrintable(strFileName), qPrintable(strError));
}
