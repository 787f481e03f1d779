/*
 * Plays a window system in memory: calls from the program and scripted actions change one shared
 * table of windows, their stacking order, the focus and the cursor. What the program should hear
 * is queued as raw events, which PollEvent hands out oldest first. Mouse input is aimed by
 * searching the stacking order, unless a held button pins it to one window; keys and text go to
 * the focus. Id 0 stands for no window, so keys without a focus are queued for window 0, while
 * buttons and wheel that hit nothing queue nothing.
 */
#include "platform/headless/WindowTestDouble.h"

#include <algorithm>

namespace win32 {

using K = RawEvent::Kind;

WindowTestDouble::WindowTestDouble(int width, int height) {
  mDisplays.push_back(MakeDisplay(0, 0, width, height, true));
  SetWindowBackend(this);
}

WindowTestDouble::~WindowTestDouble() {
  // A double created later may have taken over as backend; it stays installed.
  if (CurrentWindowBackend() == this) SetWindowBackend(nullptr);
}

DisplayDesc WindowTestDouble::MakeDisplay(int x, int y, int width, int height, bool primary, int taskBar) {
  DisplayDesc d;
  d.x = x, d.y = y, d.width = width, d.height = height;
  // The task bar takes the bottom: 1080 high with a bar of 40 leaves 1040. A bar taller than the
  // display leaves 0, not a negative height.
  d.workX = x, d.workY = y, d.workWidth = width, d.workHeight = std::max(0, height - taskBar);
  d.primary = primary;
  d.modes.push_back(DisplayModeDesc{width, height, 32, 60});
  d.modes.push_back(DisplayModeDesc{1024, 768, 32, 60});
  return d;
}

uint32_t WindowTestDouble::CreateNativeWindow(const NativeWindowDesc& desc) {
  if (mFailCreate) return 0;
  const uint32_t id = mNextId++;
  mWindows[id].desc = desc;
  // The end of the list is the top, so a new window covers the older ones.
  mZOrder.push_back(id);
  mLastId = id;
  // A new window never takes the focus from another one.
  if (desc.visible && mFocus == 0) FocusWindow(id);
  return id;
}

void WindowTestDouble::DestroyNativeWindow(uint32_t window) {
  mWindows.erase(window);
  mZOrder.erase(std::remove(mZOrder.begin(), mZOrder.end(), window), mZOrder.end());
  // The focus goes without a FocusLost event and passes to no other window.
  if (mFocus == window) mFocus = 0;
  if (mPointerWindow == window) mPointerWindow = 0;
  if (mPressWindow == window) mPressWindow = 0;
  // Events of a window that is gone are never delivered.
  mEvents.erase(
      std::remove_if(mEvents.begin(), mEvents.end(), [window](const RawEvent& e) { return e.window == window; }),
      mEvents.end());
}

void WindowTestDouble::ApplyNativeWindow(uint32_t window, const NativeWindowDesc& desc) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return;
  const bool wasVisible = it->second.desc.visible;
  // The old size is read before the description is replaced; both the size lock and the change
  // test below need it.
  const int width = it->second.desc.width, height = it->second.desc.height;
  it->second.desc = desc;
  // With the lock on, an 800x600 window asked to be 1024x768 stays 800x600 and queues no Resized;
  // the rest of the description still applies.
  if (mKeepOutsideSize) {
    it->second.desc.width = width;
    it->second.desc.height = height;
  }
  if (desc.visible && !wasVisible && mFocus == 0) FocusWindow(window);
  // The window system tells of every size change, as SDL does.
  const NativeWindowDesc& now = it->second.desc;
  if (now.width != width || now.height != height) Push(Resized(window, now.width, now.height));
}

void WindowTestDouble::MinimizeNativeWindow(uint32_t window) {
  auto it = mWindows.find(window);
  if (it == mWindows.end() || it->second.minimized) return;
  Minimize(window);
}

void WindowTestDouble::RestoreNativeWindow(uint32_t window) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return;
  // Counts requests, including those for a window that is not minimized and so queues nothing.
  ++it->second.restores;
  if (it->second.minimized) Restore(window);
}

void WindowTestDouble::RaiseNativeWindow(uint32_t window) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return;
  ++it->second.raises;
  mZOrder.erase(std::remove(mZOrder.begin(), mZOrder.end(), window), mZOrder.end());
  mZOrder.push_back(window);
  if (mFocus != window) FocusWindow(window);
}

bool WindowTestDouble::PollEvent(RawEvent* event) {
  if (mEvents.empty()) return false;
  *event = mEvents.front();
  mEvents.pop_front();
  return true;
}

