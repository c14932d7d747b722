// The debugger notifier: logs processes, breakpoints, launches, memory and option changes; it
// never refuses a launch.
#pragma once

#include "TrelIDENotificationTypes.h"

// One object answers IOTADebuggerNotifier, 90, 100 and 110. The debugger services hold it once
// registered.
class TTrelNotificationsDebuggerNotifier : public TImplements<TTrelNotifierObject, IOTADebuggerNotifier110> {
 public:
  using TImplements::TImplements;

  // IOTADebuggerNotifier
  void ProcessCreated(IOTAProcess* Process) override;
  void ProcessDestroyed(IOTAProcess* Process) override;
  void BreakpointAdded(IOTABreakpoint* Breakpoint) override;
  void BreakpointDeleted(IOTABreakpoint* Breakpoint) override;
  // IOTADebuggerNotifier90
  void BreakpointChanged(IOTABreakpoint* Breakpoint) override;
  void CurrentProcessChanged(IOTAProcess* Process) override;
  void ProcessStateChanged(IOTAProcess* Process) override;
  bool BeforeProgramLaunch(IOTAProject* Project) override;
  void ProcessMemoryChanged() override;
  // IOTADebuggerNotifier100
  void DebuggerOptionsChanged() override;
  // IOTADebuggerNotifier110
  void ProcessMemoryChanged(bool EIPChanged) override;
};

// Absent arguments show as "(no breakpoint)" with line 0 and "(no process)".
QString GetBreakpointFileName(IOTABreakpoint* Breakpoint);
int32_t GetBreakpointLineNumber(IOTABreakpoint* Breakpoint);
QString GetProcessName(IOTAProcess* Process);
