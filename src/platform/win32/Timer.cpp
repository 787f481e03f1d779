/*
 * Keeps timers in the shared state, one per window and id; PeekMessageW turns a due one into
 * WM_TIMER and DispatchMessageW calls its procedure, so nothing fires unless messages are fetched.
 */
#include "platform/win32/Timer.h"

#include "platform/win32/WindowSystem.h"

namespace win32 {

using detail::GetState;

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  if (window == nullptr || detail::Find(window) == nullptr || id == 0) return 0;
  auto& timers = GetState().timers;
  // An interval of 0 counts as 1 ms, so a timer is not yet due at the tick it is set.
  const uint64_t due = detail::Backend()->TicksMs() + (elapseMs > 0 ? elapseMs : 1);
  for (auto& t : timers) {
    if (t.window == window && t.id == id) {
      t.interval = elapseMs > 0 ? elapseMs : 1;
      t.due = due;
      t.proc = proc;
      return id;
    }
  }
  timers.push_back(detail::TimerRecord{window, id, elapseMs > 0 ? elapseMs : 1, due, proc});
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  auto& timers = GetState().timers;
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->window == window && it->id == id) {
      timers.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

DWORD GetTickCount() { return static_cast<DWORD>(detail::Backend()->TicksMs()); }

}  // namespace win32
