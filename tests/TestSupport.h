// Helpers shared by the unit tests of the log window and what drives it (they link logwindow).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <optional>
#include <utility>

#include "TestHome.h"
#include "TrelDockableIDENotificationsForm.h"

// The messages the log window's store holds, in order; none when no window exists.
inline QStringList StoredMessages() {
  QStringList out;
  if (const TfrmDockableIDENotifications* form = TfrmDockableIDENotifications::Instance())
    for (qsizetype i = 0; i < form->MessageList().Count(); ++i) out << form->MessageList().Message(i).toString();
  return out;
}

// Gives a global (a clock function, the services reference...) a value for the guard's scope and
// puts the former value back when it ends, also when the test fails part-way.
template <class T>
class TRestore {
 public:
  TRestore(T& Target, T Value) : FTarget(Target), FSaved(std::exchange(Target, std::move(Value))) {}
  explicit TRestore(T& Target) : FTarget(Target), FSaved(Target) {}
  ~TRestore() { FTarget = std::move(FSaved); }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& FTarget;
  T FSaved;
};

// Sets (or, with no value, unsets) an environment variable for the guard's scope.
class TRestoreEnv {
 public:
  TRestoreEnv(const char* strName, std::optional<QByteArray> Value) : FName(strName) {
    if (const char* v = std::getenv(strName)) FSaved = QByteArray(v);
    Set(Value);
  }
  ~TRestoreEnv() { Set(FSaved); }
  TRestoreEnv(const TRestoreEnv&) = delete;
  TRestoreEnv& operator=(const TRestoreEnv&) = delete;

 private:
  void Set(const std::optional<QByteArray>& Value) {
    if (Value) setenv(FName.constData(), Value->constData(), 1);
    else unsetenv(FName.constData());
  }
  QByteArray FName;
  std::optional<QByteArray> FSaved;
};

// A tick count that moves only when a test says so, in place of the monotonic clock that times the
// status refresh: the 250 ms pause is then a step of the test, not a wait.
class TFakeTick {
 public:
  TFakeTick() : FGuard(TLogRows::TickFunction, &TFakeTick::Tick) { GNow = 1000; }
  void Advance(uint64_t iMs) { GNow += iMs; }

 private:
  static uint64_t Tick() { return GNow; }
  static inline uint64_t GNow = 1000;
  TRestore<uint64_t (*)()> FGuard;
};
