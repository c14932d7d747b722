#include "TrelIDENotifiersDebuggerNotifications.h"

#include "TrelIDENotifiersFormat.h"

QString GetBreakpointFileName(IOTABreakpoint* Breakpoint) {
  if (!Breakpoint) return QString::fromLatin1("(no breakpoint)");
  return ExtractFileName(Breakpoint->GetFileName());
}

// No real line is numbered 0 in an editor that counts from 1, so 0 beside "(no breakpoint)" reads
// as absent.
int32_t GetBreakpointLineNumber(IOTABreakpoint* Breakpoint) { return Breakpoint ? Breakpoint->GetLineNumber() : 0; }

QString GetProcessName(IOTAProcess* Process) {
  if (!Process) return QString::fromLatin1("(no process)");
  return ExtractFileName(Process->GetName());
}

void TTrelNotificationsDebuggerNotifier::ProcessCreated(IOTAProcess* Process) {
  DoNotification(TrelFormat("90.ProcessCreated = Process: %s", {GetProcessName(Process)}));
}

void TTrelNotificationsDebuggerNotifier::ProcessDestroyed(IOTAProcess* Process) {
  DoNotification(TrelFormat("90.ProcessDestroyed = Process: %s", {GetProcessName(Process)}));
}

void TTrelNotificationsDebuggerNotifier::BreakpointAdded(IOTABreakpoint* Breakpoint) {
  DoNotification(TrelFormat(".BreakpointAdded = Breakpoint: %s @ %d",
                            {GetBreakpointFileName(Breakpoint), QString::number(GetBreakpointLineNumber(Breakpoint))}));
}

void TTrelNotificationsDebuggerNotifier::BreakpointDeleted(IOTABreakpoint* Breakpoint) {
  DoNotification(TrelFormat(".BreakpointDeleted = Breakpoint: %s @ %d",
                            {GetBreakpointFileName(Breakpoint), QString::number(GetBreakpointLineNumber(Breakpoint))}));
}

void TTrelNotificationsDebuggerNotifier::BreakpointChanged(IOTABreakpoint* Breakpoint) {
  DoNotification(TrelFormat(".BreakpointChanged = Breakpoint: %s @ %d",
                            {GetBreakpointFileName(Breakpoint), QString::number(GetBreakpointLineNumber(Breakpoint))}));
}

void TTrelNotificationsDebuggerNotifier::CurrentProcessChanged(IOTAProcess* Process) {
  DoNotification(TrelFormat("90.CurrentProcessChanged = Process: %s", {GetProcessName(Process)}));
}

void TTrelNotificationsDebuggerNotifier::ProcessStateChanged(IOTAProcess* Process) {
  DoNotification(TrelFormat("90.ProcessStateChanged = Process: %s", {GetProcessName(Process)}));
}

bool TTrelNotificationsDebuggerNotifier::BeforeProgramLaunch(IOTAProject* Project) {
  DoNotification(TrelFormat("90.BeforeProgramLaunch = Project: %s, Result: True", {GetProjectName(Project)}));
  // True lets the launch go ahead. The "Result: True" above is fixed text, so the two must be
  // changed together.
  return true;
}

void TTrelNotificationsDebuggerNotifier::ProcessMemoryChanged() {
  DoNotification(QString::fromLatin1("90.ProcessMemoryChanged"));
}

void TTrelNotificationsDebuggerNotifier::DebuggerOptionsChanged() {
  DoNotification(QString::fromLatin1("100.DebuggerOptionsChanged"));
}

// The "110." and the EIPChanged value tell this line apart from that of the overload without a
// parameter.
void TTrelNotificationsDebuggerNotifier::ProcessMemoryChanged(bool EIPChanged) {
  DoNotification(TrelFormat("110.ProcessMemoryChanged = EIPChanged: %s", {BoolText(EIPChanged)}));
}
