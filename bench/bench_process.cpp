// The log file of every record of the run loaded by whole processes, each timed from its start:
// - idehost, headless, loading the plug-in over the file (a script of `load` and `expect rows N`;
//   its unload's save included), until it exits;
// - the terminal log navigator lnav over the same file (`lnav -n`), until it exits;
// - the Qt log viewer glogg over the same file, under Xvfb, until it reports its indexing done;
// with the peak resident memory (VmHWM) of each. And idehost with its window (offscreen) loading
// the same file with its splash screen shown, against the same load with no splash screen.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace {

QString GLogFile;
qsizetype GRecords = 0;
std::string GDisplay;  // Xvfb's, empty when there is none
pid_t GXvfb = 0;

using TArgs = std::vector<std::string>;

struct TRun {
  double FSeconds = -1;  // -1: the program did not run to its end
  double FPeak = 0;      // bytes
};

std::string Path(const QString& s) { return QFile::encodeName(s).toStdString(); }

// The environment of this process with NAME=VALUE pairs set over it.
std::vector<std::string> Environment(const TArgs& Set) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v(*e);
    bool replaced = false;
    for (const std::string& s : Set) replaced |= v.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
    if (!replaced) env.push_back(v);
  }
  env.insert(env.end(), Set.begin(), Set.end());
  return env;
}

