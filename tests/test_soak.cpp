// The real module, loaded and unloaded many times by the host in this process: every load must
// leave nothing behind, so that the module is really unmapped and memory returns to its level.
#include <gtest/gtest.h>

#include <QFile>
#include <QTableView>

#include "Host.h"
#include "HostDemo.h"
#include "HostScript.h"

namespace {

// AddressSanitizer keeps freed memory in quarantine, so resident memory says nothing there; its
// leak checker covers that build instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool boolResidentMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool boolResidentMeaningful = false;
#else
constexpr bool boolResidentMeaningful = true;
#endif
#else
constexpr bool boolResidentMeaningful = true;
#endif

// The soak sizes: small in CI, the full size one variable away (TREL_SOAK_FULL=1).
int Cycles(int iSmall, int iFull) { return qEnvironmentVariableIntValue("TREL_SOAK_FULL") ? iFull : iSmall; }

bool ModuleMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return maps.readAll().contains("TrelIDENotifiers.so");
}

long ResidentKiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> f = statm.readAll().split(' ');
  return f.size() > 1 ? f[1].toLong() * 4 : 0;
}

TEST(Soak, RepeatedLoadAndUnloadLeavesNothing) {
  RegisterHostActions();
  THost host(QStringLiteral(TREL_PLUGIN_PATH), true);
  TScriptRunner runner(host);
  runner.Out = [](const QString&) {};
  auto cycle = [&] {
    ASSERT_TRUE(host.Load());
    runner.RunLine(QStringLiteral("capture on"));
    runner.RunLine(QStringLiteral("call wizard GetIDString"));
    host.Unload();
    ASSERT_FALSE(ModuleMapped());
  };
  for (int i = 0; i < 5; ++i) cycle();  // warm up Qt's own caches
  const long before = ResidentKiB();
  const int n = Cycles(60, 1000);
  for (int i = 0; i < n; ++i) cycle();
  const long after = ResidentKiB();
  for (int i = 0; i < iNotifierServiceCount; ++i) EXPECT_EQ(host.NotifierList(TServiceId(i)).Count(), 0u);
  EXPECT_TRUE(host.FAboutEntries.empty());
  EXPECT_TRUE(host.Forms().empty());
  // Generous: allocator noise, not a leak per cycle.
  if (boolResidentMeaningful) {
    EXPECT_LT(after - before, 8 * 1024) << "RSS grew from " << before << " KiB to " << after << " KiB over " << n << " loads";
  }
}

}  // namespace