void WindowTestDouble::CursorPosition(int* x, int* y) {
  *x = mCursorX;
  *y = mCursorY;
}

void WindowTestDouble::SetCursorPosition(int x, int y) { MoveCursor(x, y); }

// Searches the present layout instead of using mPointerWindow, so a window opened under a resting
// cursor is found before any move.
uint32_t WindowTestDouble::PointerWindow() { return mOverOther ? 0 : WindowAt(mCursorX, mCursorY); }

int WindowTestDouble::ShowMessageBox(uint32_t owner, MessageBoxKind kind, const std::string& title,
                                     const std::string& text, const std::vector<std::string>& buttons) {
  mBoxes.push_back(ShownBox{owner, kind, title, text});
  // An answer past the last button gives -1: with two buttons, 0 and 1 are returned as they are, 2
  // is not.
  return mBoxAnswer < static_cast<int>(buttons.size()) ? mBoxAnswer : -1;
}

const WindowTestDouble::NativeWindow* WindowTestDouble::Window(uint32_t id) const {
  auto it = mWindows.find(id);
  return it == mWindows.end() ? nullptr : &it->second;
}

uint32_t WindowTestDouble::WindowAt(int x, int y) const {
  for (auto it = mZOrder.rbegin(); it != mZOrder.rend(); ++it) {
    // at() throws for an unknown id, so the stacking order and the table must hold the same
    // windows.
    const NativeWindow& w = mWindows.at(*it);
    if (!w.desc.visible || w.minimized) continue;
    // The frame belongs to the window too.
    const bool framed = w.desc.bordered;
    const int left = w.desc.x - (framed ? mFrame.left : 0);
    const int top = w.desc.y - (framed ? mFrame.top : 0);
    const int right = w.desc.x + w.desc.width + (framed ? mFrame.right : 0);
    const int bottom = w.desc.y + w.desc.height + (framed ? mFrame.bottom : 0);
    // Right and bottom are exclusive. With the default frame, a bordered 200x50 client area at
    // (100, 100) is hit for x 97 to 302 and y 78 to 152.
    if (x >= left && x < right && y >= top && y < bottom) return *it;
  }
  return 0;
}

RawEvent WindowTestDouble::Pointer(RawEvent::Kind kind, uint32_t window) const {
  RawEvent e;
  e.kind = kind;
  e.window = window;
  auto it = mWindows.find(window);
  if (it != mWindows.end()) {
    // Relative to the client area, so negative over the left or top frame: cursor (98, 80) on a
    // window at (100, 100) gives (-2, -20).
    e.x = mCursorX - it->second.desc.x;
    e.y = mCursorY - it->second.desc.y;
  }
  e.alt = Alt();
  e.shift = mDown.count(0xA0) != 0 || mDown.count(0xA1) != 0;
  e.control = mDown.count(0xA2) != 0 || mDown.count(0xA3) != 0;
  return e;
}

RawEvent WindowTestDouble::Key(RawEvent::Kind kind, int vk) const {
  RawEvent e;
  e.kind = kind;
  e.window = mFocus;
  e.vk = vk;
  e.scan = vk & 0xFF;
  e.alt = Alt();
  return e;
}

void WindowTestDouble::KeyDown(int vk, const std::string& text) {
  // Recorded before the event is built, so that pressing an alt key already reports alt.
  mDown[vk] = true;
  Push(Key(K::KeyDown, vk));
  if (!text.empty()) Text(text);
}

void WindowTestDouble::KeyRepeat(int vk, const std::string& text) {
  RawEvent e = Key(K::KeyDown, vk);
  e.repeat = true;
  Push(e);
  if (!text.empty()) Text(text);
}

void WindowTestDouble::KeyUp(int vk) {
  RawEvent e = Key(K::KeyUp, vk);
  mDown.erase(vk);
  // The key is no longer down here, but the release of an alt key must still report alt.
  e.alt = Alt() || vk == 0xA4 || vk == 0xA5 || vk == 0x12;
  Push(e);
}

void WindowTestDouble::Text(const std::string& text) {
  RawEvent e;
  e.kind = K::Text;
  e.window = mFocus;
  e.text = text;
  Push(e);
}

