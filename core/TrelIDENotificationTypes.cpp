/*
 * Turns notifier callbacks into log lines and converts local date-times to and from fractional
 * days. A callback joins the bracketed file name and its own suffix, DoNotification prefixes the
 * notifier's name, and SendNotification passes the line to the installed sink. DateTimeToDays,
 * SplitDays and Now share one day zero, so their values can be compared directly. Now caches its
 * last stamp and the UTC offset, which keeps bursts of lines cheap.
 */
#include "TrelIDENotificationTypes.h"

#include <cmath>
#include <ctime>

// The order must follow the enum's ordinals, since NotificationLabel indexes by them.
const char* const strNotificationLabel[iNotificationCount] = {
    "Wizard Notifications",      "Menu Wizard Notifications",
    "IDE Notifications",         "Version Control Notifications",
    "Compile Notifications",     "Message Notifications",
    "IDE Insight Notifications", "Project File Storage Notifications",
    "Editor Notifications",      "Debugger Notifications",
    "Module Notifications",      "Project Notifications",
};

const uint32_t iNotificationColour[iNotificationCount] = {
    0x808000, 0xFFFF00, 0x000080, 0x0000FF, 0x800000, 0xFF0000,
    0x008080, 0x00FFFF, 0x008000, 0x800080, 0xFF00FF, 0x808080,
};

const char* const strBoolean[2] = {"False", "True"};

QString NotificationLabel(TTrelIDENotification e) {
  return e < iNotificationCount ? QString::fromLatin1(strNotificationLabel[e]) : QString();
}

// Scans from the end, so C:\Src\Unit1.pas gives Unit1.pas; a name ending in a separator gives an
// empty string. A forward slash doesn't separate.
QString ExtractFileName(const QString& strFileName) {
  for (qsizetype i = strFileName.size() - 1; i >= 0; --i) {
    const QChar c = strFileName.at(i);
    if (c == u'\\' || c == u':') return strFileName.mid(i + 1);
  }
  return strFileName;
}

QString GetProjectName(IOTAProject* Project) {
  if (!Project) return QString::fromLatin1("(no project)");
  return ExtractFileName(Project->GetFileName());
}

namespace {
// Not owned: whoever installs a sink must replace it or install nullptr before the sink is
// destroyed.
INotificationSink* GSink = nullptr;
}  // namespace

void SendNotification(TTrelIDENotification iNotification, const QString& strMessage) {
  if (GSink) GSink->RecordNotification(iNotification, strMessage);
}

void SendActiveProjectChanged(const QString& strFileName) {
  if (GSink) GSink->ActiveProjectChanged(strFileName);
}

void SetNotificationSink(INotificationSink* Sink) { GSink = Sink; }
INotificationSink* NotificationSink() { return GSink; }

TTrelNotifierObject::TTrelNotifierObject(const QString& strNotifier, const QString& strFileName,
                                         TTrelIDENotification iNotification)
    : FNotification(iNotification), FNotifier(strNotifier), FFileName(strFileName) {}

TTrelNotifierObject::~TTrelNotifierObject() = default;

void TTrelNotifierObject::AfterConstruction() {
  TNotifierObject::AfterConstruction();
  DoNotification(GetFileName() + QLatin1String(".AfterConstruction"));
}

void TTrelNotifierObject::BeforeDestruction() {
  TNotifierObject::BeforeDestruction();
  DoNotification(GetFileName() + QLatin1String(".BeforeDestruction"));
}

void TTrelNotifierObject::AfterSave() { DoNotification(GetFileName() + QLatin1String(".AfterSave")); }
void TTrelNotifierObject::BeforeSave() { DoNotification(GetFileName() + QLatin1String(".BeforeSave")); }
void TTrelNotifierObject::Destroyed() { DoNotification(GetFileName() + QLatin1String(".Destroyed")); }
void TTrelNotifierObject::Modified() { DoNotification(GetFileName() + QLatin1String(".Modified")); }

// For example, notifier IOTANotifier with file C:\Src\Unit1.pas logs
// IOTANotifier(Unit1.pas).AfterSave.
void TTrelNotifierObject::DoNotification(const QString& strMessage) const {
  SendNotification(FNotification, FNotifier + strMessage);
}