std::vector<char*> Pointers(TArgs& v) {
  std::vector<char*> p;
  for (std::string& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Spawns ARGS with standard input and output on /dev/null, standard error on iErr (or /dev/null).
pid_t Spawn(TArgs Args, const TArgs& Env, int iErr = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (iErr >= 0) posix_spawn_file_actions_adddup2(&actions, iErr, 2);
  else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env = Environment(Env);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, Args[0].c_str(), &actions, nullptr, Pointers(Args).data(), Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// A program run to its end under /usr/bin/time, which reports the peak resident memory of the
// program alone (a child spawned from here would count this process's own as its start).
TRun RunToEnd(const TArgs& Args, const TArgs& Env = {}) {
  const std::string report = Path(BenchHomePath()) + "/time-report";
  TArgs argv = {"/usr/bin/time", "-f", "%M", "-o", report, "--"};
  argv.insert(argv.end(), Args.begin(), Args.end());
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = Spawn(argv, Env);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return {};
  TRun r;
  r.FSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::ifstream f(report);
  for (std::string line; std::getline(f, line);) r.FPeak = std::strtod(line.c_str(), nullptr) * 1024.0;
  return r;
}

// A process's peak resident bytes so far.
double PeakOf(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024.0;
  return 0;
}

void Report(benchmark::State& state, const TRun& Last, const char* strWhat) {
  if (Last.FSeconds < 0) {
    state.SkipWithError(strWhat);
    return;
  }
  state.counters["peak_bytes"] = Last.FPeak;
  state.counters["records"] = double(GRecords);
}

void Timed(benchmark::State& state, const std::function<TRun()>& Run, const char* strFailure) {
  TRun last;
  for (auto _ : state) {
    last = Run();
    if (last.FSeconds < 0) break;
    state.SetIterationTime(last.FSeconds);
  }
  Report(state, last, strFailure);
}

// A script of idehost's beside the log.
std::string Script(const char* strName, const QString& strText) {
  const QString path = BenchHomePath() + QLatin1Char('/') + QLatin1String(strName);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(strText.toUtf8());
  return Path(path);
}

TArgs Idehost(bool boolHeadless, const std::string& strScript) {
  TArgs a = {TREL_IDEHOST};
  if (boolHeadless) a.push_back("--headless");
  else a.insert(a.end(), {"-platform", "offscreen", "--pace", "0"});
  a.insert(a.end(), {"--data-dir", Path(BenchHomePath() + QStringLiteral("/.local/share")), "--config-dir",
                     Path(BenchHomePath() + QStringLiteral("/.config")), "--quiet", "--script", strScript});
  return a;
}

void BM_LoadProcess_Ours(benchmark::State& state) {
  const std::string script = Script("load.ide", QStringLiteral("load\nexpect rows %1\n").arg(GRecords));
  Timed(
      state, [&] { return RunToEnd(Idehost(true, script)); }, "idehost failed (or the rows were not all loaded)");
}

// lnav with a filter that keeps no line, so that it prints nothing.
void BM_LoadProcess_Lnav(benchmark::State& state) {
  Timed(
      state,
      [] {
        return RunToEnd({"lnav", "-n", "-c", ":filter-in qqq-no-such-line-qqq", Path(GLogFile)});
      },
      "lnav did not run (scripts/bench installs it)");
}

// glogg's debug output says when it has indexed the whole file.
const char* const strGloggIndexed = "indexingFinished: 1, found ";

TRun RunGlogg() {
  if (GDisplay.empty()) return {};
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) return {};
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = Spawn({"glogg", "-dddd", Path(GLogFile)}, {"DISPLAY=" + GDisplay, "QT_QPA_PLATFORM=xcb"}, err[1]);
  close(err[1]);
  TRun r;
  if (pid > 0) {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd p{err[0], POLLIN, 0};
      if (poll(&p, 1, 120000) <= 0) break;
      const ssize_t n = read(err[0], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
      if (out.find(strGloggIndexed) != std::string::npos) {
        r.FSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.FPeak = PeakOf(pid);
        break;
      }
      // Only the last line may hold a part of the word looked for.
      if (const size_t nl = out.rfind('\n'); nl != std::string::npos) out.erase(0, nl + 1);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(err[0]);
  return r;
}
void BM_LoadProcess_Glogg(benchmark::State& state) {
  Timed(state, RunGlogg, "glogg did not index the file under Xvfb (scripts/bench installs glogg and xvfb)");
}

// idehost with its window on the offscreen platform, until the script after the load has taken
// a picture of the window; then it is stopped (its unload's save is not timed).
TRun RunWindow(const std::string& strScript, const QString& strMarker) {
  QFile::remove(strMarker);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = Spawn(Idehost(false, strScript), {});
  if (pid < 0) return {};
  TRun r;
  const std::string marker = Path(strMarker);
  int status = 0;
  for (;;) {
    if (::access(marker.c_str(), F_OK) == 0) {
      r.FSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      r.FPeak = PeakOf(pid);
      break;
    }
    // Gone, or not done in ten minutes: failed.
    if (waitpid(pid, &status, WNOHANG) == pid) return {};
    if (std::chrono::steady_clock::now() - t0 > std::chrono::minutes(10)) break;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  return r;
}
std::string WindowScript(bool boolSplash, const QString& strMarker) {
  return Script(boolSplash ? "splash.ide" : "nosplash.ide",
                QStringLiteral("%1load\nexpect rows %2\nscreenshot %3\n")
                    .arg(boolSplash ? QString() : QStringLiteral("without splash\n"))
                    .arg(GRecords)
                    .arg(strMarker));
}
// The load with the splash screen and without, in pairs run in turn (without, with, with,
// without), so that what else the machine does weighs on both alike: the time of each, the
// manual time the one with the splash screen.
void BM_LoadWindow(benchmark::State& state) {
  const QString marker = BenchHomePath() + QStringLiteral("/window.png");
  const std::string splash = WindowScript(true, marker), plain = WindowScript(false, marker);
  double withSplash = 0, without = 0, peak = 0;
  for (auto _ : state) {
    double t[2] = {0, 0};
    for (const bool boolSplash : {false, true, true, false}) {
      const TRun r = RunWindow(boolSplash ? splash : plain, marker);
      if (r.FSeconds < 0) {
        state.SkipWithError("idehost with its window failed");
        return;
      }
      t[boolSplash] += r.FSeconds / 2;
      if (boolSplash) peak = r.FPeak;
    }
    withSplash = t[1];
    without = t[0];
    state.SetIterationTime(withSplash);
  }
  state.counters["splash_ms"] = withSplash * 1e3;
  state.counters["plain_ms"] = without * 1e3;
  state.counters["peak_bytes"] = peak;
}

// An X server of its own for glogg, when Xvfb is there.
void StartXvfb() {
  int fd[2];
  if (pipe(fd) != 0) return;
  const pid_t pid =
      Spawn({"Xvfb", "-displayfd", std::to_string(fd[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {});
  close(fd[1]);
  if (pid < 0) {
    close(fd[0]);
    return;
  }
  char buf[32] = {};
  pollfd p{fd[0], POLLIN, 0};
  if (poll(&p, 1, 10000) > 0 && read(fd[0], buf, sizeof buf - 1) > 0) {
    GDisplay = QByteArray(":" + QByteArray::number(std::atoi(buf))).toStdString();
    GXvfb = pid;
  } else {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  close(fd[0]);
}

}  // namespace

BENCHMARK(BM_LoadProcess_Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadProcess_Lnav)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadProcess_Glogg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  {
    const std::vector<TBenchMessage> msgs = BenchMessages(BenchRecords());
    FillLogWindow(msgs);
    GRecords = qsizetype(msgs.size());
  }
  // The log the window wrote, its records dated now (kept by any retention), put where the
  // plug-in reads it in the data folder the processes are pointed at (this program's log is
  // named after the program). Capture off, so that a load records none of its own and writes
  // back the same file.
  const QString written = Form()->LogFileName();
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  GLogFile = BenchHomePath() + QStringLiteral("/.local/share/Ombrevale/TrelIDENotifiers.log");
  QFile::remove(GLogFile);
  if (written != GLogFile && !QFile::rename(written, GLogFile)) return 1;
  QSettings(BenchHomePath() + QStringLiteral("/.config/Ombrevale/TrelIDENotifications.conf"), QSettings::IniFormat)
      .setValue(QStringLiteral("Setup/Capture"), 0);
  StartXvfb();
  const int rc = RunBenchmarks(argc, argv);
  if (GXvfb > 0) {
    kill(GXvfb, SIGTERM);
    waitpid(GXvfb, nullptr, 0);
  }
  return rc;
}
