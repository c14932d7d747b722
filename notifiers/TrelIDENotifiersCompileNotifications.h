// The compile notifier: logs the start and end of every project and project group compile.
#pragma once

#include "TrelIDENotificationTypes.h"

// Its lines are complete (they name their interface themselves) and go to the log directly,
// without the interface name prefix. The compile services hold it once registered.
class TTrelIDENotificationsCompileNotifier : public TImplements<TTrelNotifierObject, IOTACompileNotifier> {
 public:
  using TImplements::TImplements;

  // IOTACompileNotifier
  void ProjectCompileStarted(IOTAProject* Project, TOTACompileMode Mode) override;
  void ProjectCompileFinished(IOTAProject* Project, TOTACompileResult Result) override;
  void ProjectGroupCompileStarted(TOTACompileMode Mode) override;
  void ProjectGroupCompileFinished(TOTACompileResult Result) override;
};

// The table texts; "TOTACompileMode(N)" / "TOTACompileResult(N)" outside the tables.
QString CompileModeText(TOTACompileMode Mode);
QString CompileResultText(TOTACompileResult Result);
