// What the benchmarks share: a fresh home on the offscreen platform, and a million messages of the
// kinds the plug-in logs.
#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "TrelDockableIDENotificationsForm.h"
#include "TrelIDENotificationTypes.h"

// Points HOME and the XDG folders at a temporary folder before Qt reads them; a benchmark's
// child process is handed its parent's in TREL_BENCH_HOME.
inline QString BenchHomePath() {
  static const QString path = [] {
    if (const char* h = std::getenv("TREL_BENCH_HOME"); h && *h) return QString::fromLocal8Bit(h);
    static QTemporaryDir home;
    return home.path();
  }();
  return path;
}
inline void BenchEnvironment() {
  const QByteArray h = BenchHomePath().toLocal8Bit();
  setenv("HOME", h.constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
  setenv("XDG_RUNTIME_DIR", (h + "/run").constData(), 1);
  QDir().mkpath(BenchHomePath() + QStringLiteral("/run"));
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
}

// The number of records a figure is measured at: 1,000,000, or a few thousand when
// TREL_BENCH_SMOKE is set, so that a smoke run only checks that the suite builds and runs;
// TREL_BENCH_RECORDS sets another count (to see how a figure grows with the records).
inline bool BenchSmoke() {
  const char* s = std::getenv("TREL_BENCH_SMOKE");
  return s && *s && *s != '0';
}
inline size_t BenchRecords() {
  if (const char* n = std::getenv("TREL_BENCH_RECORDS"); n && *n) return size_t(std::strtoull(n, nullptr, 10));
  return BenchSmoke() ? 5000 : 1000000;
}

struct TBenchMessage {
  QString FText;
  TTrelIDENotification FCategory;
};

// Whether TREL_BENCH_UNIQUE is set: every line then ends in its own number, so that no two are
// the same (the store's worst case: a text a record).
inline bool BenchUnique() {
  const char* s = std::getenv("TREL_BENCH_UNIQUE");
  return s && *s && *s != '0';
}

// How the lines of a run repeat: as a session's do (a few thousand texts), every line distinct
// with the kinds as they were (its last argument ends in a number of its own), or every kind
// distinct as well (the number in the kind, before the arguments).
enum class TBenchLog { Repeated, DistinctLines, DistinctKinds };
inline TBenchLog BenchLog() { return BenchUnique() ? TBenchLog::DistinctLines : TBenchLog::Repeated; }

// The line's number put where the log asks for it: after its last argument (a line without
// arguments gets one), or at the end of its kind, the text before " = ".
inline void NumberLine(QString& strText, size_t iLine, TBenchLog Log) {
  if (Log == TBenchLog::Repeated) return;
  const qsizetype args = strText.indexOf(QLatin1String(" = "));
  const QString number = QString::number(iLine);
  if (Log == TBenchLog::DistinctKinds) strText.insert(args < 0 ? strText.size() : args, QLatin1String(" #") + number);
  else if (args < 0) strText += QLatin1String(" = Serial: ") + number;
  else strText += QLatin1String(" #") + number;
}

// Typical lines, with varying file names and numbers; the same for every run.
inline std::vector<TBenchMessage> BenchMessages(size_t n, TBenchLog Log = BenchLog()) {
  std::mt19937 rng(42);
  const char* units[] = {"Unit1.pas", "MainForm.pas", "DataModule.pas", "Utils.pas", "Project1.dproj", "Frames.pas"};
  std::vector<TBenchMessage> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const QString u = QString::fromLatin1(units[rng() % 6]);
    const int k = int(rng() % 9);
    const unsigned num = rng() % 5000;
    QString t;
    TTrelIDENotification c = kivIDENotifier;
    switch (k) {
      case 0:
        t = QString::fromLatin1(
                "IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: %1, Cancel: False")
                .arg(u);
        break;
      case 1:
        t = QString::fromLatin1("IOTAModuleNotifier(%1).AfterSave").arg(u);
        c = kivModuleNotifier;
        break;
      case 2:
        t = QString::fromLatin1("IOTAModuleNotifier(%1).CheckOverwrite = Result: True").arg(u);
        c = kivModuleNotifier;
        break;
      case 3:
        t = QString::fromLatin1("IOTAEditorNotifier.EditorViewModified = TextEditor: %1, View: %2").arg(u).arg(num);
        c = kivEditorNotifier;
        break;
      case 4:
        t = QString::fromLatin1(
            "IOTACompileNotifier.ProjectCompileFinished = Project: Project1.dproj, Mode: cmOTAMake, Result: "
            "crOTASucceeded");
        c = kivCompileNotifier;
        break;
      case 5:
        t = QString::fromLatin1("IOTADebuggerNotifier.BreakpointChanged = Breakpoint: %1 at line %2").arg(u).arg(num);
        c = kivDebuggerNotifier;
        break;
      case 6:
        t = QString::fromLatin1("IOTAMessageNotifier.MessageGroupAdded = Group: Build (%1)").arg(num);
        c = kivMessageNotifier;
        break;
      case 7:
        t = QString::fromLatin1(
            "IOTAIDENotifier.BeforeCompile = Project: Project1.dproj, IsCodeInsight: False, Cancel: False");
        break;
      default:
        t = QString::fromLatin1("IOTAProjectNotifier(Project1.dproj).ModuleAdded = AFileName: %1").arg(u);
        c = kivProjectNotifier;
        break;
    }
    NumberLine(t, i, Log);
    out.push_back({t, c});
  }
  return out;
}

