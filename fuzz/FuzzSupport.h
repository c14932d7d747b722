// What every fuzz target needs: an offscreen application, created once.
#pragma once

#include <QApplication>
#include <cstdlib>

// Fontconfig keeps a few blocks of its caches unreachable for good once fonts are first used:
// not a leak of ours, nor one per input.
// Defined here, as each fuzz target has one source file.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

inline void EnsureApplication() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char arg0[] = "fuzz";
    static char* argv[] = {arg0, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}
