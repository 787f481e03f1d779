#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "corvex/app/Task.h"
#include "corvex/app/WindowInputSink.h"
#include "platform/win32/WindowTypes.h"

namespace app {

// One monitor, in desktop pixels.
struct MonitorRecord {
  int left = 0, top = 0, width = 0, height = 0;
  int workLeft = 0, workTop = 0, workWidth = 0, workHeight = 0;
  bool primary = false;
};

// The monitors in the order the system lists them.
class DisplayModes : public std::vector<MonitorRecord> {
 public:
  bool Enumerate();
  size_t GetCount() const { return size(); }
  const MonitorRecord* Get(size_t index) const { return index < size() ? &(*this)[index] : nullptr; }
};

// The platform half of the game window: a task that owns one top-level window, handles its
// messages and pumps one of them per pass.
class WindowWin32 : public base::Task {
 public:
  static constexpr const char16_t* kClassName = u"ApplicationWindow";
  static constexpr int kLeaveTimerId = 100;
  static constexpr unsigned kLeaveTimerMs = 10;

  WindowWin32(WindowInputSink* input, bool autoDelete, bool stopWhenNoBlockingChild, bool keepsParentAlive);
  ~WindowWin32() override;

  CXResultEnum OnUpdate(float dt) override;
  void OnStop() override;
  virtual bool CanClose() { return true; }
  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  virtual void OnCreated() {}

  // Finds another instance first: that window is restored, the application is stopped as a
  // second instance, and no window is made (returns 0). 1 when the window cannot be made.
  CXResultEnum Create(int x, int y, int windowWidth, int windowHeight, int clientWidth, int clientHeight, bool windowed,
                      const std::u16string& caption);
  bool RegisterClass();
  bool CreateHandle(int showCommand);

  // Whether a game with this caption already runs for this user; if so it is asked to
  // restore its window. Safe to call before Create (and before the log file is opened):
  // when none runs, this process becomes the one.
  static bool FindRunningInstance(const std::u16string& caption);

  win32::HWND GetHandle() const { return mHandle; }
  CXResultEnum SetWindowedSize(int width, int height);
  CXResultEnum SwitchWindowMode(int width, int height, bool windowed);

  win32::LRESULT WindowProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
  static win32::LRESULT StaticWindowProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam);
  void UpdateActivation();
  void UpdateCursor();

  // The outer size a framed window needs around a client area.
  static void FrameSize(int clientWidth, int clientHeight, int* width, int* height);

  bool IsCreated() const { return mCreated; }
  bool IsWindowed() const { return mWindowed; }
  int IsMinimized() const { return mMinimized; }
  bool IsActive() const { return mActive; }
  bool IsCloseRequested() const { return mCloseRequested; }
  bool IsDestroyed() const { return mDestroyed; }
  bool IsAltHeld() const { return mAltHeld; }
  bool IsCursorInside() const { return mCursorInside; }
  bool IsScreenModeSwitchRequested() const { return mScreenModeSwitchRequested; }
  void ClearScreenModeSwitchRequest() { mScreenModeSwitchRequested = false; }
  int GetX() const { return mX; }
  int GetY() const { return mY; }
  int GetClientWidth() const { return mClientWidth; }
  int GetClientHeight() const { return mClientHeight; }
  const std::u16string& GetCaption() const { return mCaption; }

 protected:
  void DetectLeave();
  void ReadClientSize();

  win32::HWND mHandle = nullptr;
  std::u16string mCaption;
  std::u16string mClassName;
  win32::HINSTANCE mInstance = nullptr;
  bool mCreated = false;
  int mAppActive = 1;
  bool mAltHeld = false;
  int mMinimized = 0;
  int mDisabled = 0;
  bool mActive = true;
  bool mWindowed = true;
  int mX = 0, mY = 0;
  int mWindowWidth = 800, mWindowHeight = 600;
  int mClientWidth = 800, mClientHeight = 600;
  bool mCloseRequested = false;
  bool mDestroyed = false;
  bool mScreenModeSwitchRequested = false;
  bool mCursorInside = false;
  WindowInputSink* mInput;  // the input object, not owned
};

}  // namespace app
