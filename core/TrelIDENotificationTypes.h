// The vocabulary every notifier shares: the twelve notification categories with their display
// names and colours, the category set, the Boolean texts, the one call through which every log
// line enters the log (and the sink it goes to), and the notifier base that uses it.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "HostServices.h"

// Stored in the log file by ordinal and in the settings by display name: never reorder or rename.
enum TTrelIDENotification : uint8_t {
  kivWizard = 0,
  kivMenuWizard,
  kivIDENotifier,
  kivVersionControlNotifier,
  kivCompileNotifier,
  kivMessageNotifier,
  kivIDEInsightNotifier,
  kivProjectFileStorageNotifier,
  kivEditorNotifier,
  kivDebuggerNotifier,
  kivModuleNotifier,
  kivProjectNotifier,
};
constexpr int iNotificationCount = 12;

// A set of categories: bit n stands for the category of ordinal n.
class TTrelIDENotifications {
 public:
  constexpr TTrelIDENotifications() = default;
  static constexpr TTrelIDENotifications All() { return TTrelIDENotifications((1u << iNotificationCount) - 1); }
  constexpr bool Contains(TTrelIDENotification e) const { return e < iNotificationCount && (FBits >> e) & 1u; }
  constexpr void Include(TTrelIDENotification e) {
    if (e < iNotificationCount) FBits |= 1u << e;
  }
  constexpr void Exclude(TTrelIDENotification e) {
    if (e < iNotificationCount) FBits &= ~(1u << e);
  }
  constexpr uint16_t Bits() const { return FBits; }
  friend constexpr bool operator==(TTrelIDENotifications a, TTrelIDENotifications b) { return a.FBits == b.FBits; }

 private:
  constexpr explicit TTrelIDENotifications(uint16_t bits) : FBits(bits) {}
  uint16_t FBits = 0;
};

// Display names, indexed by category.
extern const char* const strNotificationLabel[iNotificationCount];
// Colours as 0x00BBGGRR, indexed by category.
extern const uint32_t iNotificationColour[iNotificationCount];
// "False" and "True", indexed by a Boolean.
extern const char* const strBoolean[2];

QString NotificationLabel(TTrelIDENotification e);
inline QString BoolText(bool b) { return QString::fromLatin1(strBoolean[b ? 1 : 0]); }

// The text after the last backslash or colon of a file name (all of it when it has neither).
QString ExtractFileName(const QString& strFileName);

// "(no project)" when no project is given, otherwise the name part of its file name.
QString GetProjectName(IOTAProject* Project);

// Where log lines go: the log window installs itself while it exists. Core knows only this
// interface, so nothing below the window depends on it.
class INotificationSink {
 public:
  virtual void RecordNotification(TTrelIDENotification iNotification, const QString& strMessage) = 0;
  // The IDE made the project strFileName active (its file name as the IDE gives it), told as the
  // notification arrives whether or not its line is recorded.
  virtual void ActiveProjectChanged(const QString& /*strFileName*/) {}

 protected:
  ~INotificationSink() = default;
};

// The one call every producer of a log line makes (the notifier base, the wizard, the compile
// notifier). With no sink installed the line goes nowhere.
void SendNotification(TTrelIDENotification iNotification, const QString& strMessage);
// Tells the installed sink that the IDE made a project active; nothing without one.
void SendActiveProjectChanged(const QString& strFileName);
// Installs Sink (nullptr: none); one sink at a time, the last installed wins.
void SetNotificationSink(INotificationSink* Sink);
INotificationSink* NotificationSink();

// Base of every object the plug-in hands to the host. Its one path for log lines,
// DoNotification, puts the interface name in front of a callback's text and sends the line with
// the object's category to SendNotification. It also logs the IOTANotifier callbacks and the object's construction
// (once the most derived constructor is done) and destruction (before any destructor body).
// Made with MakeInterfaced; whoever holds a reference keeps it alive.
class TTrelNotifierObject : public TImplements<TNotifierObject, IOTANotifier> {
 public:
  TTrelNotifierObject(const QString& strNotifier, const QString& strFileName, TTrelIDENotification iNotification);
  ~TTrelNotifierObject() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  // IOTANotifier
  void AfterSave() override;
  void BeforeSave() override;
  void Destroyed() override;
  void Modified() override;

  QString FileName() const { return FFileName; }
  void SetFileName(const QString& strFileName) { FFileName = strFileName; }

  QString Notifier() const { return FNotifier; }
  TTrelIDENotification Notification() const { return FNotification; }

 protected:
  void DoNotification(const QString& strMessage) const;
  QString GetFileName() const;

  TTrelIDENotification FNotification;
  QString FNotifier;
  QString FFileName;
};

// Local date-times as days since 30 December 1899 (the fraction is the time of day).
double DateTimeToDays(const QDateTime& dt);
QDateTime DaysToDateTime(double dtDays);
// The same days split into the wall-clock day (Julian) and millisecond of that day, without the
// local-time conversion a QDateTime makes (a stat of the zone file each time, and a shift of a
// time the clock skipped).
struct TDayAndMSec {
  qint64 FJulianDay;
  int FMSec;
};
TDayAndMSec SplitDays(double dtDays);
// The current local date-time in days.
double Now();
