#pragma once

#include "platform/win32/WindowTypes.h"

namespace win32 {

// A window timer: WM_TIMER with the id is handed out when it is due and nothing else waits
// for that window; one pending tick per timer, however late. Setting an existing id restarts
// it. Returns the id (0 on failure).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

// Milliseconds of the windowing clock (the backend's: manual under the test double).
DWORD GetTickCount();

}  // namespace win32