// The log window, created on first use.
inline TfrmDockableIDENotifications* Form() { return TfrmDockableIDENotifications::Instance(); }

// The log window with capture on, holding the messages as lines recorded.
inline void FillLogWindow(const std::vector<TBenchMessage>& msgs) {
  TfrmDockableIDENotifications::CreateDockableBrowser();
  if (!Form()->Log().Capture()) Form()->actCaptureExecute(nullptr);
  for (const auto& m : msgs) TfrmDockableIDENotifications::AddNotification(m.FCategory, m.FText);
}

// The log window filled with the messages, shown at the size every benchmark paints and laid out.
inline void ShowLogWindow(const std::vector<TBenchMessage>& msgs) {
  FillLogWindow(msgs);
  Form()->resize(1000, 800);
  Form()->show();
  QApplication::processEvents();
}

// The last key of Word typed into the window's list, as the list hands it to the rows: each
// iteration one filter pass over every row (the key taken back between them, untimed).
inline void TimeLastKeyPass(benchmark::State& state, const QString& Word) {
  TLogRows& rows = Form()->Rows();
  auto press = [&rows](QChar k) { rows.KeyPress(k); };
  press(QChar(0x1B));
  for (QChar c : Word.chopped(1)) press(c);
  for (auto _ : state) {
    press(Word.back());
    state.PauseTiming();
    press(QChar(0x08));
    state.ResumeTiming();
  }
  state.counters["visible"] = rows.Visible().VisibleCount();
  press(QChar(0x1B));
}

// The window's construction timed, each iteration: its settings, the log file read and the rows
// rebuilt once (the window goes after each, writing the same file back, and is there again after).
inline void TimeWindowLoads(benchmark::State& state) {
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  qsizetype n = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    TfrmDockableIDENotifications::CreateDockableBrowser();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    n = Form()->Rows().Visible().RowCount();
    TfrmDockableIDENotifications::RemoveDockableBrowser();
  }
  state.counters["rows"] = double(n);
  TfrmDockableIDENotifications::CreateDockableBrowser();
}

// Runs the benchmarks the command line names, then removes the log window (after BeforeClose).
inline int RunBenchmarks(int argc, char** argv, const std::function<void()>& BeforeClose = {}) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (BeforeClose) BeforeClose();
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  return 0;
}
