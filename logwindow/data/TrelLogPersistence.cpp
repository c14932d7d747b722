/*
 * Names the log file after the module this code is linked into, counts the records a later start
 * would drop for their age, and saves the store through the file keeper. A failed save is not an
 * error to the caller as such: what counts is how many records could be kept nowhere, which is
 * returned, logged and summed in a property of the application.
 */
#include "TrelLogPersistence.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "TrelLogFileFormat.h"
#include "TrelLogFileKeeper.h"
#include "TrelLogging.h"
#include "TrelMsgNotificationList.h"
#include "TrelPrivateFiles.h"

namespace {

QString L1(const char* s) { return QString::fromLatin1(s); }

// The module that holds this code: the plug-in, or the program it is linked into.
QString ModuleFileName() {
  Dl_info info{};
  // The function's own address leads dladdr to the module containing it; without a usable name the
  // program's path is taken.
  if (dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) && info.dli_fname && *info.dli_fname)
    return QFile::decodeName(info.dli_fname);
  return QCoreApplication::applicationFilePath();
}

QString LogFileNameOf(const QString& strModule) {
  QString name = QFileInfo(strModule).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  // Only the last suffix goes: "a.1.so" becomes "a.1.log". A dot in first place is no suffix, so
  // ".so" becomes ".so.log".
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
  // A failure here only warns; the path is still returned, so a non-empty result does not prove
  // that the folder exists.
  if (!MakePrivateFolder(folder))
    qCWarning(lcTrelIDENotifications, "cannot create the folder \"%s\"; the log cannot be kept", qPrintable(folder));
  return folder + LogFileNameOf(ModuleFileName());
}

qsizetype RecordsBeyondRetention(const TMsgNotificationList& List, int iDays, double dtNow) {
  // As the load compares: a record stamped before the moment less the period is dropped.
  const double cutoff = dtNow - double(iDays);
  qsizetype n = 0;
  // Each record is compared, as times can run backwards when the clock is set back. With dtNow
  // 100.5 and 7 days, a record at exactly 93.5 is not counted.
  for (qsizetype i = 0; i < List.Count(); ++i) n += cutoff > List.DateTime(TRecordIndex(i));
  return n;
}

qsizetype SaveLogRecords(TLogFileKeeper& Keeper, const TMsgNotificationList& List) {
  Keeper.StopBackgroundSaves();
  QString strError;
  if (Keeper.Save(List, strError)) return 0;
  qCWarning(lcTrelIDENotifications, "cannot write the log file \"%s\" (%s); the file there is left as it was",
            qPrintable(Keeper.FileName()), qPrintable(strError));
  QString strWhy;
  const qsizetype lost = Keeper.RecordsNotKept(&strWhy);
  if (lost > 0) {
    qCWarning(lcTrelIDENotifications, "%lld record(s) of this session could be kept nowhere and are lost: %s",
              qlonglong(lost), qPrintable(strWhy));
    // The host (idehost) tells it by its exit status.
    if (QCoreApplication* app = QCoreApplication::instance())
      app->setProperty(TLogPersistence::strRecordsLostProperty,
                       app->property(TLogPersistence::strRecordsLostProperty).toLongLong() + lost);
  }
  return lost;
}
