/*
 * Keeps a record for each window in the shared state and turns calls on handles into changes of
 * that record, which are then passed to the native backend. A class must be registered first;
 * creating a window copies what it needs from the class, opens the native window and sends the
 * creation messages. Sending runs the window procedure at once, and it may destroy the window, so
 * a record pointer must be looked up again after a send. A remote record stands for a window of
 * another running instance: it has no native window or procedure, and the geometry calls refuse
 * it.
 */
#include "platform/win32/Window.h"

#include "platform/win32/Cursor.h"
#include "platform/win32/Message.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/WindowSystem.h"

namespace win32 {

using detail::Backend;
using detail::EnsureStarted;
using detail::Find;
using detail::GetState;
using detail::HandleOf;
using detail::WindowRecord;

namespace {

// Null becomes an empty name, which RegisterClassExW refuses, so a lookup with a null class name
// finds no class.
std::u16string Text(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// Sends the record's whole description, so callers change the record first and call this
// afterwards.
void ApplyNative(WindowRecord& record) {
  // A geometry of our own replaces whatever size the window system gave the window before.
  record.shownWidth = 0;
  record.shownHeight = 0;
  if (record.native != 0) Backend()->ApplyNativeWindow(record.native, detail::DescOf(record));
}

}  // namespace

HINSTANCE GetModuleHandleW(const char16_t*) {
  // The address of this static byte gives a handle that is non-null and the same on every call.
  static char module;
  return reinterpret_cast<HINSTANCE>(&module);
}

HICON LoadIconW(HINSTANCE, int resourceId) {
  // Icons come from the desktop entry here; the handle only has to be non-null.
  return resourceId > 0 ? reinterpret_cast<HICON>(static_cast<uintptr_t>(resourceId)) : nullptr;
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr) return 0;
  auto& classes = GetState().classes;
  const std::u16string name = wc->lpszClassName;
  // A name already registered is refused, not replaced; it must be unregistered first.
  if (name.empty() || classes.count(name) != 0) return 0;
  detail::WindowClassRecord record;
  record.name = name;
  record.style = wc->style;
  record.proc = wc->lpfnWndProc;
  record.cursor = wc->hCursor;
  classes[name] = record;
  // The count is taken after the insertion, so the first class gets 0xC001; the mask keeps the
  // result within 0xC000 to 0xFFFF.
  return static_cast<ATOM>(0xC000 + (classes.size() & 0x3FFF));
}

// Existing windows keep working, as they hold their own copies of the class's procedure and style.
BOOL UnregisterClassW(const char16_t* className, HINSTANCE) {
  return GetState().classes.erase(Text(className)) != 0 ? TRUE : FALSE;
}

HWND CreateWindowExW(DWORD exStyle, const char16_t* className, const char16_t* caption, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, void*) {
  auto& s = GetState();
  auto cls = s.classes.find(Text(className));
  if (cls == s.classes.end() || !EnsureStarted()) return nullptr;
  WindowRecord record;
  record.id = s.nextId++;
  record.className = cls->second.name;
  record.caption = Text(caption);
  // Visibility lives in record.visible, not in the style bits. The window starts hidden, and
  // ShowWindow shows it once the creation messages have succeeded.
  record.style = style & ~WS_VISIBLE;
  record.exStyle = exStyle;
  record.proc = cls->second.proc;
  record.classStyle = cls->second.style;
  // A negative size is taken as 0, so right and bottom never lie before left and top.
  record.rect = RECT{x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
  record.normal = record.rect;
  record.native = Backend()->CreateNativeWindow(detail::DescOf(record));
  if (record.native == 0) return nullptr;
  const HWND window = HandleOf(record);
  // The record must be in the table before the first message: SendMessageW finds the procedure
  // through it, and the procedure may use the handle.
  s.windows[record.id] = record;
  if (cls->second.cursor != nullptr) Backend()->SetArrowCursor();
  if (SendMessageW(window, WM_NCCREATE, 0, 0) == 0) {
    // The procedure refused the window: it goes without WM_DESTROY, as it never existed.
    if (WindowRecord* refused = Find(window)) {
      Backend()->DestroyNativeWindow(refused->native);
      s.windows.erase(refused->id);
    }
    return nullptr;
  }
  // Only -1 refuses the window here. As WM_NCCREATE has already succeeded, it goes through
  // DestroyWindow and does get WM_DESTROY.
  if (SendMessageW(window, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  if ((style & WS_VISIBLE) != 0) ShowWindow(window, SW_SHOW);
  // The procedure may have destroyed the window during WM_CREATE or while it was being shown, so
  // the handle is checked once more.
  return Find(window) != nullptr ? window : nullptr;
}

BOOL DestroyWindow(HWND window) {
  WindowRecord* record = Find(window);
  if (record == nullptr || record->destroying) return FALSE;
  // Set before any message goes out, so a DestroyWindow call from within WM_DESTROY returns FALSE
  // instead of starting over.
  record->destroying = true;
  if (!record->remote) {
    SendMessageW(window, WM_DESTROY, 0, 0);
    SendMessageW(window, WM_NCDESTROY, 0, 0);
  }
  auto& s = GetState();
  // The procedure has run since the first lookup, so the old pointer may no longer be valid.
  record = Find(window);
  if (record == nullptr) return TRUE;
  if (record->native != 0) Backend()->DestroyNativeWindow(record->native);
  // Waiting messages and timers of the window are dropped, so PeekMessageW cannot hand out one for
  // a handle that is gone.
  for (auto it = s.queue.begin(); it != s.queue.end();) {
    it = it->msg.hwnd == window ? s.queue.erase(it) : it + 1;
  }
  for (auto it = s.timers.begin(); it != s.timers.end();) {
    it = it->window == window ? s.timers.erase(it) : it + 1;
  }
  if (s.capture == window) ReleaseCapture();
  if (s.foreground == window) s.foreground = nullptr;
  // The erase comes last because it ends the life of the record used above.
  s.windows.erase(record->id);
  return TRUE;
}

BOOL IsWindow(HWND window) { return Find(window) != nullptr ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND window) {
  const WindowRecord* record = Find(window);
  return record != nullptr && record->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
  const WindowRecord* record = Find(window);
  return record != nullptr && record->minimized ? TRUE : FALSE;
}

// Looks among this process's own windows first. With a caption given and no match, it also claims
// the name as a side effect: null then means that this process is the first instance, or already
// holds the name, and may go on to create its window.
HWND FindWindowW(const char16_t* className, const char16_t* caption) {
  auto& s = GetState();
  const std::u16string cls = Text(className);
  for (auto& [id, record] : s.windows) {
    if (record.remote || record.destroying || record.className != cls) continue;
    if (caption == nullptr || record.caption == caption) return HandleOf(record);
  }
  if (caption == nullptr) return nullptr;
  const std::u16string cap = caption;
  if (SingleInstance::Holds(cls, cap)) return nullptr;
  if (SingleInstance::ClaimName(cls, cap) == SingleInstance::Claim::First) return nullptr;
  // The name is held elsewhere. A remote record made by an earlier call is reused, so repeated
  // searches return the same handle.
  for (auto& [id, record] : s.windows) {
    if (record.remote && record.className == cls && record.caption == cap) return HandleOf(record);
  }
  WindowRecord remote;
  remote.id = s.nextId++;
  // With no native window or procedure, this record serves mainly to let ShowWindow send a restore
  // request to the other instance.
  remote.remote = true;
  remote.className = cls;
  remote.caption = cap;
  remote.visible = true;
  s.windows[remote.id] = remote;
  return HandleOf(remote);
}

// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL ShowWindow(HWND window, int command) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return FALSE;
  const BOOL wasVisible = record->visible ? TRUE : FALSE;
  if (record->remote) {
    // The other instance can only be asked to restore its window, so requests to hide or minimize
    // it are ignored.
    if (command != SW_HIDE && command != SW_MINIMIZE && command != SW_SHOWMINIMIZED) {
      SingleInstance::RequestRestore(record->className, record->caption);
    }
    return wasVisible;
  }
  switch (command) {
    case SW_HIDE:
      record->visible = false;
      ApplyNative(*record);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      record->visible = true;
      ApplyNative(*record);
      Backend()->MinimizeNativeWindow(record->native);
      break;
    case SW_RESTORE:
      record->visible = true;
      ApplyNative(*record);
      Backend()->RestoreNativeWindow(record->native);
      break;
    default:
      // A window that is already visible gets neither WM_SHOWWINDOW nor a new paint request.
      if (!record->visible) {
        record->visible = true;
        ApplyNative(*record);
        SendMessageW(window, WM_SHOWWINDOW, TRUE, 0);
        // The procedure may have destroyed the window while handling WM_SHOWWINDOW.
        record = Find(window);
        if (record != nullptr) record->needsPaint = true;
      }
      break;
  }
  return wasVisible;
}

BOOL UpdateWindow(HWND window) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return FALSE;
  // Sends the paint message directly, ahead of everything queued. The flag is left for BeginPaint
  // to clear.
  if (record->needsPaint && record->visible && !record->remote) SendMessageW(window, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL SetForegroundWindow(HWND window) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return FALSE;
  // A remote window is left alone, yet the call still returns TRUE.
  if (!record->remote) Backend()->RaiseNativeWindow(record->native);
  return TRUE;
}

HWND GetForegroundWindow() { return GetState().foreground; }

BOOL SetWindowTextW(HWND window, const char16_t* text) {
  WindowRecord* record = Find(window);
  if (record == nullptr || record->remote) return FALSE;
  record->caption = Text(text);
  ApplyNative(*record);
  return TRUE;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  const WindowRecord* record = Find(window);
  if (record == nullptr) return 0;
  switch (index) {
    case GWLP_USERDATA:
      return record->userData;
    case GWL_STYLE:
      // The visible and minimized bits are added from the live state, since the stored style does
      // not carry them.
      return static_cast<LONG_PTR>(record->style | (record->visible ? WS_VISIBLE : 0) |
                                   (record->minimized ? WS_MINIMIZE : 0));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(record->exStyle);
    default:
      return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return 0;
  // Read before the change and through the getter, so the old style returned includes the live
  // state bits.
  const LONG_PTR old = GetWindowLongPtrW(window, index);
  switch (index) {
    case GWLP_USERDATA:
      record->userData = value;
      break;
    // The visible and minimized bits are masked out: changing the style cannot show, hide or
    // minimize a window.
    case GWL_STYLE:
      // The frame changes when SetWindowPos is told so (SWP_FRAMECHANGED).
      record->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE);
      break;
    case GWL_EXSTYLE:
      record->exStyle = static_cast<DWORD>(value);
      break;
    default:
      return 0;
  }
  return old;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
  WindowRecord* record = Find(window);
  if (record == nullptr || record->remote) return FALSE;
  RECT r = record->rect;
  // Moving keeps the size: (10, 10, 110, 60) moved to 50, 20 becomes (50, 20, 150, 70). It comes
  // before sizing, which measures from the new left and top.
  if ((flags & SWP_NOMOVE) == 0) {
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    r.left = x;
    r.top = y;
    r.right = x + w;
    r.bottom = y + h;
  }
  if ((flags & SWP_NOSIZE) == 0) {
    r.right = r.left + (width > 0 ? width : 0);
    r.bottom = r.top + (height > 0 ? height : 0);
  }
  record->rect = r;
  // While minimized, the normal rectangle keeps its earlier value, which GetWindowPlacement
  // reports.
  if (!record->minimized) record->normal = r;
  if ((flags & SWP_SHOWWINDOW) != 0) record->visible = true;
  // Tested after the show flag, so hiding wins when both are given.
  if ((flags & SWP_HIDEWINDOW) != 0) record->visible = false;
  ApplyNative(*record);
  if ((flags & SWP_NOACTIVATE) == 0 && (flags & SWP_SHOWWINDOW) != 0) {
    Backend()->RaiseNativeWindow(record->native);
  }
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  const WindowRecord* record = Find(window);
  if (record == nullptr || placement == nullptr || record->remote) return FALSE;
  placement->flags = 0;
  // Minimized is tested first, because a minimized window can still be marked visible.
  placement->showCmd = record->minimized ? SW_SHOWMINIMIZED : record->visible ? SW_SHOWNORMAL : SW_HIDE;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  placement->rcNormalPosition = record->normal;
  return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  const WindowRecord* record = Find(window);
  if (record == nullptr || rect == nullptr || record->remote) return FALSE;
  *rect = record->rect;
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  const WindowRecord* record = Find(window);
  if (record == nullptr || rect == nullptr || record->remote) return FALSE;
  // Only the size is taken from the desktop rectangle; client coordinates start at 0, 0.
  const RECT c = detail::ClientRectOnDesktop(*record);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  const WindowRecord* record = Find(window);
  if (record == nullptr || point == nullptr || record->remote) return FALSE;
  // With the client area starting at 104, 130, client point 10, 5 becomes 114, 135. ScreenToClient
  // subtracts the same origin.
  const RECT c = detail::ClientRectOnDesktop(*record);
  point->x += c.left;
  point->y += c.top;
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  const WindowRecord* record = Find(window);
  if (record == nullptr || point == nullptr || record->remote) return FALSE;
  const RECT c = detail::ClientRectOnDesktop(*record);
  point->x -= c.left;
  point->y -= c.top;
  return TRUE;
}

HWND WindowFromPoint(POINT point) {
  if (!EnsureStarted()) return nullptr;
  // The window comes from the backend's pointer position, not from the point: the point can only
  // confirm it, and a point elsewhere gives null.
  const HWND window = detail::FromNative(Backend()->PointerWindow());
  const WindowRecord* record = Find(window);
  if (record == nullptr || !record->visible) return nullptr;
  const RECT& r = record->rect;
  if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) return nullptr;
  return window;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL) {
  if (rect == nullptr) return FALSE;
  // Grows a client rectangle to the outer one. With extents of 4 at the left, right and bottom and
  // 30 at the top, (0, 0, 640, 480) becomes (-4, -30, 644, 484).
  if (detail::IsFramed(style)) {
    const FrameExtents f = Backend()->Frame();
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
  }
  return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return nullptr;
  // This is what stops PeekMessageW from making WM_PAINT again, so a procedure that handles
  // WM_PAINT itself must call BeginPaint.
  record->needsPaint = false;
  if (paint != nullptr) {
    paint->fErase = FALSE;
    GetClientRect(window, &paint->rcPaint);
  }
  return reinterpret_cast<HDC>(record->id);
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_NCCREATE:
    // CreateWindowExW takes 0 from WM_NCCREATE as a refusal, so the default answer has to be TRUE.
    case WM_QUERYOPEN:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    // Draws nothing, but the BeginPaint call clears the paint request, which would otherwise
    // return on every peek.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    default:
      return 0;
  }
}

void* GetNativeWindow(HWND window) {
  const WindowRecord* record = Find(window);
  // A remote window has no native id, so it gives null just as an unknown handle does.
  if (record == nullptr || record->native == 0) return nullptr;
  return Backend()->NativeObject(record->native);
}

}  // namespace win32
