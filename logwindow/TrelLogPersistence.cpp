// The window's settings and its log file.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <algorithm>
#include <optional>

#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogFileFormat.h"
#include "TrelLogViewPainter.h"
#include "TrelLogging.h"

namespace {

constexpr int iDefaultRetention = 7;
constexpr int iDefaultDateTimeWidth = 175;
constexpr int iDefaultMessageWidth = 500;
// A column narrower than its image, or wider than any screen, cannot be used.
constexpr int iMinColumnWidth = 16;
constexpr int iMaxColumnWidth = 10000;

QString L1(const char* s) { return QString::fromLatin1(s); }

QString SettingsOrganisation() { return L1("Ombrevale"); }
QString SettingsApplication() { return L1("TrelIDENotifications"); }

QString StatusText(QSettings::Status s) {
  return s == QSettings::AccessError ? L1("it cannot be accessed") : L1("it is not a valid settings file");
}

// A stored whole number; empty when missing, and a warning when not a number.
std::optional<qlonglong> ReadNumber(QSettings& s, const QString& strKey, const QString& strDefault) {
  const QVariant v = s.value(strKey);
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  const qlonglong n = v.toString().trimmed().toLongLong(&ok);
  if (ok) return n;
  qCWarning(lcTrelIDENotifications, "the setting \"%s\" (\"%s\" in \"%s\") is not a number; using %s",
           qPrintable(strKey), qPrintable(v.toString()), qPrintable(s.fileName()), qPrintable(strDefault));
  return std::nullopt;
}

bool ReadBool(QSettings& s, const QString& strKey, bool boolDefault) {
  const auto n = ReadNumber(s, strKey, BoolText(boolDefault));
  return n ? *n != 0 : boolDefault;
}

int ReadRange(QSettings& s, const QString& strKey, int iDefault, int iMin, int iMax) {
  const auto n = ReadNumber(s, strKey, QString::number(iDefault));
  if (!n) return iDefault;
  if (*n >= iMin && *n <= iMax) return int(*n);
  const int v = *n < iMin ? iMin : iMax;
  qCWarning(lcTrelIDENotifications, "the setting \"%s\" (%lld in \"%s\") lies outside %d to %d; using %d",
           qPrintable(strKey), *n, qPrintable(s.fileName()), iMin, iMax, v);
  return v;
}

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

}  // namespace

void TfrmDockableIDENotifications::LoadSettings() {
  QSettings s(SettingsOrganisation(), SettingsApplication());
  if (s.status() != QSettings::NoError)
    qCWarning(lcTrelIDENotifications, "the settings file \"%s\" cannot be read (%s); using the defaults",
             qPrintable(s.fileName()), qPrintable(StatusText(s.status())));
  FCapture = ReadBool(s, L1("Setup/Capture"), false);
  FMessageFilter = TTrelIDENotifications();
  for (int c = 0; c < iNotificationCount; ++c)
    if (ReadBool(s, L1("Notifications/") + NotificationLabel(TTrelIDENotification(c)), true))
      FMessageFilter.Include(TTrelIDENotification(c));
  udLogRetention->setValue(ReadRange(s, L1("Setup/RetensionPeriodInDays"), iDefaultRetention,
                                     udLogRetention->minimum(), udLogRetention->maximum()));
  QHeaderView* header = FLogView->horizontalHeader();
  // The header makes no column narrower than its own minimum.
  const int iMinWidth = std::max(iMinColumnWidth, header->minimumSectionSize());
  header->resizeSection(0, ReadRange(s, L1("LogView/DateTimeWidth"), iDefaultDateTimeWidth, iMinWidth, iMaxColumnWidth));
  header->resizeSection(1, ReadRange(s, L1("LogView/MessageWidth"), iDefaultMessageWidth, iMinWidth, iMaxColumnWidth));
}