void WindowTestDouble::MoveCursor(int x, int y) {
  mCursorX = x;
  mCursorY = y;
  mOverOther = false;
  const uint32_t over = WindowAt(x, y);
  if (over != mPointerWindow) {
    // Leave comes before Enter, and both follow the cursor even during a drag. Dragging from
    // window 1 onto window 2 queues Leave for 1, Enter for 2, then MouseMove for 1.
    if (mPointerWindow != 0) Push(Pointer(K::Leave, mPointerWindow));
    if (over != 0) Push(Pointer(K::Enter, over));
    mPointerWindow = over;
  }
  const uint32_t target = mPressWindow != 0 ? mPressWindow : over;
  if (target != 0) Push(Pointer(K::MouseMove, target));
}

void WindowTestDouble::MoveCursorOverOther(int x, int y) {
  MoveCursor(x, y);
  // Set after the move, because MoveCursor clears it.
  mOverOther = true;
  if (mPointerWindow != 0 && mPressWindow == 0) {
    Push(Pointer(K::Leave, mPointerWindow));
    // Forgotten so that moving back onto the same window queues Enter again.
    mPointerWindow = 0;
  }
}

void WindowTestDouble::ButtonDown(int button, int clicks) {
  // A second button pressed during a drag goes to the window that holds the first, wherever the
  // cursor is.
  const uint32_t target = mPressWindow != 0 ? mPressWindow : (mOverOther ? 0 : WindowAt(mCursorX, mCursorY));
  if (target == 0) return;
  mPressWindow = target;
  ++mButtonsDown;
  RawEvent e = Pointer(K::ButtonDown, target);
  e.button = button;
  e.clicks = clicks;
  Push(e);
}

void WindowTestDouble::ButtonUp(int button) {
  if (mPressWindow == 0) return;
  RawEvent e = Pointer(K::ButtonUp, mPressWindow);
  e.button = button;
  Push(e);
  // Buttons are counted, not told apart: after two presses the first release keeps the window
  // pinned and the second frees it.
  if (--mButtonsDown <= 0) {
    mButtonsDown = 0;
    mPressWindow = 0;
  }
}

void WindowTestDouble::Wheel(int notches) {
  // Unlike buttons, the wheel ignores the pressing window and goes to what lies under the cursor.
  const uint32_t target = mOverOther ? 0 : WindowAt(mCursorX, mCursorY);
  if (target == 0) return;
  RawEvent e = Pointer(K::Wheel, target);
  e.delta = notches * 120;
  Push(e);
}

void WindowTestDouble::FocusWindow(uint32_t window) {
  if (mFocus == window) return;
  // The old window hears of its loss before the new one hears of its gain.
  if (mFocus != 0) LoseFocus();
  mFocus = window;
  RawEvent e;
  e.kind = K::FocusGained;
  e.window = window;
  Push(e);
}

void WindowTestDouble::LoseFocus() {
  if (mFocus == 0) return;
  RawEvent e;
  e.kind = K::FocusLost;
  e.window = mFocus;
  // Cleared only after the event has taken the id.
  mFocus = 0;
  Push(e);
}

void WindowTestDouble::Minimize(uint32_t window) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return;
  it->second.minimized = true;
  RawEvent e;
  e.kind = K::Minimized;
  e.window = window;
  Push(e);
  // FocusLost follows Minimized, and no other window gets the focus.
  if (mFocus == window) LoseFocus();
}

void WindowTestDouble::Restore(uint32_t window) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return;
  it->second.minimized = false;
  RawEvent e;
  e.kind = K::Restored;
  e.window = window;
  Push(e);
  FocusWindow(window);
}

// Only queues the request; the window lives on until DestroyNativeWindow.
void WindowTestDouble::Close(uint32_t window) {
  RawEvent e;
  e.kind = K::Close;
  e.window = window;
  Push(e);
}

RawEvent WindowTestDouble::Resized(uint32_t window, int width, int height) {
  RawEvent e;
  e.kind = K::Resized;
  e.window = window;
  // Width and height travel in x and y.
  e.x = width;
  e.y = height;
  return e;
}

void WindowTestDouble::ResizeWindow(uint32_t window, int clientWidth, int clientHeight) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return;
  // The size lock does not apply here, and Resized is queued even for an unchanged size.
  it->second.desc.width = clientWidth;
  it->second.desc.height = clientHeight;
  Push(Resized(window, clientWidth, clientHeight));
}

void WindowTestDouble::MoveWindowTo(uint32_t window, int clientX, int clientY) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return;
  // A resting cursor gets no Enter or Leave from this; the next MoveCursor notices the change.
  it->second.desc.x = clientX;
  it->second.desc.y = clientY;
  RawEvent e;
  e.kind = K::Moved;
  e.window = window;
  e.x = clientX;
  e.y = clientY;
  Push(e);
}

}  // namespace win32
