#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/WindowBackend.h"

namespace win32 {

// The windowing backend for tests: no window, displays of any size, a manual clock and
// scripted input. Installs itself while it lives. Scripted input goes to the window under
// the cursor (mouse; the pressing window keeps it while a button is down, as SDL captures)
// or to the focused window (keys), as the real backend would deliver it.
class WindowTestDouble : public WindowBackend {
 public:
  struct NativeWindow {
    NativeWindowDesc desc;
    bool minimized = false;
    int raises = 0;
    int restores = 0;
  };
  struct ShownBox {
    uint32_t owner = 0;
    MessageBoxKind kind = MessageBoxKind::Info;
    std::string title;
    std::string text;
  };

  // One primary display of the given size, work area without a 40-pixel task bar.
  explicit WindowTestDouble(int width = 1920, int height = 1080);
  ~WindowTestDouble() override;
  WindowTestDouble(const WindowTestDouble&) = delete;
  WindowTestDouble& operator=(const WindowTestDouble&) = delete;

  // Setup.
  void SetDisplays(std::vector<DisplayDesc> displays) { mDisplays = std::move(displays); }
  static DisplayDesc MakeDisplay(int x, int y, int width, int height, bool primary, int taskBar = 40);
  void SetFrame(FrameExtents frame) { mFrame = frame; }
  void SetFailCreate(bool fail) { mFailCreate = fail; }
  void SetFailInit(bool fail) { mFailInit = fail; }
  void SetMessageBoxAnswer(int buttonIndex) { mBoxAnswer = buttonIndex; }
  void AdvanceMs(uint64_t ms) { mNow += ms; }

  // Scripted input.
  void KeyDown(int vk, const std::string& text = {});
  void KeyRepeat(int vk, const std::string& text = {});
  void KeyUp(int vk);
  void Text(const std::string& text);
  void MoveCursor(int screenX, int screenY);
  // Moves the pointer over another application's window at that point.
  void MoveCursorOverOther(int screenX, int screenY);
  void ButtonDown(int button, int clicks = 1);
  void ButtonUp(int button);
  void Wheel(int notches);
  void FocusWindow(uint32_t window);
  void LoseFocus();
  void Minimize(uint32_t window);
  void Restore(uint32_t window);
  void Close(uint32_t window);
  void MoveWindowTo(uint32_t window, int clientX, int clientY);
  // The connection breaks: ConnectionLost answers yes, with the display's name.
  void LoseConnection(const std::string& display) { mLostDisplay = display; }
  // Gives the window another client size from outside, as a tool or a window manager would.
  void ResizeWindow(uint32_t window, int clientWidth, int clientHeight);
  // Window sizes asked for by the program are ignored (a window system that insists).
  void SetKeepOutsideSize(bool keep) { mKeepOutsideSize = keep; }

  // Observation.
  const NativeWindow* Window(uint32_t id) const;
  uint32_t LastWindow() const { return mLastId; }
  size_t WindowCount() const { return mWindows.size(); }
  bool Captured() const { return mCaptured; }
  const std::vector<ShownBox>& Boxes() const { return mBoxes; }
  int CursorSets() const { return mCursorSets; }

  // WindowBackend.
  bool Init() override { return !mFailInit; }
  uint32_t CreateNativeWindow(const NativeWindowDesc& desc) override;
  void DestroyNativeWindow(uint32_t window) override;
  void ApplyNativeWindow(uint32_t window, const NativeWindowDesc& desc) override;
  void MinimizeNativeWindow(uint32_t window) override;
  void RestoreNativeWindow(uint32_t window) override;
  void RaiseNativeWindow(uint32_t window) override;
  void* NativeObject(uint32_t) override { return nullptr; }
  FrameExtents Frame() override { return mFrame; }
  bool PollEvent(RawEvent* event) override;
  void CursorPosition(int* x, int* y) override;
  void SetCursorPosition(int x, int y) override;
  uint32_t PointerWindow() override;
  void CaptureMouse(bool on) override { mCaptured = on; }
  void SetArrowCursor() override { ++mCursorSets; }
  void ShowCursor(bool) override {}
  std::vector<DisplayDesc> Displays() override { return mDisplays; }
  uint64_t TicksMs() override { return mNow; }
  int ShowMessageBox(uint32_t owner, MessageBoxKind kind, const std::string& title, const std::string& text,
                     const std::vector<std::string>& buttons) override;
  bool ConnectionLost(std::string* display) override {
    if (mLostDisplay.empty()) return false;
    if (display != nullptr) *display = mLostDisplay;
    return true;
  }

 private:
  uint32_t WindowAt(int x, int y) const;
  RawEvent Pointer(RawEvent::Kind kind, uint32_t window) const;
  void Push(RawEvent e) { mEvents.push_back(std::move(e)); }
  bool Alt() const { return mDown.count(0xA4) != 0 || mDown.count(0xA5) != 0 || mDown.count(0x12) != 0; }
  RawEvent Key(RawEvent::Kind kind, int vk) const;
  static RawEvent Resized(uint32_t window, int width, int height);

  std::vector<DisplayDesc> mDisplays;
  FrameExtents mFrame{3, 22, 3, 3};
  std::map<uint32_t, NativeWindow> mWindows;
  std::vector<uint32_t> mZOrder;  // bottom first
  std::deque<RawEvent> mEvents;
  std::map<int, bool> mDown;
  uint32_t mNextId = 1;
  uint32_t mLastId = 0;
  uint32_t mFocus = 0;
  uint32_t mPointerWindow = 0;  // window the pointer was over at the last move
  uint32_t mPressWindow = 0;    // keeps the pointer while a button is down
  int mButtonsDown = 0;
  bool mOverOther = false;
  int mCursorX = 0, mCursorY = 0;
  uint64_t mNow = 0;
  bool mCaptured = false;
  bool mFailCreate = false;
  bool mFailInit = false;
  bool mKeepOutsideSize = false;
  int mBoxAnswer = 0;
  int mCursorSets = 0;
  std::vector<ShownBox> mBoxes;
  std::string mLostDisplay;
};

}  // namespace win32
