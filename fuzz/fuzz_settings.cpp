// The window's settings file holding any bytes: the window opens without a crash, every value it
// takes lies within its range, and what it saves on closing it reads back the same.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "TrelDockableIDENotificationsForm.h"

namespace {
[[noreturn]] void Fail(const char* what, int iValue) {
  std::fprintf(stderr, "fuzz_settings: %s (%d)\n", what, iValue);
  std::abort();
}

struct TValues {
  bool FCapture;
  uint16_t FFilter;
  int FRetention, FWidth0, FWidth1;
  bool operator==(const TValues&) const = default;
};

TValues Read() {
  TfrmDockableIDENotifications* f = TfrmDockableIDENotifications::Instance();
  const QHeaderView* h = f->LogView()->horizontalHeader();
  return {f->Log().Capture(), f->Rows().MessageFilter().Bits(),
          f->findChild<QSpinBox*>(QString::fromLatin1("udLogRetention"))->value(), h->sectionSize(0),
          h->sectionSize(1)};
}

void Check(const TValues& v) {
  if (v.FFilter & ~TTrelIDENotifications::All().Bits()) Fail("a category that does not exist is shown", v.FFilter);
  if (v.FRetention < 0 || v.FRetention > 100) Fail("the retention lies outside 0 to 100", v.FRetention);
  for (int w : {v.FWidth0, v.FWidth1})
    if (w < 16 || w > 10000) Fail("a column width lies outside 16 to 10000", w);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A home of its own, set before Qt first reads where settings live.
  static QTemporaryDir* home = [] {
    auto* d = new QTemporaryDir;
    const QByteArray h = d->path().toLocal8Bit();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    return d;
  }();
  EnsureApplication();
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  const QString folder = home->path() + QString::fromLatin1("/.config/Ombrevale");
  const QString name = folder + QString::fromLatin1("/TrelIDENotifications.conf");
  QDir(home->path() + QString::fromLatin1("/.local/share")).removeRecursively();
  QDir().mkpath(folder);
  {
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail("cannot write the settings file", 0);
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    // Settings are cached by file time and size: each input gets a time of its own.
    static qint64 tick = 0;
    f.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++tick), QFileDevice::FileModificationTime);
  }
  TfrmDockableIDENotifications::CreateDockableBrowser();
  const TValues first = Read();
  Check(first);
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  TfrmDockableIDENotifications::CreateDockableBrowser();
  const TValues again = Read();
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  if (!(again == first)) Fail("the saved settings read back differently", 0);
  return 0;
}