// Without a file name the brackets go too, leaving the notifier's name directly before the suffix.
QString TTrelNotifierObject::GetFileName() const {
  if (FFileName.isEmpty()) return QString();
  return QLatin1Char('(') + ExtractFileName(FFileName) + QLatin1Char(')');
}

namespace {
constexpr qint64 iEpochJulianDay = 2415019;  // 30 December 1899
constexpr double iMSecsPerDay = 86400000.0;
}  // namespace

double DateTimeToDays(const QDateTime& dt) {
  const qint64 days = dt.date().toJulianDay() - iEpochJulianDay;
  const double frac = dt.time().msecsSinceStartOfDay() / iMSecsPerDay;
  // Before the epoch the fraction still counts forward from midnight, as the date-time
  // convention does it: -1.25 is 29 Dec 1899, 06:00.
  return days >= 0 ? days + frac : days - frac;
}

TDayAndMSec SplitDays(double dtDays) {
  // Truncates toward zero to undo DateTimeToDays: -1.25 splits into day -1 and 0.25, which is
  // 06:00.
  const double whole = dtDays >= 0 ? std::floor(dtDays) : std::ceil(dtDays);
  double frac = std::fabs(dtDays - whole);
  // Rounding can reach a full 86400000 ms, which is no time of day: 1.9999999999 has to become day
  // 2 at 0 ms.
  qint64 ms = qint64(std::llround(frac * iMSecsPerDay));
  qint64 day = qint64(whole);
  if (ms >= qint64(iMSecsPerDay)) {
    ms -= qint64(iMSecsPerDay);
    day += dtDays >= 0 ? 1 : -1;
  }
  return {day + iEpochJulianDay, int(ms)};
}

QDateTime DaysToDateTime(double dtDays) {
  const TDayAndMSec d = SplitDays(dtDays);
  return QDateTime(QDate::fromJulianDay(d.FJulianDay), QTime::fromMSecsSinceStartOfDay(d.FMSec));
}

namespace {
// The local offset from UTC, valid for the minute it was taken in: offsets change only at whole
// minutes, so asking the time zone once a minute is exact and keeps a time stamp cheap.
int64_t gOffsetFrom = 1;
// The range starts out empty (from 1 up to 0), so the first call to Now has to fetch the offset.
int64_t gOffsetTo = 0;
int64_t gOffset = 0;
constexpr int64_t iUnixEpochDays = 25569;  // 1 January 1970 in days since 30 December 1899
}  // namespace

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const int64_t sec = ts.tv_sec;
  // Lines come in bursts, many in a millisecond: the stamp of a millisecond is worked out once
  // (a stamp depends only on the second, the millisecond and the offset of the minute).
  thread_local int64_t tlSecond = INT64_MIN, tlMsFrom = 0;
  thread_local double tlStamp = 0;
  if (sec == tlSecond && ts.tv_nsec >= tlMsFrom && ts.tv_nsec < tlMsFrom + 1000000) return tlStamp;
  if (sec < gOffsetFrom || sec >= gOffsetTo) {
    tm local{};
    const time_t t = time_t(sec);
    localtime_r(&t, &local);
    gOffset = local.tm_gmtoff;
    // Rounds down to the whole minute, also for negative seconds: 125 gives 120, and -1 gives -60.
    gOffsetFrom = sec - ((sec % 60) + 60) % 60;
    gOffsetTo = gOffsetFrom + 60;
  }
  const int64_t localMs = (sec + gOffset) * 1000 + ts.tv_nsec / 1000000;
  // Floor division, because C++ truncates toward zero: a localMs of -1 gives day -1 and msOfDay
  // 86399999, never a negative time.
  const int64_t day = localMs >= 0 ? localMs / 86400000 : -((-localMs + 86399999) / 86400000);
  const int64_t msOfDay = localMs - day * 86400000;
  tlSecond = sec;
  tlMsFrom = ts.tv_nsec - ts.tv_nsec % 1000000;
  // 09:00 local on 1 January 1970 is day 0 with 32400000 ms, so the stamp is 25569.375.
  tlStamp = double(day + iUnixEpochDays) + double(msOfDay) / iMSecsPerDay;
  return tlStamp;
}
