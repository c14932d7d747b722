#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "TestHome.h"

// The main of the tests of what needs no window: a Qt Core application, no platform plug-in.
int main(int argc, char** argv) {
  // Before anything reads the environment: a fresh home and a fixed locale.
  QTemporaryDir home;
  EnterTestHome(home);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
