#pragma once

#include <vector>

#include "corvex/app/ApplicationWin32.h"
#include "corvex/foundation/Singleton.h"

namespace app {

// The root of the running program: the first singleton, the root task of the frame tree and
// the thread task whose Run is the main loop.
class Application : public base::Singletone<Application>, public ApplicationWin32 {
 public:
  using Factory = Application* (*)();

  Application();
  ~Application() override;

  // Creates the game's application through the registered factory on first use.
  static Application* Instance();
  static void SetFactory(Factory factory);

  virtual CXResultEnum PreInit() { return InitPlatform(); }
  virtual CXResultEnum Init() { return InitPlatformHook(); }

  CXResultEnum OnUpdate(float dt) override;
  void OnStop() override;

  void AddThread(Thread* thread) { mThreads.push_back(thread); }

  float GetImageScale() const { return mImageScale; }
  float GetTextScale() const { return mTextScale; }
  int GetExitCode() const { return mExitCode; }
  void SetExitCode(int code) { mExitCode = code; }

 private:
  std::vector<Thread*> mThreads;
  float mImageScale = 1.0f;
  float mTextScale = 1.0f;
  int mExitCode = 0;
};

// Set when another instance of the game already has a window. Kept outside the application
// object because the profiles store reads it after the application is destroyed.
void SetSecondInstance(bool second);
bool IsSecondInstance();

// The entry point: arguments, application, platform initialisation, Init and the loop.
// Returns the process exit code.
int RunEntryPoint(int argc, const char* const* argv);

// First thing in the game's main: a message box without an owner is then shown by a process
// of the program started for it alone, which an end signal can close, and in such a process
// this shows the box and ends it (never returning). Programs that do not call it (tests,
// tools) show their boxes themselves.
void ServeMessageBoxes(int argc, const char* const* argv);

}  // namespace app
