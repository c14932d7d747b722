#include "TrelIDENotifiersCompileNotifications.h"

#include "TrelIDENotifiersFormat.h"

namespace {
const char* const strCompileModes[] = {"cmOTAMake", "cmOTABuild", "cmOTACheck", "cmOTAMakeUnit"};
const char* const strCompileResults[] = {"crOTAFailed", "crOTASucceeded", "crOTABackground"};

void Log(const QString& strLine) { SendNotification(kivCompileNotifier, strLine); }
}  // namespace

QString CompileModeText(TOTACompileMode Mode) {
  return EnumText(int32_t(Mode), strCompileModes, int32_t(std::size(strCompileModes)), "TOTACompileMode");
}

QString CompileResultText(TOTACompileResult Result) {
  return EnumText(int32_t(Result), strCompileResults, int32_t(std::size(strCompileResults)), "TOTACompileResult");
}

void TTrelIDENotificationsCompileNotifier::ProjectCompileStarted(IOTAProject* Project, TOTACompileMode Mode) {
  Log(TrelFormat("IOTACompileNotifier.ProjectCompileStarted = Project: %s, Mode: %s",
                 {GetProjectName(Project), CompileModeText(Mode)}));
}

void TTrelIDENotificationsCompileNotifier::ProjectCompileFinished(IOTAProject* Project, TOTACompileResult Result) {
  Log(TrelFormat("IOTACompileNotifier.ProjectCompileFinished = Project: %s, Result: %s",
                 {GetProjectName(Project), CompileResultText(Result)}));
}

void TTrelIDENotificationsCompileNotifier::ProjectGroupCompileStarted(TOTACompileMode Mode) {
  Log(TrelFormat("IOTACompileNotifier.ProjectGroupCompileStarted = Mode: %s", {CompileModeText(Mode)}));
}

void TTrelIDENotificationsCompileNotifier::ProjectGroupCompileFinished(TOTACompileResult Result) {
  Log(TrelFormat("IOTACompileNotifier.ProjectGroupCompileFinished = Result: %s", {CompileResultText(Result)}));
}
