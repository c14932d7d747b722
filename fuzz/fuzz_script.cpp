// The host's script parser: any line is cut into words or rejected with a script error, and a
// callback line's arguments are parsed or rejected, never a crash. Commands that touch files, the
// clock or the plug-in module are left out: no plug-in is loaded.
#include <cstdint>

#include "FuzzSupport.h"
#include "HostScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureApplication();
  static THost* host = new THost(QString(), true);
  static TScriptRunner* runner = [] {
    auto* r = new TScriptRunner(*host);
    r->Out = [](const QString&) {};
    return r;
  }();
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    try {
      const std::vector<TWord> words = SplitWords(line);
      if (words.empty()) continue;
      const QString& c = words[0].FText;
      if (c == QLatin1String("screenshot") || c == QLatin1String("wait") || c == QLatin1String("load") ||
          c == QLatin1String("restart"))
        continue;
      runner->RunLine(line);
    } catch (const TScriptError&) {
    }
  }
  return 0;
}
