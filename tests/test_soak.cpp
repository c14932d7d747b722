// The real module, loaded and unloaded many times by the host in this process: every load must
// leave nothing behind, so that the module is really unmapped and memory returns to its level.
#include <gtest/gtest.h>

#include <malloc.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QRegularExpression>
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

// Resident memory once the objects the host deletes later (its dock, its splash screen) are gone,
// as the host's event loop would delete them, and the allocator has handed back what it can.
long ResidentKiB() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  malloc_trim(0);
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
    // No event loop runs here: the headless host itself deletes the dock and splash screen of
    // this load, so that nothing piles up load after load.
    ASSERT_TRUE(host.MainWindow()->findChildren<QDockWidget*>().isEmpty());
    ASSERT_FALSE(ModuleMapped());
  };
  for (int i = 0; i < 5; ++i) cycle();  // warm up Qt's own caches
  const long before = ResidentKiB();
  const int n = Cycles(200, 2000);
  for (int i = 0; i < n; ++i) cycle();
  const long after = ResidentKiB();
  for (int i = 0; i < iNotifierServiceCount; ++i) EXPECT_EQ(host.NotifierList(TServiceId(i)).Count(), 0u);
  EXPECT_TRUE(host.FAboutEntries.empty());
  EXPECT_TRUE(host.Forms().empty());
  // Generous: allocator noise, not a leak per cycle.
  if (boolResidentMeaningful) {
    EXPECT_LT(after - before, 8 * 1024) << "RSS grew from " << before << " KiB to " << after << " KiB over " << n
                                        << " loads";
  }
}

// Every row of the plug-in's list, hidden or not, through its "LogRows" model.
QAbstractItemModel* LogRows(THost& Host) {
  QAbstractItemModel* m =
      Host.LogForm() ? Host.LogForm()->findChild<QAbstractItemModel*>(QStringLiteral("LogRows")) : nullptr;
  // Rows appended are told at most once a frame: the rows still pending are told now.
  if (m) m->submit();
  return m;
}

// Files opened, renamed and closed many times: each module's notifier is destroyed with it
// (as many BeforeDestruction lines as AfterConstruction ones), the host keeps no module and no
// notifier attached, and memory stays level while loaded and after the unload.
TEST(Soak, OpenRenameCloseLeavesNoNotifier) {
  RegisterHostActions();
  THost host(QStringLiteral(TREL_PLUGIN_PATH), true);
  TScriptRunner runner(host);
  runner.Out = [](const QString&) {};
  const long beforeLoad = ResidentKiB();
  ASSERT_TRUE(host.Load());
  runner.RunLine(QStringLiteral("capture on"));
  runner.RunLine(QStringLiteral("click tbtnClear"));  // the lines of earlier loads
  const int cycles = Cycles(2000, 100000);
  constexpr int iBatch = 500;
  long level = 0;
  for (int done = 0; done < cycles; done += iBatch) {
    for (int i = done; i < done + iBatch; ++i) {
      // Now and then a project, whose notifier is of another kind.
      const QString ext = i % 10 == 9 ? QStringLiteral(".dproj") : QStringLiteral(".pas");
      const QString a = QStringLiteral("C:\\Src\\Unit%1").arg(i) + ext;
      const QString b = QStringLiteral("C:\\Src\\Renamed%1").arg(i) + ext;
      runner.RunLine(QStringLiteral("open ") + WordOf(a));
      runner.RunLine(QStringLiteral("rename ") + WordOf(a) + QLatin1Char(' ') + WordOf(b));
      runner.RunLine(QStringLiteral("close ") + WordOf(b));
    }
    QApplication::processEvents();
    ASSERT_TRUE(host.Modules().empty()) << "after " << done + iBatch << " cycles";
    QAbstractItemModel* rows = LogRows(host);
    ASSERT_NE(rows, nullptr);
    int constructed = 0, destroyed = 0;
    for (int r = 0; r < rows->rowCount(); ++r) {
      const QString m = rows->data(rows->index(r, 1), Qt::DisplayRole).toString();
      if (m.endsWith(QLatin1String(".AfterConstruction"))) ++constructed;
      else if (m.endsWith(QLatin1String(".BeforeDestruction"))) ++destroyed;
    }
    ASSERT_EQ(constructed, iBatch) << "after " << done + iBatch << " cycles";
    ASSERT_EQ(destroyed, iBatch) << "after " << done + iBatch << " cycles";
    runner.RunLine(QStringLiteral("click tbtnClear"));
    ASSERT_EQ(rows->rowCount(), 0);
    if (done == 0) level = ResidentKiB();  // after one batch: the caches are warm
  }
  const long loaded = ResidentKiB();
  host.Unload();
  EXPECT_FALSE(ModuleMapped());
  for (int i = 0; i < iNotifierServiceCount; ++i) EXPECT_EQ(host.NotifierList(TServiceId(i)).Count(), 0u) << i;
  EXPECT_TRUE(host.Modules().empty());
  const long afterUnload = ResidentKiB();
  if (boolResidentMeaningful) {
    EXPECT_LT(loaded - level, 8 * 1024) << "RSS grew from " << level << " KiB to " << loaded << " KiB over " << cycles
                                        << " cycles";
    EXPECT_LT(afterUnload - beforeLoad, 8 * 1024)
        << "RSS " << beforeLoad << " KiB before the load, " << afterUnload << " KiB after";
  }
}

