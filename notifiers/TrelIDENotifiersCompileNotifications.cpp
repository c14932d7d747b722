/*
 * Turns the compile callbacks of the host into log lines. Each callback converts its arguments to
 * text, fills a format with TrelFormat and hands the finished line to Log. No state is kept
 * between calls, so a finish line is not tied to its start line here.
 */
#include "TrelIDENotifiersCompileNotifications.h"

#include "HostEnumNames.h"
#include "TrelIDENotifiersFormat.h"

namespace {
// Bypasses DoNotification, so every format in this file must spell out the IOTACompileNotifier
// name itself.
void Log(const QString& strLine) { SendNotification(kivCompileNotifier, strLine); }
}  // namespace

QString CompileModeText(TOTACompileMode Mode) { return CompileModeNames.Text(int32_t(Mode)); }

QString CompileResultText(TOTACompileResult Result) { return CompileResultNames.Text(int32_t(Result)); }

void TTrelIDENotificationsCompileNotifier::ProjectCompileStarted(IOTAProject* Project, TOTACompileMode Mode) {
  Log(TrelFormat("IOTACompileNotifier.ProjectCompileStarted = Project: %s, Mode: %s",
                 {GetProjectName(Project), CompileModeText(Mode)}));
}

void TTrelIDENotificationsCompileNotifier::ProjectCompileFinished(IOTAProject* Project, TOTACompileResult Result) {
  Log(TrelFormat("IOTACompileNotifier.ProjectCompileFinished = Project: %s, Result: %s",
                 {GetProjectName(Project), CompileResultText(Result)}));
}

// A group event carries no project, so the line holds the mode alone.
void TTrelIDENotificationsCompileNotifier::ProjectGroupCompileStarted(TOTACompileMode Mode) {
  Log(TrelFormat("IOTACompileNotifier.ProjectGroupCompileStarted = Mode: %s", {CompileModeText(Mode)}));
}

void TTrelIDENotificationsCompileNotifier::ProjectGroupCompileFinished(TOTACompileResult Result) {
  Log(TrelFormat("IOTACompileNotifier.ProjectGroupCompileFinished = Result: %s", {CompileResultText(Result)}));
}
