/*
 * Sets the pointer's shape, visibility, position and capture, keeping the show counter and the
 * capturing window in the shared window state. The calls that reach the backend start it first
 * through EnsureStarted or, for capture, rely on a known window or on initOk. The backend learns
 * only whether the mouse is captured; which window holds it stays in the shared state.
 */
#include "platform/win32/Cursor.h"

#include "platform/win32/WindowSystem.h"

namespace win32 {

using detail::Backend;
using detail::GetState;

HCURSOR LoadCursorW(HINSTANCE, int cursorId) {
  // Only the standard arrow exists.
  return cursorId == IDC_ARROW ? reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(IDC_ARROW)) : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  static HCURSOR current = nullptr;
  const HCURSOR old = current;
  current = cursor;
  if (cursor != nullptr && detail::EnsureStarted()) Backend()->SetArrowCursor();
  return old;
}

int ShowCursor(BOOL show) {
  auto& s = GetState();
  const bool wasShown = s.cursorCount >= 0;
  s.cursorCount += show ? 1 : -1;
  const bool shown = s.cursorCount >= 0;
  // From 0, two hides give -1 and -2; the backend is told only at the first.
  if (shown != wasShown && detail::EnsureStarted()) Backend()->ShowCursor(shown);
  return s.cursorCount;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr || !detail::EnsureStarted()) return FALSE;
  int x = 0, y = 0;
  Backend()->CursorPosition(&x, &y);
  point->x = x;
  point->y = y;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  if (!detail::EnsureStarted()) return FALSE;
  Backend()->SetCursorPosition(x, y);
  return TRUE;
}

HWND SetCapture(HWND window) {
  auto& s = GetState();
  const HWND old = s.capture;
  // An unknown window leaves the present capture untouched.
  if (detail::Find(window) == nullptr) return old;
  s.capture = window;
  Backend()->CaptureMouse(true);
  return old;
}

BOOL ReleaseCapture() {
  auto& s = GetState();
  const bool had = s.capture != nullptr;
  s.capture = nullptr;
  if (had && s.initOk) Backend()->CaptureMouse(false);
  return TRUE;
}

HWND GetCapture() { return GetState().capture; }

}  // namespace win32
