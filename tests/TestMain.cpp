#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "TestHome.h"

namespace {
QTemporaryDir* GHome = nullptr;
}

QString TestHome() { return GHome->path(); }

void ResetPluginFiles() {
  QFile::remove(GHome->path() + QStringLiteral("/.config/Ombrevale/TrelIDENotifications.conf"));
  QDir(GHome->path() + QStringLiteral("/.local/share/Ombrevale")).removeRecursively();
}

int main(int argc, char** argv) {
  // Before anything reads the environment: a fresh home, the offscreen platform, a fixed locale.
  QTemporaryDir home;
  GHome = &home;
  const QByteArray h = home.path().toLocal8Bit();
  setenv("HOME", h.constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
  setenv("XDG_RUNTIME_DIR", (h + "/run").constData(), 1);
  QDir().mkpath(home.path() + QStringLiteral("/run"));
  QFile::setPermissions(home.path() + QStringLiteral("/run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("IDE Host"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
