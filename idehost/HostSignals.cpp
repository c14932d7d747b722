#include "HostSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QEvent>
#include <QMainWindow>
#include <QSocketNotifier>
#include <csignal>

namespace {
// Written by the signal handler only: what it may touch is a sig_atomic_t and write(2).
volatile std::sig_atomic_t GStatus = -1;
volatile std::sig_atomic_t GInterrupts = 0;
int GPipe[2] = {-1, -1};

void OnSignal(int iSignal) {
  if (iSignal == SIGINT) {
    if (GInterrupts) _exit(130);  // the second Ctrl+C ends at once
    GInterrupts = 1;
  }
  if (GStatus < 0) GStatus = 128 + iSignal;
  const int saved = errno;
  const char c = char(iSignal);
  [[maybe_unused]] const ssize_t n = write(GPipe[1], &c, 1);
  errno = saved;
}
}  // namespace

THostStop::THostStop(QMainWindow* MainWindow) {
  if (GPipe[0] < 0 && pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0) GPipe[0] = GPipe[1] = -1;
  if (GPipe[0] >= 0) {
    FNotifier = new QSocketNotifier(GPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &THostStop::Drain);
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
  }
  if (MainWindow) MainWindow->installEventFilter(this);
}

THostStop::~THostStop() {
  // Past this point a signal ends the program as it would any other.
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool THostStop::Requested() { return GStatus >= 0; }

int THostStop::Status() { return GStatus < 0 ? 0 : int(GStatus); }

void THostStop::Drain() {
  char buf[16];
  while (read(GPipe[0], buf, sizeof buf) > 0) {
  }
  if (OnStop) OnStop();
}

bool THostStop::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Close && Watched->isWidgetType()) {
    // The window goes: the script stops at its next line and the program ends with 0.
    if (GStatus < 0) GStatus = 0;
    if (OnStop) OnStop();
  }
  return QObject::eventFilter(Watched, Event);
}
