/*
 * Keeps a pointer to the temporary folder that a test program's main owns, and derives the places
 * of the plug-in's files from it. EnterTestHome must run first, as TestHome and ResetPluginFiles
 * use the pointer unchecked, and the folder must outlive every test.
 */
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {
QTemporaryDir* GHome = nullptr;
}

QString TestHome() { return GHome->path(); }

void ResetPluginFiles() {
  QFile::remove(GHome->path() + QStringLiteral("/.config/Ombrevale/TrelIDENotifications.conf"));
  QDir(GHome->path() + QStringLiteral("/.local/share/Ombrevale")).removeRecursively();
}

void EnterTestHome(QTemporaryDir& Home) {
  GHome = &Home;
  const QByteArray h = Home.path().toLocal8Bit();
  setenv("HOME", h.constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
  setenv("XDG_RUNTIME_DIR", (h + "/run").constData(), 1);
  QDir().mkpath(Home.path() + QStringLiteral("/run"));
  // Qt complains of a runtime folder that others can enter, hence mode 0700.
  QFile::setPermissions(Home.path() + QStringLiteral("/run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("LC_ALL", "C.UTF-8", 1);
}