// Many lines while an expression is typed now and then: each captured line clears the expression,
// the expression typed last filters every row, and the memory of the lines goes with the unload.
TEST(Soak, ManyLinesWithTheFilterActive) {
  RegisterHostActions();
  THost host(QStringLiteral(TREL_PLUGIN_PATH), true);
  TScriptRunner runner(host);
  runner.Out = [](const QString&) {};
  ASSERT_TRUE(host.Load());
  host.Unload();  // warm up Qt's own caches
  const long beforeLoad = ResidentKiB();
  ASSERT_TRUE(host.Load());
  runner.RunLine(QStringLiteral("capture on"));
  runner.RunLine(QStringLiteral("click tbtnClear"));
  const int lines = Cycles(20000, 1000000);
  constexpr int iBatch = 10000;
  for (int done = 0; done < lines; done += iBatch) {
    runner.RunLine(QStringLiteral("type Unit[0-9]*7\\.pas"));
    for (int i = done; i < done + iBatch; ++i)
      runner.RunLine(QStringLiteral("call editor WindowActivated TEditWindow C:\\Src\\Unit%1.pas").arg(i));
    QApplication::processEvents();
  }
  runner.RunLine(QStringLiteral("type Unit[0-9]*7\\.pas"));
  QAbstractItemModel* rows = LogRows(host);
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->rowCount(), lines);
  const QRegularExpression re(QStringLiteral("Unit[0-9]*7\\.pas"), QRegularExpression::CaseInsensitiveOption);
  int expected = 0, visible = 0;
  for (int r = 0; r < rows->rowCount(); ++r) {
    const QModelIndex ix = rows->index(r, 1);
    if (re.match(rows->data(ix, Qt::DisplayRole).toString()).hasMatch()) ++expected;
    if (rows->data(ix, Qt::UserRole).toBool()) ++visible;
  }
  EXPECT_EQ(visible, expected);
  EXPECT_EQ(expected, lines / 10);
  runner.RunLine(QStringLiteral("click tbtnClear"));  // nothing to save: the next test's load stays small
  host.Unload();
  EXPECT_FALSE(ModuleMapped());
  const long afterUnload = ResidentKiB();
  if (boolResidentMeaningful) {
    EXPECT_LT(afterUnload - beforeLoad, 8 * 1024)
        << "RSS " << beforeLoad << " KiB before the load, " << afterUnload << " KiB after";
  }
}

}  // namespace
