// What every test program has, whatever it links: the fresh home (TestHome.cpp) and the guards
// that put global state back.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <optional>
#include <utility>

class QTemporaryDir;

// The fresh folder that HOME and the XDG folders point into for this test program.
QString TestHome();

// Points HOME and the XDG folders into Home and fixes the locale: the start of every test main.
void EnterTestHome(QTemporaryDir& Home);

// Removes the window's settings file and the log folder, so that a test starts as on a first run.
void ResetPluginFiles();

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
