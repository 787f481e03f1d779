/*
 * Moves messages from one shared queue to the window procedures. PostMessageW appends to the
 * queue, while PeekMessageW pumps device events, searches the queue in order and, failing that,
 * builds a paint or timer message on the spot. DispatchMessageW then calls a timer's own procedure
 * or goes through SendMessageW, which bypasses the queue. TranslateMessage belongs between peek
 * and dispatch, because it reads the key text held in the shared state.
 */
#include "platform/win32/Message.h"

#include "platform/win32/WindowSystem.h"

namespace win32 {

using detail::Find;
using detail::GetState;

namespace {

bool InRange(UINT message, UINT min, UINT max) { return (min == 0 && max == 0) || (message >= min && message <= max); }

bool ForWindow(HWND messageWindow, HWND filter) {
  // A message posted to the thread has a null hwnd, so it passes only when the filter is null too.
  if (filter == nullptr) return true;
  return messageWindow == filter;
}

}  // namespace

BOOL PeekMessageW(MSG* msg, HWND window, UINT min, UINT max, UINT remove) {
  if (msg == nullptr) return FALSE;
  detail::PumpEvents();
  auto& s = GetState();
  const bool take = (remove & PM_REMOVE) != 0;
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!ForWindow(it->msg.hwnd, window) || !InRange(it->msg.message, min, max)) continue;
    *msg = it->msg;
    // The entry leaves the queue before OnKeyHandedOut runs. A mere look skips that call, so the
    // key is not counted twice.
    if (take) {
      const detail::QueuedMessage q = std::move(*it);
      s.queue.erase(it);
      detail::OnKeyHandedOut(q);
    }
    return TRUE;
  }
  // Paint and timer messages are made only when nothing else waits.
  for (auto& [id, record] : s.windows) {
    const HWND h = detail::HandleOf(record);
    // Nothing here clears needsPaint, even with PM_REMOVE: the same paint message comes back until
    // BeginPaint clears the flag.
    if (record.remote || !record.visible || !record.needsPaint || !ForWindow(h, window)) continue;
    if (!InRange(WM_PAINT, min, max)) break;
    *msg = MSG{h, WM_PAINT, 0, 0, static_cast<DWORD>(detail::Backend()->TicksMs()), POINT{}};
    return TRUE;
  }
  if (!s.timers.empty() && InRange(WM_TIMER, min, max)) {
    const uint64_t now = detail::Backend()->TicksMs();
    for (auto& t : s.timers) {
      if (!ForWindow(t.window, window) || t.due > now) continue;
      *msg = MSG{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), POINT{}};
      // The next tick counts from now, not from the missed time: due at 1000 with interval 100 but
      // taken at 1350, it is next due at 1450.
      if (take) t.due = now + t.interval;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  auto& s = GetState();
  if (s.lastKeyText.empty()) return FALSE;
  // The characters come next, before any other waiting message.
  const UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // Pushing to the front reverses the order, so the text is walked backwards: for "ab", b goes in
  // first and a ends up ahead of it.
  for (size_t i = s.lastKeyText.size(); i-- > 0;) {
    detail::QueuedMessage q;
    q.msg = MSG{msg->hwnd, charMessage, s.lastKeyText[i], msg->lParam, msg->time, msg->pt};
    s.queue.push_front(std::move(q));
  }
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only the procedure of a timer that exists is called, never a value someone posted.
    for (const auto& t : GetState().timers) {
      if (t.window == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam) {
        // Return straight after the call: the procedure may set or kill timers, which would
        // invalidate this loop's iterators.
        t.proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
      }
    }
    return 0;
  }
  return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window != nullptr && Find(window) == nullptr) return FALSE;
  detail::QueuedMessage q;
  q.msg = MSG{window, message, wParam, lParam, static_cast<DWORD>(detail::Backend()->TicksMs()), POINT{}};
  GetState().queue.push_back(std::move(q));
  return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const detail::WindowRecord* record = Find(window);
  if (record == nullptr || record->remote || record->proc == nullptr) return 0;
  return record->proc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) { PostMessageW(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

int QueuedMessageCount() {
  detail::PumpEvents();
  return static_cast<int>(GetState().queue.size());
}

}  // namespace win32
