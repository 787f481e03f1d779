#include "platform/win32/WindowSystem.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/win32/Display.h"

#include "platform/win32/EndSignals.h"
#include "platform/win32/Keys.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/WindowSdl.h"
#include "platform/win32/WindowText.h"

namespace win32 {

namespace detail {

namespace {

// Set once by ReportWindowSystemLost and not cleared again, not even by ResetState.
std::atomic<bool> gLost{false};
WindowSystemLostHandler gLostHandler = nullptr;

// Stands in for the window system once its connection broke: nothing reaches it any more,
// and nothing waits for an answer it would never give. The clock goes on.
class LostWindowBackend : public WindowBackend {
 public:
  // A null backend is accepted; the clock then reads 0.
  explicit LostWindowBackend(WindowBackend* before) : mBefore(before) {}
  bool Init() override { return false; }
  uint32_t CreateNativeWindow(const NativeWindowDesc&) override { return 0; }
  void DestroyNativeWindow(uint32_t) override {}
  void ApplyNativeWindow(uint32_t, const NativeWindowDesc&) override {}
  void MinimizeNativeWindow(uint32_t) override {}
  void RestoreNativeWindow(uint32_t) override {}
  void RaiseNativeWindow(uint32_t) override {}
  void* NativeObject(uint32_t) override { return nullptr; }
  FrameExtents Frame() override { return FrameExtents{}; }
  bool PollEvent(RawEvent*) override { return false; }
  void CursorPosition(int* x, int* y) override { *x = *y = 0; }
  void SetCursorPosition(int, int) override {}
  uint32_t PointerWindow() override { return 0; }
  void CaptureMouse(bool) override {}
  void SetArrowCursor() override {}
  void ShowCursor(bool) override {}
  std::vector<DisplayDesc> Displays() override { return {}; }
  uint64_t TicksMs() override { return mBefore != nullptr ? mBefore->TicksMs() : 0; }
  int ShowMessageBox(uint32_t, MessageBoxKind, const std::string&, const std::string&,
                     const std::vector<std::string>&) override {
    // No button has this index, so it cannot be mistaken for an answer.
    return -1;
  }

