// The demonstration session exported as a trace through the host, the real module loaded: the
// file is JSON in the Trace Event format's object form, with an instant event for each visible
// record, a complete event for each pair among them and a thread named after each category, as
// the CSV export of the same rows (its durations) tells them.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "Host.h"
#include "HostCommandTable.h"
#include "HostDemo.h"
#include "HostScript.h"

namespace {

QByteArray ReadAll(const QString& strFile) {
  QFile f(strFile);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DemoTrace, TheDemoSessionIsATraceWithTheEventsOfItsRowsAndPairs) {
  RegisterHostActions();
  THost host(QStringLiteral(TREL_PLUGIN_FILE), true);
  TScriptRunner runner(host);
  runner.Out = [](const QString&) {};
  QTemporaryDir dir;
  const QString trace = dir.filePath(QStringLiteral("demo.json")), csv = dir.filePath(QStringLiteral("demo.csv"));
  const QString script = DemoScript(true) + QStringLiteral(
                                                "header-menu 0 \"Duration Column\"\nexport \"%1\" trace\n"
                                                "export \"%2\" csv\n")
                                                .arg(trace, csv);
  ASSERT_EQ(runner.RunText(script, QStringLiteral("demo.ide")), 0);
  host.Unload();

  QJsonParseError e;
  const QJsonDocument doc = QJsonDocument::fromJson(ReadAll(trace), &e);
  ASSERT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString();
  ASSERT_TRUE(doc.isObject());
  const QJsonArray events = doc.object().value(QStringLiteral("traceEvents")).toArray();
  // The CSV's rows: each one's message and duration (milliseconds, -1 for none).
  QList<QByteArray> rows = ReadAll(csv).split('\n');
  ASSERT_GT(rows.size(), 2);
  rows = rows.mid(1, rows.size() - 2);
  int64_t csvPairs = 0, csvTotal = 0;
  for (const QByteArray& r : rows) {
    const QByteArray last = r.trimmed().split(',').last();
    if (last.isEmpty() || !last.contains('.')) continue;
    ++csvPairs;
    csvTotal += llround(last.toDouble() * 1000);
  }
  ASSERT_GT(csvPairs, 3) << "the demo saves, compiles and debugs";

  std::map<int, QString> categoryOf;  // by tid, from the instant events
  std::map<int, QString> threads;     // by tid, from the metadata events
  std::set<std::pair<qint64, int>> instants;
  int64_t instantCount = 0, spans = 0, spanTotal = 0;
  qint64 lastTs = -1;
  for (const QJsonValue& v : events) {
    const QJsonObject o = v.toObject();
    const QString ph = o.value(QStringLiteral("ph")).toString();
    EXPECT_EQ(o.value(QStringLiteral("pid")).toInt(), 1);
    const int tid = o.value(QStringLiteral("tid")).toInt(-1);
    EXPECT_TRUE(tid >= 0 && tid < 12) << tid;
    const QString name = o.value(QStringLiteral("name")).toString();
    const auto ts = qint64(o.value(QStringLiteral("ts")).toDouble());
    if (ph == QLatin1String("i")) {
      ++instantCount;
      EXPECT_EQ(o.value(QStringLiteral("s")).toString(), QStringLiteral("t"));
      const QString message = o.value(QStringLiteral("args")).toObject().value(QStringLiteral("message")).toString();
      // Named by its kind: the message before its first " = ".
      EXPECT_EQ(name, message.left(message.indexOf(QLatin1String(" = "))));
      const QString cat = o.value(QStringLiteral("cat")).toString();
      EXPECT_FALSE(cat.isEmpty());
      if (categoryOf.count(tid)) {
        EXPECT_EQ(categoryOf[tid], cat);
      }
      categoryOf[tid] = cat;
      // Whole microseconds from the first row, in row order.
      EXPECT_EQ(ts % 1000, 0);
      EXPECT_GE(ts, lastTs);
      if (lastTs < 0) {
        EXPECT_EQ(ts, 0);
      }
      lastTs = ts;
      instants.insert({ts, tid});
    } else if (ph == QLatin1String("X")) {
      ++spans;
      const auto dur = qint64(o.value(QStringLiteral("dur")).toDouble());
      EXPECT_GE(dur, 0);
      spanTotal += dur;
      // On the row that begins it.
      EXPECT_TRUE(instants.count({ts, tid})) << name.toStdString();
    } else {
      ASSERT_EQ(ph, QStringLiteral("M"));
      EXPECT_EQ(name, QStringLiteral("thread_name"));
      threads[tid] = o.value(QStringLiteral("args")).toObject().value(QStringLiteral("name")).toString();
    }
  }
  EXPECT_EQ(instantCount, rows.size());
  EXPECT_EQ(spans, csvPairs);
  EXPECT_EQ(spanTotal, csvTotal * 1000);
  EXPECT_EQ(threads, categoryOf);
}

}  // namespace
