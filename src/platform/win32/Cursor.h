#pragma once

#include "platform/win32/WindowTypes.h"

namespace win32 {

constexpr int IDC_ARROW = 32512;

HCURSOR LoadCursorW(HINSTANCE instance, int cursorId);
HCURSOR SetCursor(HCURSOR cursor);
// Show counter: the cursor is shown while it is 0 or more.
int ShowCursor(BOOL show);
// Desktop position of the pointer, read live (not from the queue).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// Mouse messages go to the capturing window even when the pointer is outside it.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

}  // namespace win32
