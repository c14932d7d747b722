#include "TrelLogPersistence.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include "TrelLogFileFormat.h"
#include "TrelLogFileKeeper.h"
#include "TrelLogTexts.h"
#include "TrelLogging.h"
#include "TrelMsgNotificationList.h"
#include "TrelPrivateFiles.h"

namespace {

QString L1(const char* s) { return QString::fromLatin1(s); }

// The module that holds this code: the plug-in, or the program it is linked into.
QString ModuleFileName() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) && info.dli_fname && *info.dli_fname)
    return QFile::decodeName(info.dli_fname);
  return QCoreApplication::applicationFilePath();
}

QString LogFileNameOf(const QString& strModule) {
  QString name = QFileInfo(strModule).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot > 0) name.truncate(dot);
  return name + L1(".log");
}

// A line that is no record as this writer writes one: fields missing, a number that is none, or a
// time stamp that is no date (it would show as none and never expire).
bool Malformed(const TParsedLogLine& Line) {
  return !Line.FEmpty && (Line.FResult != TLogLineResult::Record || !PlausibleDateTime(Line.FDateTime));
}

}  // namespace

QString LogFilePath() {
  const QString dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (dataRoot.isEmpty()) {
    qCWarning(lcTrelIDENotifications, "there is no application-data folder; the log is not kept");
    return QString();
  }
  const QString folder = dataRoot + L1("/Ombrevale/");
  if (!MakePrivateFolder(folder))
    qCWarning(lcTrelIDENotifications, "cannot create the folder \"%s\"; the log cannot be kept", qPrintable(folder));
  return folder + LogFileNameOf(ModuleFileName());
}

bool LoadLogRecords(TLogFileKeeper& Keeper, TMsgNotificationList& List, int iRetention, double (*Now)(),
                    const std::function<void(const QString&)>& Progress) {
  const QString& strFileName = Keeper.FileName();
  const QString strName = QFileInfo(strFileName).fileName();
  // A dangling link is something at the path too: it is refused, not taken for no file.
  if (FileKindAt(strFileName) == TFileKind::Missing) return false;
  const bool boolProgress = bool(Progress);
  if (boolProgress) Progress(QString::fromLatin1("Loading log file: \"%1\"").arg(strName));
  // Decoded and read in pieces side by side; the records are then taken in file order.
  std::deque<TLogPiece> pieces;
  QString strError;
  switch (Keeper.Read(pieces, strError)) {
    case TLogFileKeeper::TReadResult::Missing: return false;
    case TLogFileKeeper::TReadResult::Failed:
    case TLogFileKeeper::TReadResult::Refused: return false;  // the keeper said why
    case TLogFileKeeper::TReadResult::Read: break;
  }
  qsizetype count = 0;
  qsizetype iMalformed = 0;
  qsizetype iLegacy = 0;
  for (const TLogPiece& p : pieces) {
    count += qsizetype(p.FLines.size());
    iLegacy += p.FLegacyLines;
    for (const TParsedLogLine& line : p.FLines)
      if (Malformed(line)) ++iMalformed;
  }
  // The next save replaces the file with the store: the malformed lines are added to FILE.bad as
  // they were, after what it holds already (it only grows); when they cannot be added there,
  // they stay in the log as they are.
  const QString keep = strFileName + L1(".bad");
  bool boolKept = false;
  QString strKeepError;
  if (iMalformed > 0) {
    QByteArray bad;
    for (const TLogPiece& p : pieces)
      for (const TParsedLogLine& line : p.FLines)
        if (Malformed(line)) bad += LogLineBytes(line) + "\r\n";
    boolKept = AppendToRegularFile(keep, bad, strKeepError);
  }
  const double dRetention = iRetention;
  List.Reserve(List.Count() + count);
  qsizetype i = -1;
  for (const TLogPiece& piece : pieces) {
    for (const TParsedLogLine& line : piece.FLines) {
      ++i;
      if (line.FEmpty) continue;
      if (boolProgress && i % 100 == 0)
        Progress(QString::fromLatin1("Loading log file (%1%): \"%2\"")
                     .arg(QLocale().toString(double(i + 1) / double(count) * 100.0, 'f', 1), strName));
      const TLogLineResult r =
          Malformed(line) && line.FResult == TLogLineResult::Record ? TLogLineResult::Skipped : line.FResult;
      if (r != TLogLineResult::Record && iMalformed > 0 && !boolKept) {
        Keeper.KeepLine(List, LogLineBytes(line));
        continue;
      }
      if (r == TLogLineResult::Skipped) continue;
      // The moment of loading is taken anew for each line (a reading of the clock is cheap).
      if (Now() - dRetention > line.FDateTime) continue;
      List.Add(line.FDateTime, line.FMessage, TTrelIDENotification(line.FCategory));
    }
  }
  if (boolProgress)
    Progress(QString::fromLatin1("Log file \"%1\" Loaded! (%2 records)")
                 .arg(strName, TLogTexts::FormatCount(double(count))));
  if (iLegacy > 0)
    qCWarning(lcTrelIDENotifications,
              "the log file \"%s\" is not all UTF-8: %lld lines read in the legacy code page (Windows-1252)",
              qPrintable(strFileName), qlonglong(iLegacy));
  if (iMalformed > 0)
    qCWarning(lcTrelIDENotifications, "the log file \"%s\" has %lld malformed line(s); %s", qPrintable(strFileName),
              qlonglong(iMalformed),
              qPrintable(boolKept ? QString::fromLatin1("they are added to \"%1\"").arg(keep)
                                  : QString::fromLatin1("they cannot be added to \"%1\" (%2); they stay in the log "
                                                        "as they are")
                                        .arg(keep, strKeepError)));
  return true;
}

void SaveLogRecords(TLogFileKeeper& Keeper, const TMsgNotificationList& List) {
  Keeper.StopBackgroundSaves();
  QString strError;
  if (!Keeper.Save(List, strError))
    qCWarning(lcTrelIDENotifications, "cannot write the log file \"%s\" (%s); the file there is left as it was",
              qPrintable(Keeper.FileName()), qPrintable(strError));
}
