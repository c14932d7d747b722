// What every fuzz target needs: an offscreen application, created once.
#pragma once

#include <QApplication>
#include <cstdlib>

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
