#pragma once

#include <string>
#include <vector>

#include "corvex/app/Thread.h"

namespace app {

// The platform half of the application object: folders, arguments, the message pump and
// the main loop's initialisation.
class ApplicationWin32 : public Thread {
 public:
  ApplicationWin32();
  ~ApplicationWin32() override;

  CXResultEnum OnUpdate(float dt) override { return PumpMessage(dt); }

  // Initialise, then run the main loop unless the application already stopped.
  virtual CXResultEnum Execute();
  // Executable folder, debugger log channel, per-user application-data folder.
  virtual CXResultEnum InitPlatform();
  virtual CXResultEnum InitPlatformHook() { return CX_OK; }

  // Removes and dispatches at most one queued message of the thread; never waits.
  virtual CXResultEnum PumpMessage(float dt);

  // Attaches "log.html" in the folder to the main log.
  CXResultEnum InitLogFile(const std::u16string& folder);
  // Full path of the log file once it was created, else empty.
  const std::u16string& GetLogPath() const { return mLogPath; }
  // Whether the run shows a window (checked before anything starts).
  virtual bool NeedsDisplay() const { return false; }

  const std::u16string& GetAppDataFolder() const { return mAppDataFolder; }
  // Which folder the system names for the per-user data was passed over for it, and why;
  // empty when it is that folder.
  const std::u16string& GetAppDataNote() const { return mAppDataNote; }
  const std::u16string& GetExecutableFolder() const { return mExecutableFolder; }
  const std::u16string& GetLogFolder() const { return mLogFolder; }
  const std::vector<std::u16string>& GetArguments() const { return mArguments; }
  void SwapArguments(std::vector<std::u16string>& args) { mArguments.swap(args); }

  // A start-up failure the player must hear of: the reason goes to the log, to stderr and,
  // where a display exists, into a message box; the run then ends with status 1.
  void ReportStartupFailure(const std::u16string& reason);
  // Something the player must hear of at start-up that does not stop it: the same ways,
  // with a warning box.
  void ReportStartupWarning(const std::u16string& text);
  bool GetStartupFailureReported() const { return mStartupFailureReported; }

  bool GetDeviceFailure() const { return mDeviceFailure; }
  void SetDeviceFailure(bool failed) { mDeviceFailure = failed; }

 protected:
  std::u16string mAppDataFolder;
  std::u16string mAppDataNote;
  std::u16string mExecutableFolder;
  std::u16string mLogFolder;
  std::u16string mLogPath;
  std::vector<std::u16string> mArguments;
  bool mDeviceFailure = false;
  bool mStartupFailureReported = false;
};

// Folder of the program file, up to and including its last separator.
CXResultEnum GetExecutableFolder(std::u16string* folder);

// The message shown at exit when the video card lacks the needed shader support.
extern const char16_t kDeviceFailureText[];

}  // namespace app