void TfrmDockableIDENotifications::SaveSettings() {
  QSettings s(SettingsOrganisation(), SettingsApplication());
  // Booleans and numbers as decimal text, 1 or 0 for a Boolean.
  s.setValue(L1("Setup/Capture"), QString::number(FCapture ? 1 : 0));
  for (int c = 0; c < iNotificationCount; ++c) {
    const auto e = TTrelIDENotification(c);
    s.setValue(L1("Notifications/") + NotificationLabel(e), QString::number(FMessageFilter.Contains(e) ? 1 : 0));
  }
  s.setValue(L1("Setup/RetensionPeriodInDays"), QString::number(udLogRetention->value()));
  s.setValue(L1("LogView/DateTimeWidth"), QString::number(FLogView->horizontalHeader()->sectionSize(0)));
  s.setValue(L1("LogView/MessageWidth"), QString::number(FLogView->horizontalHeader()->sectionSize(1)));
  s.sync();
  if (s.status() != QSettings::NoError)
    qCWarning(lcTrelIDENotifications, "the settings cannot be written to \"%s\" (%s); they are lost",
             qPrintable(s.fileName()), qPrintable(StatusText(s.status())));
}

void TfrmDockableIDENotifications::LoadLogFile() {
  const QString dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (dataRoot.isEmpty()) {
    qCWarning(lcTrelIDENotifications, "there is no application-data folder; the log is not kept");
    FLogFileName.clear();
    return;
  }
  const QString folder = dataRoot + L1("/Ombrevale/");
  if (!QDir().mkpath(folder))
    qCWarning(lcTrelIDENotifications, "cannot create the folder \"%s\"; the log cannot be kept", qPrintable(folder));
  FLogFileName = folder + LogFileNameOf(ModuleFileName());
  const QString strName = QFileInfo(FLogFileName).fileName();

  QFile file(FLogFileName);
  if (!file.exists()) return;
  TComPtr<IOTASplashScreenServices> splash = SplashScreenServices();
  if (splash) splash->StatusMessage(QString::fromLatin1("Loading log file: \"%1\"").arg(strName));
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(lcTrelIDENotifications, "cannot read the log file \"%s\": %s", qPrintable(FLogFileName),
             qPrintable(file.errorString()));
    return;
  }
  // Decoded and read in pieces side by side; the records are then taken in file order.
  const std::deque<TLogPiece> pieces = ParseLogFile(file.readAll());
  file.close();
  qsizetype count = 0;
  for (const TLogPiece& p : pieces) count += qsizetype(p.FLines.size());
  const double dRetention = udLogRetention->value();
  FMessageList.Reserve(FMessageList.Count() + count);
  qsizetype iMalformed = 0;
  qsizetype i = -1;
  for (const TLogPiece& piece : pieces) {
    for (const TParsedLogLine& line : piece.FLines) {
      ++i;
      if (line.FEmpty) continue;
      if (splash && i % 100 == 0)
        splash->StatusMessage(QString::fromLatin1("Loading log file (%1%): \"%2\"")
                                  .arg(QLocale().toString(double(i + 1) / double(count) * 100.0, 'f', 1), strName));
      const TLogLineResult r = line.FResult;
      if (r != TLogLineResult::Record) ++iMalformed;
      if (r == TLogLineResult::Skipped) continue;
      // The moment of loading is taken anew for each line (a reading of the clock is cheap).
      if (NowFunction() - dRetention > line.FDateTime) continue;
      FMessageList.Add(line.FDateTime, line.FMessage, TTrelIDENotification(line.FCategory));
    }
  }
  if (splash)
    splash->StatusMessage(QString::fromLatin1("Log file \"%1\" Loaded! (%2 records)")
                              .arg(strName, TLogViewPainter::FormatCount(double(count))));
  if (iMalformed > 0) {
    // The next save replaces the file with the store: keep the file as read, so nothing is lost.
    const QString keep = FLogFileName + L1(".bad");
    QFile::remove(keep);
    const bool kept = QFile::copy(FLogFileName, keep);
    qCWarning(lcTrelIDENotifications, "the log file \"%s\" has %lld malformed line(s); %s", qPrintable(FLogFileName),
             qlonglong(iMalformed),
             kept ? qPrintable(QString::fromLatin1("a copy of it is kept as \"%1\"").arg(keep))
                  : "no copy of it could be kept");
  }
  actFilterExecute(nullptr);
}

void TfrmDockableIDENotifications::SaveLogFile() {
  if (FLogFileName.isEmpty()) return;
  QString strError;
  if (!WriteLogFile(FLogFileName, FMessageList, strError))
    qCWarning(lcTrelIDENotifications, "cannot write the log file \"%s\" (%s); the file there is left as it was",
             qPrintable(FLogFileName), qPrintable(strError));
}
