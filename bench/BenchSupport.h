// What the benchmarks share: realistic log lines from the mix of notifiers an IDE session sends.
#pragma once

#include <QString>
#include <vector>

#include "TrelIDENotificationTypes.h"

struct TBenchLine {
  QString FMessage;
  TTrelIDENotification FCategory;
};

// n lines cycling through the kinds of lines a session of editing, saving, compiling and debugging
// produces, with file names and numbers that vary.
inline std::vector<TBenchLine> RealisticLines(size_t n) {
  static const char* const units[] = {"Unit1.pas", "MainForm.pas", "DataModule.pas", "Utils.pas", "Project1.dproj"};
  std::vector<TBenchLine> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const QString u = QString::fromLatin1(units[i % 5]);
    const QString k = QString::number(i);
    switch (i % 10) {
      case 0: out.push_back({QString::fromLatin1("IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: %1, Cancel: False").arg(u), kivIDENotifier}); break;
      case 1: out.push_back({QString::fromLatin1("IOTAModuleNotifier(%1).Modified").arg(u), kivModuleNotifier}); break;
      case 2: out.push_back({QString::fromLatin1("INTAEditorServicesNotifier.EditorViewModified = EditWindow: TEditWindow.%1, EditView.TopRow: %2").arg(u, k), kivEditorNotifier}); break;
      case 3: out.push_back({QString::fromLatin1("IOTAModuleNotifier90(%1).AfterRename = OldFileName: %1, NewFileName: Renamed%2.pas").arg(u, k), kivModuleNotifier}); break;
      case 4: out.push_back({QString::fromLatin1("IOTACompileNotifier.ProjectCompileStarted = Project: Project1.dproj, Mode: cmOTAMake"), kivCompileNotifier}); break;
      case 5: out.push_back({QString::fromLatin1("IOTADebufferNotifier.BreakpointAdded = Breakpoint: %1 @ %2").arg(u, k), kivDebuggerNotifier}); break;
      case 6: out.push_back({QString::fromLatin1("INTAEditorServicesNotifier.WindowCommand = EditWindow: TEditWindow.%1, Command: %2, Param: 0, Handled: False").arg(u, k), kivEditorNotifier}); break;
      case 7: out.push_back({QString::fromLatin1("IOTAMessageNotifier.MessageGroupAdded = Group: Build"), kivMessageNotifier}); break;
      case 8: out.push_back({QString::fromLatin1("IOTAIDENotifier80.AfterCompile = Project: Project1.dproj, Succeeded: True, IsCodeInsight: False"), kivIDENotifier}); break;
      default: out.push_back({QString::fromLatin1("IOTADebufferNotifier90.ProcessStateChanged = Process: Project1.exe"), kivDebuggerNotifier}); break;
    }
  }
  return out;
}
