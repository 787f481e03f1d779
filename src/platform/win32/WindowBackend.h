#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The table of operations below the windowing calls: the SDL implementation and the test
// double provide it. Coordinates are screen pixels unless said otherwise.
namespace win32 {

struct NativeWindowDesc {
  int x = 0, y = 0;           // client area origin on the desktop
  int width = 0, height = 0;  // client size
  bool bordered = true;
  bool fullscreen = false;  // a plain popup covering one whole monitor
  bool visible = false;
  std::string title;  // UTF-8
};

struct FrameExtents {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct DisplayModeDesc {
  int width = 0, height = 0, bitsPerPixel = 32, refreshRate = 60;
};

struct DisplayDesc {
  int x = 0, y = 0, width = 0, height = 0;
  int workX = 0, workY = 0, workWidth = 0, workHeight = 0;
  bool primary = false;
  std::vector<DisplayModeDesc> modes;  // first = current
};

struct RawEvent {
  enum class Kind {
    None,
    KeyDown,  // vk (side-specific for modifiers), scan, repeat, alt
    KeyUp,
    Text,        // UTF-8 text typed with the last key
    MouseMove,   // x, y client
    ButtonDown,  // button 1 left, 2 middle, 3 right; clicks
    ButtonUp,
    Wheel,  // x, y client; delta in 1/120 notches (positive = away from the user)
    FocusGained,
    FocusLost,
    Minimized,
    Restored,
    Moved,    // x, y = client origin on the desktop
    Resized,  // x, y = the client size the window now has
    Close,
    Enter,
    Leave,
    Exposed,
  };
  Kind kind = Kind::None;
  uint32_t window = 0;  // native id
  int vk = 0;
  int scan = 0;
  bool repeat = false;
  bool alt = false;
  bool shift = false;
  bool control = false;
  int x = 0, y = 0;
  int button = 0;
  int clicks = 1;
  int delta = 0;
  std::string text;
};

enum class MessageBoxKind { Info, Warning, Error };
constexpr int kMessageBoxEnded = -2;

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  virtual bool Init() = 0;
  // Why Init failed, in words; empty when it did not say.
  virtual std::string InitError() const { return {}; }
  // 0 on failure.
  virtual uint32_t CreateNativeWindow(const NativeWindowDesc& desc) = 0;
  virtual void DestroyNativeWindow(uint32_t window) = 0;
  virtual void ApplyNativeWindow(uint32_t window, const NativeWindowDesc& desc) = 0;
  virtual void MinimizeNativeWindow(uint32_t window) = 0;
  virtual void RestoreNativeWindow(uint32_t window) = 0;
  virtual void RaiseNativeWindow(uint32_t window) = 0;
  // The library's own window object (SDL_Window*), null where there is none.
  virtual void* NativeObject(uint32_t window) = 0;
  // What the framed style adds around a client area.
  virtual FrameExtents Frame() = 0;

  // Removes one pending event; false when none waits. Never blocks.
  virtual bool PollEvent(RawEvent* event) = 0;
  virtual void CursorPosition(int* x, int* y) = 0;
  virtual void SetCursorPosition(int x, int y) = 0;
  // Native window the pointer is over (0 when another application's window or the desktop).
  virtual uint32_t PointerWindow() = 0;
  virtual void CaptureMouse(bool on) = 0;
  virtual void SetArrowCursor() = 0;
  virtual void ShowCursor(bool show) = 0;

  virtual std::vector<DisplayDesc> Displays() = 0;
  virtual uint64_t TicksMs() = 0;
  // Buttons are given in order; returns the index of the chosen one, -1 on failure,
  // kMessageBoxEnded when an end signal closed the box.
  virtual int ShowMessageBox(uint32_t owner, MessageBoxKind kind, const std::string& title, const std::string& text,
                             const std::vector<std::string>& buttons) = 0;
  // Whether the connection to the window system is found broken, looked at without waiting
  // and without a word sent over it; the display's name then goes to display. A backend
  // that cannot tell answers no.
  virtual bool ConnectionLost(std::string* /*display*/) { return false; }
};

// Installs a backend (not owned; null returns to the SDL one). Windows of the previous
// backend are forgotten, the message queue and the key state are cleared.
void SetWindowBackend(WindowBackend* backend);
WindowBackend* CurrentWindowBackend();

}  // namespace win32
