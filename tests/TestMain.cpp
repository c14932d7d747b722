#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "TestHome.h"

int main(int argc, char** argv) {
  // Before anything reads the environment: a fresh home, the offscreen platform, a fixed locale.
  QTemporaryDir home;
  EnterTestHome(home);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("IDE Host"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