 private:
  WindowBackend* mBefore;
};

}  // namespace

State& GetState() {
  // Never destroyed: singletons torn down at exit (the application with its window and the
  // renderer on it) still reach the window system, whatever order start-up made things in.
  static State* state = new State();
  return *state;
}

WindowBackend* Backend() {
  State& s = GetState();
  if (gLost.load()) {
    // Made once and never destroyed: the exit handlers' teardown still calls through it.
    static LostWindowBackend* lost = new LostWindowBackend(s.backend);
    return lost;
  }
  if (s.backend == nullptr) {
    if (!s.sdl) s.sdl = CreateSdlWindowBackend();
    s.backend = s.sdl.get();
  }
  return s.backend;
}

// The attempt is noted before Init runs, so a call from inside Init gets false instead of starting
// a second time. A failure is remembered too: Init is not tried again until ResetState.
bool EnsureStarted() {
  State& s = GetState();
  WindowBackend* backend = Backend();
  if (!s.initTried) {
    s.initTried = true;
    s.initOk = backend->Init();
  }
  return s.initOk;
}

// Native windows go first, because their ids are known only from the records cleared below, and
// only while a started backend can still be reached. The backend pointer and nextId stay as they
// are; clearing initTried makes the next EnsureStarted call Init again.
void ResetState() {
  State& s = GetState();
  if (s.backend != nullptr && s.initOk && !gLost.load()) {
    for (auto& [id, record] : s.windows) {
      if (record.native != 0) s.backend->DestroyNativeWindow(record.native);
    }
  }
  s.classes.clear();
  s.windows.clear();
  s.queue.clear();
  s.timers.clear();
  for (BYTE& k : s.keys) k = 0;
  s.lastKey = 0;
  s.lastKeyText.clear();
  s.capture = nullptr;
  s.foreground = nullptr;
  s.cursorCount = 0;
  s.buttons = 0;
  s.displays.clear();
  s.initTried = false;
  s.initOk = false;
}

// A handle is a record's id cast to a pointer and is looked up as a number, so one whose record is
// gone gives null. The result points into the map and holds only until that record is erased.
WindowRecord* Find(HWND window) {
  State& s = GetState();
  auto it = s.windows.find(reinterpret_cast<uintptr_t>(window));
  return it == s.windows.end() ? nullptr : &it->second;
}

HWND HandleOf(const WindowRecord& record) { return reinterpret_cast<HWND>(record.id); }

// 0 has to be turned away first: a record without a native window holds 0 as well and would match.
HWND FromNative(uint32_t native) {
  if (native == 0) return nullptr;
  for (auto& [id, record] : GetState().windows) {
    if (record.native == native && !record.remote) return HandleOf(record);
  }
  return nullptr;
}

// WS_CAPTION consists of two bits (WS_BORDER and WS_DLGFRAME), so the whole mask is compared; a
// style with just one of them is not framed.
bool IsFramed(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// Takes the frame off the outer rect. With a frame of 4, 24, 4, 4 (left, top, right, bottom), the
// rect 100,100,740,580 becomes 104,124,736,576. A rect smaller than its frame gives an empty size,
// not a negative one.
RECT ClientRectOnDesktop(const WindowRecord& record) {
  RECT r = record.rect;
  if (IsFramed(record.style)) {
    const FrameExtents f = Backend()->Frame();
    r.left += f.left;
    r.top += f.top;
    r.right -= f.right;
    r.bottom -= f.bottom;
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
  }
  return r;
}

NativeWindowDesc DescOf(const WindowRecord& record) {
  NativeWindowDesc desc;
  const RECT c = ClientRectOnDesktop(record);
  desc.x = c.left;
  desc.y = c.top;
  desc.width = c.right - c.left;
  desc.height = c.bottom - c.top;
  desc.bordered = IsFramed(record.style);
  desc.visible = record.visible;
  desc.title = ToUtf8(record.caption);
  desc.fullscreen = false;
  // Full screen is not stored anywhere; it is derived from an unframed window covering one display
  // exactly. On a display at 1920,0 of 1920x1080 that is the rect 1920,0,3840,1080; one pixel off
  // and it is an ordinary window.
  if (!desc.bordered) {
    if (GetState().displays.empty()) RefreshDisplays();
    for (const DisplayDesc& d : GetState().displays) {
      if (d.x == record.rect.left && d.y == record.rect.top && d.width == record.rect.right - record.rect.left &&
          d.height == record.rect.bottom - record.rect.top) {
        desc.fullscreen = true;
      }
    }
  }
  return desc;
}

// The list stays empty when the backend cannot start, so DescOf then finds no display to match and
// asks again next time.
void RefreshDisplays() {
  State& s = GetState();
  s.displays.clear();
  if (EnsureStarted()) s.displays = Backend()->Displays();
}

namespace {

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int sideKey = 0, std::u16string text = {}) {
  QueuedMessage q;
  q.msg.hwnd = window;
  q.msg.message = message;
  q.msg.wParam = wParam;
  q.msg.lParam = lParam;
  // The cast keeps the low 32 bits, so message times wrap to 0 after about 49.7 days of ticks.
  q.msg.time = static_cast<DWORD>(Backend()->TicksMs());
  q.sideKey = sideKey;
  q.text = std::move(text);
  GetState().queue.push_back(std::move(q));
}

// The buttons come from the shared state, not from the event, so ConvertButton must update them
// before it calls this.
WPARAM MouseFlags(const RawEvent& e) {
  WPARAM flags = GetState().buttons;
  if (e.shift) flags |= MK_SHIFT;
  if (e.control) flags |= MK_CONTROL;
  return flags;
}

WPARAM ButtonFlag(int button) {
  switch (button) {
    case 1:
      return MK_LBUTTON;
    case 2:
      return MK_MBUTTON;
    case 3:
      return MK_RBUTTON;
    default:
      return 0;
  }
}

// The window that receives a pointer event, and the point in its client coordinates.
HWND PointerTarget(const RawEvent& e, int* x, int* y) {
  State& s = GetState();
  HWND source = FromNative(e.window);
  // A capture counts only while its window still exists; otherwise the window under the event gets
  // it.
  HWND target = s.capture != nullptr && Find(s.capture) != nullptr ? s.capture : source;
  *x = e.x;
  *y = e.y;
  // With a client area of 640x480 shown at 1280x960, the point 640,480 becomes 320,240. The
  // product is taken in 64 bits so that it cannot overflow before the division.
  if (const WindowRecord* shown = source != nullptr ? Find(source) : nullptr;
      shown != nullptr && shown->shownWidth > 0 && shown->shownHeight > 0) {
    // The picture is stretched over the size the window has; the pointer is mapped the same way.
    const RECT c = ClientRectOnDesktop(*shown);
    *x = static_cast<int>(static_cast<int64_t>(*x) * (c.right - c.left) / shown->shownWidth);
    *y = static_cast<int>(static_cast<int64_t>(*y) * (c.bottom - c.top) / shown->shownHeight);
  }
  // The point is relative to the source window and has to be moved into the capturing one. With
  // client areas at 100,100 and 300,150, the point 10,10 becomes -190,-40; negative values are
  // normal here.
  if (target != nullptr && source != nullptr && target != source) {
    const RECT from = ClientRectOnDesktop(*Find(source));
    const RECT to = ClientRectOnDesktop(*Find(target));
    *x += from.left - to.left;
    *y += from.top - to.top;
  }
  return target;
}

bool IsExtendedKey(int sideKey) {
  switch (sideKey) {
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_NUMLOCK:
    case VK_DIVIDE:
      return true;
    default:
      return false;
  }
}

// The message carries the generic key in wParam, while the side-specific one travels beside it in
// sideKey for OnKeyHandedOut. A key event without a window of ours goes to the foreground window.
void ConvertKey(const RawEvent& e, bool down) {
  State& s = GetState();
  HWND window = FromNative(e.window);
  if (window == nullptr) window = s.foreground;
  // Key codes index the 256-entry key table later, so others stop here.
  if (window == nullptr || e.vk <= 0 || e.vk > 255) return;
  const int generic = GenericVirtualKey(e.vk);
  // Bits 0-15 hold the repeat count, 1 here, and bits 16-23 the scan code: scan 0x1E gives
  // 0x1E0001.
  LPARAM data = 1 | (static_cast<LPARAM>(e.scan & 0xFF) << 16);
  if (IsExtendedKey(e.vk)) data |= KF_EXTENDED_BIT;
  if (e.alt) data |= KF_ALTDOWN_BIT;
  UINT message;
  if (down) {
    if (e.repeat) data |= KF_REPEAT_BIT;
    message = (e.alt || generic == VK_F10) ? WM_SYSKEYDOWN : WM_KEYDOWN;
  } else {
    // A key going up was down before, so the previous-state bit is set on every release.
    data |= KF_REPEAT_BIT | KF_UP_BIT;
    // The release of Alt itself is checked by key, since the event's alt flag may already be off
    // by then.
    message = (e.alt || generic == VK_MENU || generic == VK_F10) ? WM_SYSKEYUP : WM_KEYUP;
  }
  Post(window, message, static_cast<WPARAM>(generic), data, e.vk);
}

void ConvertText(const RawEvent& e) {
  State& s = GetState();
  HWND window = FromNative(e.window);
  if (window == nullptr) window = s.foreground;
  if (window == nullptr) return;
  std::u16string text = ToUtf16(e.text);
  if (text.empty()) return;
  // Text comes right after its key: it belongs to that key-down.
  if (!s.queue.empty()) {
    // Only the newest message can take the text, and only a key-down for the same window that has
    // none yet; a second text event therefore goes the VK_PACKET way below.
    QueuedMessage& last = s.queue.back();
    if (last.msg.hwnd == window && (last.msg.message == WM_KEYDOWN || last.msg.message == WM_SYSKEYDOWN) &&
        last.text.empty()) {
      last.text = std::move(text);
      return;
    }
  }
  // Characters only reach the game through a key-down, so each one without its key
  // comes as a key of its own.
  for (char16_t c : text) {
    // The loop runs over UTF-16 units, so a character outside the basic plane arrives as two key
    // pairs, one for each surrogate.
    Post(window, WM_KEYDOWN, VK_PACKET, 1, 0, std::u16string(1, c));
    Post(window, WM_KEYUP, VK_PACKET, 1 | KF_REPEAT_BIT | KF_UP_BIT);
  }
}

void ConvertMove(const RawEvent& e) {
  State& s = GetState();
  int x = 0, y = 0;
  HWND window = PointerTarget(e, &x, &y);
  if (window == nullptr) return;
  const LPARAM point = MAKELPARAM(x, y);
  // Only the newest motion waits: a motion right behind another replaces it.
  if (!s.queue.empty()) {
    // Only the tail of the queue is looked at: replacing a motion further back would move the
    // pointer ahead of a button or key message queued in between.
    QueuedMessage& last = s.queue.back();
    if (last.msg.hwnd == window && last.msg.message == WM_MOUSEMOVE) {
      last.msg.lParam = point;
      last.msg.wParam = MouseFlags(e);
      last.msg.time = static_cast<DWORD>(Backend()->TicksMs());
      return;
    }
  }
  Post(window, WM_MOUSEMOVE, MouseFlags(e), point);
}

void ConvertButton(const RawEvent& e, bool down) {
  State& s = GetState();
  int x = 0, y = 0;
  HWND window = PointerTarget(e, &x, &y);
  const WPARAM flag = ButtonFlag(e.button);
  if (flag == 0) return;
  // The state is updated even when no window gets the message; otherwise a button released outside
  // our windows would stay down in later mouse flags.
  if (down) {
    s.buttons |= flag;
  } else {
    s.buttons &= ~flag;
  }
  if (window == nullptr) return;
  const WindowRecord* record = Find(window);
  // For each button the Win32 numbers run down, up, double-click, so adding 1 or 2 to the down
  // message gives the other two.
  UINT base = e.button == 1 ? WM_LBUTTONDOWN : e.button == 3 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
  UINT message = base;
  if (!down) {
    message = base + 1;
  } else if (e.clicks >= 2 && e.clicks % 2 == 0 && (record->classStyle & CS_DBLCLKS) != 0) {
    message = base + 2;
  }
  Post(window, message, MouseFlags(e), MAKELPARAM(x, y));
}

void ConvertWheel(const RawEvent& e) {
  int x = 0, y = 0;
  HWND window = PointerTarget(e, &x, &y);
  if (window == nullptr || e.delta == 0) return;
  // As on the original platform the wheel message carries desktop coordinates.
  const RECT client = ClientRectOnDesktop(*Find(window));
  // The flags go in the low word and the signed delta in the high word.
  const WPARAM w = MAKEWPARAM(static_cast<int>(MouseFlags(e)), e.delta);
  Post(window, WM_MOUSEWHEEL, w, MAKELPARAM(x + client.left, y + client.top));
}

void Convert(const RawEvent& e) {
  State& s = GetState();
  using K = RawEvent::Kind;
  HWND window = FromNative(e.window);
  // Null when the event names no window of ours; the window events below then do nothing, while
  // key and text events can still fall back to the foreground window.
  WindowRecord* record = Find(window);
  switch (e.kind) {
    case K::KeyDown:
      ConvertKey(e, true);
      break;
    case K::KeyUp:
      ConvertKey(e, false);
      break;
    case K::Text:
      ConvertText(e);
      break;
    case K::MouseMove:
      ConvertMove(e);
      break;
    case K::ButtonDown:
      ConvertButton(e, true);
      break;
    case K::ButtonUp:
      ConvertButton(e, false);
      break;
    case K::Wheel:
      ConvertWheel(e);
      break;
    case K::FocusGained:
      if (record == nullptr) break;
      // The foreground changes at once, before the program gets to read WM_ACTIVATEAPP from the
      // queue.
      s.foreground = window;
      Post(window, WM_ACTIVATEAPP, TRUE, 0);
      break;
    case K::FocusLost:
      if (record == nullptr) break;
      // Another window may have gained the focus already; its claim must not be wiped by this late
      // loss.
      if (s.foreground == window) s.foreground = nullptr;
      Post(window, WM_ACTIVATEAPP, FALSE, 0);
      break;
    case K::Minimized:
      if (record == nullptr || record->minimized) break;
      record->minimized = true;
      Post(window, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case K::Restored: {
      if (record == nullptr || !record->minimized) break;
      // Sent, not posted, because the answer decides what happens next.
      if (SendMessageW(window, WM_QUERYOPEN, 0, 0) == 0) {
        // The window refuses to open: it stays minimised.
        Backend()->MinimizeNativeWindow(record->native);
        break;
      }
      // The window procedure has just run and may have destroyed the window, so the old pointer
      // cannot be used and the record is looked up again.
      record = Find(window);
      if (record == nullptr) break;
      record->minimized = false;
      const RECT c = ClientRectOnDesktop(*record);
      Post(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
      break;
    }
    case K::Moved: {
      if (record == nullptr || record->minimized) break;
      const RECT c = ClientRectOnDesktop(*record);
      // The event gives the client origin, but the record stores the outer rect, so the rect is
      // shifted by the difference. A client area at 104,124 reported at 110,130 moves it by 6,6
      // and keeps its size.
      const int dx = e.x - c.left;
      const int dy = e.y - c.top;
      record->rect.left += dx;
      record->rect.right += dx;
      record->rect.top += dy;
      record->rect.bottom += dy;
      record->normal = record->rect;
      Post(window, WM_MOVE, 0, MAKELPARAM(e.x, e.y));
      break;
    }
    case K::Resized: {
      if (record == nullptr || record->minimized) break;
      const RECT c = ClientRectOnDesktop(*record);
      // Here the event's x and y carry the new client width and height. Back at the wanted size,
      // the zeros switch off the scaling in PointerTarget.
      if (e.x == c.right - c.left && e.y == c.bottom - c.top) {
        record->shownWidth = 0;
        record->shownHeight = 0;
        break;
      }
      // The window has no sizing border: a size given from outside is put back, once per new
      // size, so that a window system that insists is not fought frame after frame.
      const bool insists = record->shownWidth == e.x && record->shownHeight == e.y;
      // Example: a 640x480 window is reported as 1280x960. The first report is stored and the old
      // size asked for again; a second identical report is left alone, and PointerTarget scales
      // the pointer by the stored size.
      record->shownWidth = e.x;
      record->shownHeight = e.y;
      if (!insists) Backend()->ApplyNativeWindow(record->native, DescOf(*record));
      break;
    }
    case K::Close:
      if (record != nullptr) Post(window, WM_CLOSE, 0, 0);
      break;
    case K::Exposed:
      // Nothing is queued for painting; several exposures before the next paint merge into this
      // one flag.
      if (record != nullptr) record->needsPaint = true;
      break;
    case K::Enter:
    case K::Leave:
    case K::None:
      break;
  }
}

// SingleInstance::Poll gets this as its callback. The handle is taken before ShowWindow, and the
// return after the first match leaves the loop without touching the map or the record again.
void RestoreInstanceWindow(const std::u16string& className, const std::u16string& caption) {
  for (auto& [id, record] : GetState().windows) {
    if (!record.remote && record.className == className && record.caption == caption) {
      const HWND window = HandleOf(record);
      ShowWindow(window, SW_RESTORE);
      SetForegroundWindow(window);
      return;
    }
  }
}

}  // namespace

void PumpEvents() {
  if (EnsureStarted()) {
    RawEvent e;
    while (Backend()->PollEvent(&e)) {
      Convert(e);
      // A fresh event for each poll, so no field of the last one shows through where the backend
      // leaves it unset.
      e = RawEvent();
    }
  }
  // An end signal closes our windows as their close buttons would; with no window yet the
  // request waits for the first one.
  if (EndRequestPending()) {
    bool posted = false;
    for (auto& [id, record] : GetState().windows) {
      if (record.remote || record.destroying) continue;
      Post(HandleOf(record), WM_CLOSE, 0, 0);
      posted = true;
    }
    // The request is used up only when some window was told to close. If all that is left are
    // remote windows or ones being destroyed, it stays pending for a later pump.
    if (posted) TakeEndRequest();
  }
  SingleInstance::Poll(&RestoreInstanceWindow);
}

// The key table follows the messages handed out, not the events as they arrive, so a program
// asking for key state sees it as of the message it is handling. In each entry bit 0x80 means down
// and bit 0x01 is the toggle.
void OnKeyHandedOut(const QueuedMessage& q) {
  State& s = GetState();
  const UINT m = q.msg.message;
  const bool down = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  const bool up = m == WM_KEYUP || m == WM_SYSKEYUP;
  if (!down && !up) return;
  const int generic = static_cast<int>(q.msg.wParam & 0xFF);
  // Messages without a side key, such as VK_PACKET, are booked under their generic code.
  const int side = q.sideKey > 0 && q.sideKey < 256 ? q.sideKey : generic;
  if (down) {
    const bool repeat = (q.msg.lParam & KF_REPEAT_BIT) != 0;
    // Lock keys flip on the first press only; auto-repeat while the key is held would otherwise
    // switch them back and forth.
    if (!repeat && (side == VK_CAPITAL || side == VK_NUMLOCK || side == VK_SCROLL)) {
      s.keys[side] ^= 0x01;
    }
    s.keys[side] |= 0x80;
    s.lastKey = generic;
    s.lastKeyText = q.text;
  } else {
    s.keys[side] &= 0x7F;
  }
  if (side != generic) {
    int left = 0, right = 0;
    if (generic == VK_SHIFT) left = VK_LSHIFT, right = VK_RSHIFT;
    if (generic == VK_CONTROL) left = VK_LCONTROL, right = VK_RCONTROL;
    if (generic == VK_MENU) left = VK_LMENU, right = VK_RMENU;
    // The generic key stays down as long as either side is. With both Shift keys held, releasing
    // the right one leaves 0x80 in VK_LSHIFT, and so in VK_SHIFT too.
    const bool any = left != 0 && ((s.keys[left] | s.keys[right]) & 0x80) != 0;
    s.keys[generic] = static_cast<BYTE>((s.keys[generic] & 0x01) | (any ? 0x80 : 0));
  }
}

}  // namespace detail

// Starts nothing and opens nothing. A backend other than our own SDL one needs no environment, so
// it counts as configured; otherwise one of the variables must be set and not empty.
bool DisplayConfigured() {
  if (detail::GetState().backend != nullptr && detail::GetState().backend != detail::GetState().sdl.get()) return true;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

// The reason is written only on failure, and a null pointer is accepted. As the start is tried
// once, repeated calls give the same result until the state is reset.
bool OpenDisplay(std::string* reason) {
  if (detail::EnsureStarted()) return true;
  if (reason != nullptr) {
    *reason = detail::Backend()->InitError();
    if (reason->empty()) *reason = "the display cannot be opened";
  }
  return false;
}

bool WindowSystemLost() { return detail::gLost.load(); }

void SetWindowSystemLostHandler(WindowSystemLostHandler handler) { detail::gLostHandler = handler; }

void ReportWindowSystemLost(const std::string& display) {
  static std::atomic<bool> reported{false};
  // Met again from inside the exit below: that exit is already under way and must not be
  // entered twice.
  if (reported.exchange(true)) _exit(1);
  // The backend in use is what the lost one stands in for (its clock goes on).
  detail::Backend();
  detail::gLost.store(true);
  // Nothing will pump messages again: a signal from here on ends the run at once.
  EndAtOnceOnSignal();
  if (detail::gLostHandler != nullptr) detail::gLostHandler(display);
  std::exit(1);
}

// Asks only a backend that has started successfully, and not when the process is already ending.
// If the connection is gone, this call does not return.
void CheckWindowSystem() {
  const detail::State& s = detail::GetState();
  if (detail::gLost.load() || EndingAtOnce() || !s.initTried || !s.initOk) return;
  std::string display;
  if (detail::Backend()->ConnectionLost(&display)) ReportWindowSystemLost(display);
}

// The reset comes first, while the old backend is still current, so that its native windows are
// destroyed through it. The pointer is only borrowed, so the backend must outlive its use here;
// null brings SDL back at the next Backend() call.
void SetWindowBackend(WindowBackend* backend) {
  detail::ResetState();
  detail::GetState().backend = backend;
}

WindowBackend* CurrentWindowBackend() { return detail::Backend(); }

}  // namespace win32
