#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Message.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowBackend.h"

// State shared by the windowing calls (main thread only, as on the original platform).
namespace win32::detail {

struct WindowClassRecord {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HCURSOR cursor = nullptr;
};

struct WindowRecord {
  uintptr_t id = 0;
  bool remote = false;  // the window of another running instance
  std::u16string className;
  std::u16string caption;
  DWORD style = 0;
  DWORD exStyle = 0;
  WNDPROC proc = nullptr;
  UINT classStyle = 0;
  LONG_PTR userData = 0;
  RECT rect;    // outer, desktop
  RECT normal;  // outer rect of the last normal (not minimised) state
  bool visible = false;
  bool minimized = false;
  bool enabled = true;
  bool needsPaint = false;
  bool destroying = false;
  uint32_t native = 0;
  // The client size the window system reported when it differs from the one asked for (the
  // window was resized from outside); 0 while the window has its own size.
  int shownWidth = 0, shownHeight = 0;
};

struct QueuedMessage {
  MSG msg;
  int sideKey = 0;      // side-specific key of a key message
  std::u16string text;  // characters typed with a key-down
};

struct TimerRecord {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  uint64_t due = 0;
  TIMERPROC proc = nullptr;
};

struct State {
  WindowBackend* backend = nullptr;
  std::unique_ptr<WindowBackend> sdl;
  bool initTried = false;
  bool initOk = false;
  std::map<std::u16string, WindowClassRecord> classes;
  std::map<uintptr_t, WindowRecord> windows;
  uintptr_t nextId = 0x100;
  std::deque<QueuedMessage> queue;
  std::vector<TimerRecord> timers;
  BYTE keys[256] = {};
  // The last key-down handed out, for ToUnicode.
  int lastKey = 0;
  std::u16string lastKeyText;
  HWND capture = nullptr;
  HWND foreground = nullptr;
  int cursorCount = 0;
  WPARAM buttons = 0;  // MK_ flags of the buttons down
  std::vector<DisplayDesc> displays;
};

State& GetState();
WindowBackend* Backend();  // the current backend, not necessarily started
bool EnsureStarted();      // starts the backend once; false when it cannot run
void ResetState();

WindowRecord* Find(HWND window);
HWND HandleOf(const WindowRecord& record);
HWND FromNative(uint32_t native);
NativeWindowDesc DescOf(const WindowRecord& record);
// Outer rect <-> client rect of a record.
RECT ClientRectOnDesktop(const WindowRecord& record);
bool IsFramed(DWORD style);

// Moves pending backend events into the queue and serves instance requests.
void PumpEvents();
// Key state bookkeeping when a key message is handed out.
void OnKeyHandedOut(const QueuedMessage& message);
void RefreshDisplays();

}  // namespace win32::detail
