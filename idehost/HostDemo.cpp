#include "HostDemo.h"

#include <QToolButton>

#include "HostScript.h"

namespace {
void Add(const char* name, const char* usage, const char* help, TScriptRunner::TAction run) {
  TScriptRunner::Actions().push_back({QString::fromLatin1(name), QString::fromLatin1(usage), QString::fromLatin1(help), std::move(run)});
}

void Need(const std::vector<TWord>& w, size_t n, const char* usage) {
  if (w.size() != n) ScriptFail(QStringLiteral("wrong number of words: usage: %1").arg(QLatin1String(usage)));
}
}  // namespace

void RegisterHostActions() {
  if (!TScriptRunner::Actions().empty()) return;
  Add("capture", "capture on|off", "presses the window's Capture button when capture is not already as asked",
      [](TScriptRunner& r, const std::vector<TWord>& w) {
        Need(w, 2, "capture on|off");
        if (!w[1].Is("on") && !w[1].Is("off")) ScriptFail(QStringLiteral("usage: capture on|off"));
        TDockableForm* f = r.Host().LogForm();
        if (!f) ScriptFail(QStringLiteral("the plug-in's window does not exist"));
        auto* b = f->findChild<QToolButton*>(QStringLiteral("tbtnCapture"));
        if (!b) ScriptFail(QStringLiteral("the plug-in's window has no Capture button"));
        if (b->isChecked() != w[1].Is("on")) b->click();
      });
}

QString DemoScript() {
  return QStringLiteral(
      "load\n"
      "capture on\n"
      "call wizard GetIDString\n"
      "call wizard GetState\n"
      "open C:\\Src\\Project1.dproj\n"
      "open C:\\Src\\Unit1.pas\n"
      "call module C:\\Src\\Unit1.pas Modified\n"
      "call module C:\\Src\\Unit1.pas BeforeSave\n"
      "call module C:\\Src\\Unit1.pas AfterSave\n"
      "rename C:\\Src\\Unit1.pas C:\\Src\\Main.pas\n"
      "call ide BeforeCompile C:\\Src\\Project1.dproj False\n"
      "call ide AfterCompile C:\\Src\\Project1.dproj True False\n"
      "close C:\\Src\\Main.pas\n"
      "close C:\\Src\\Project1.dproj\n"
      "wait 400\n"
      "dump\n");
}
