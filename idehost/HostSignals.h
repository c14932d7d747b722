// How a running idehost is asked to stop: SIGINT, SIGTERM, or the user closing its main window.
// Each ends the script between two lines, so that the plug-in is still unloaded normally.
#pragma once

#include <QObject>
#include <functional>

class QMainWindow;
class QSocketNotifier;

class THostStop : public QObject {
 public:
  // Installs the handlers of SIGINT and SIGTERM, and watches MainWindow for a close.
  explicit THostStop(QMainWindow* MainWindow);
  ~THostStop() override;

  // Whether the host was asked to stop; safe to ask at any time, also between two signals.
  static bool Requested();
  // The exit status that the request asks for: 130 (SIGINT), 143 (SIGTERM), 0 (window closed).
  static int Status();

  // Called in the event loop once a stop is asked for (the GUI quits its event loop).
  std::function<void()> OnStop;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Drain();
  QSocketNotifier* FNotifier = nullptr;
};
