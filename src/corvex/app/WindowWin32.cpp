/*
 * Creates the game window, receives its messages and turns them into state flags and calls on the
 * input sink. StaticWindowProc finds the object through the window's user-data slot and hands the
 * message to WindowProc. Closing is deferred: Stop reaches OnStop, which only sets
 * mCloseRequested; the next OnUpdate destroys the window, and its WM_DESTROY marks the task
 * finished. Activation is derived from mAppActive and mMinimized, while Alt+Return only records a
 * request for a mode switch.
 */
#include "corvex/app/WindowWin32.h"

#include "corvex/app/Application.h"
#include "corvex/app/CriticalSection.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Display.h"
#include "platform/win32/Keys.h"
#include "platform/win32/Message.h"
#include "platform/win32/Timer.h"
#include "platform/win32/Window.h"

namespace app {

using namespace win32;

namespace {

// The window whose creation is under way (its user-data slot is still empty); guarded by
// the global lock.
WindowWin32* gWindowBeingCreated = nullptr;

// CreateHandle, SwitchWindowMode and FrameSize share this style; if they differed, the outer size
// from FrameSize would no longer fit the client area asked for.
constexpr DWORD kFramedStyle = WS_POPUP | WS_BORDER | WS_SYSMENU | WS_DLGFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFullScreenStyle = WS_POPUP;

// Both words are read as signed 16-bit values: a low word of 0xFFFB gives x = -5, a point left of
// the client area.
WindowPoint PointOf(LPARAM lParam) {
  return WindowPoint{static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam))};
}

// Right and bottom edges are exclusive, so left 1920 and right 3840 give width 1920. Returning
// FALSE ends the enumeration; records already appended stay in the list.
BOOL CollectMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data) {
  MONITORINFO info;
  if (!GetMonitorInfoW(monitor, &info)) return FALSE;
  MonitorRecord r;
  r.left = info.rcMonitor.left;
  r.top = info.rcMonitor.top;
  r.width = info.rcMonitor.right - info.rcMonitor.left;
  r.height = info.rcMonitor.bottom - info.rcMonitor.top;
  r.workLeft = info.rcWork.left;
  r.workTop = info.rcWork.top;
  r.workWidth = info.rcWork.right - info.rcWork.left;
  r.workHeight = info.rcWork.bottom - info.rcWork.top;
  r.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  reinterpret_cast<DisplayModes*>(data)->push_back(r);
  return TRUE;
}

}  // namespace

bool DisplayModes::Enumerate() {
  clear();
  return EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(this)) != FALSE;
}

// The final true gives the task its own lock, which guards AddChild and the merging of pending
// children.
WindowWin32::WindowWin32(WindowInputSink* input, bool autoDelete, bool stopWhenNoBlockingChild, bool keepsParentAlive)
    : base::Task(autoDelete, stopWhenNoBlockingChild, keepsParentAlive, true), mInput(input) {}

// Covers a task deleted before OnUpdate destroyed its window; mDestroyed keeps the two paths from
// destroying it twice.
WindowWin32::~WindowWin32() {
  // A window whose window system went away has nothing left to destroy there.
  if (mHandle != nullptr && !mDestroyed && !win32::WindowSystemLost() && IsWindow(mHandle)) {
    // Messages sent while the window goes must not reach this half-destroyed object.
    SetWindowLongPtrW(mHandle, GWLP_USERDATA, 0);
    mDestroyed = true;
    DestroyWindow(mHandle);
  }
}

bool WindowWin32::FindRunningInstance(const std::u16string& caption) {
  const HWND other = FindWindowW(kClassName, caption.c_str());
  if (other == nullptr) return false;
  ShowWindow(other, SW_RESTORE);
  return true;
}

CXResultEnum WindowWin32::Create(int x, int y, int windowWidth, int windowHeight, int clientWidth, int clientHeight,
                                 bool windowed, const std::u16string& caption) {
  mCaption = caption;
  mClassName = kClassName;
  if (FindRunningInstance(mCaption)) {
    SetSecondInstance(true);
    if (Application* application = Application::Instance()) application->Stop();
    // Success here does not mean a window exists: mHandle stays null and mCreated false, which
    // makes OnUpdate return early.
    return CX_OK;
  }
  // Stored before CreateHandle, which reads the position, outer size and mode from these fields.
  mX = x;
  mY = y;
  mWindowWidth = windowWidth;
  mWindowHeight = windowHeight;
  mClientWidth = clientWidth;
  mClientHeight = clientHeight;
  mWindowed = windowed;
  mInstance = GetModuleHandleW(nullptr);
  RegisterClass();
  if (!CreateHandle(SW_SHOW)) return CX_FAIL;
  mCreated = true;
  OnCreated();
  return CX_OK;
}

bool WindowWin32::RegisterClass() {
  WNDCLASSEXW wc;
  // CS_DBLCLKS is what makes the system send the double-click messages WindowProc handles; without
  // it they would arrive as plain button presses.
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
  wc.lpfnWndProc = &WindowWin32::StaticWindowProc;
  wc.hInstance = mInstance;
  wc.hIcon = LoadIconW(mInstance, 109);
  wc.hIconSm = LoadIconW(mInstance, 108);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = mClassName.c_str();
  // A class registered before stays in use.
  RegisterClassExW(&wc);
  return true;
}

bool WindowWin32::CreateHandle(int showCommand) {
  CriticalSection& lock = GlobalLock();
  lock.Enter();
  // CreateWindowExW sends messages before it returns, when the user-data slot is still empty;
  // StaticWindowProc falls back on this pointer for them.
  gWindowBeingCreated = this;
  const DWORD style = mWindowed ? kFramedStyle : kFullScreenStyle;
  const HWND handle = CreateWindowExW(0, mClassName.c_str(), mCaption.c_str(), style, mX, mY, mWindowWidth,
                                      mWindowHeight, nullptr, nullptr, mInstance, nullptr);
  // Cleared on failure too, so no later message can reach an object that may be gone.
  gWindowBeingCreated = nullptr;
  if (handle == nullptr) {
    lock.Leave();
    return false;
  }
  mHandle = handle;
  SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetTimer(handle, kLeaveTimerId, kLeaveTimerMs, nullptr);
  lock.Leave();
  ShowWindow(handle, showCommand);
  UpdateWindow(handle);
  return true;
}

LRESULT WindowWin32::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<WindowWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) self = gWindowBeingCreated;
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->WindowProc(window, message, wParam, lParam);
}

LRESULT WindowWin32::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // False for messages sent during creation, since mHandle is not set yet; they leave the stored
  // position and activation alone.
  const bool mine = window == mHandle;
  switch (message) {
    case WM_CREATE:
    case WM_SYSCOLORCHANGE:
    case WM_ENDSESSION:
    case WM_DISPLAYCHANGE:
      return 0;
    case WM_DESTROY:
      SetFinished(true);
      return 0;
    case WM_MOVE:
      // Only a normal, framed window updates the stored position, so minimising or going full
      // screen keeps the place to return to.
      if (mine && mWindowed) {
        WINDOWPLACEMENT wp;
        if (GetWindowPlacement(window, &wp) &&
            (wp.showCmd == static_cast<UINT>(SW_SHOWNORMAL) || wp.showCmd == static_cast<UINT>(SW_SHOW))) {
          mX = wp.rcNormalPosition.left;
          mY = wp.rcNormalPosition.top;
        }
      }
      return 0;
    case WM_SIZE:
      if (mine) {
        mMinimized = wParam == SIZE_MINIMIZED ? 1 : 0;
        UpdateActivation();
      }
      return 0;
    case WM_ACTIVATEAPP:
      mAppActive = static_cast<int>(wParam);
      if (mine) UpdateActivation();
      return 0;
    case WM_ENABLE:
      mDisabled = wParam == 0 ? 1 : 0;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CLOSE:
      // Returning without the default procedure matters: that would destroy the window at once,
      // ignoring CanClose and the deferred close.
      if (CanClose()) Stop();
      return 0;
    case WM_QUERYOPEN:
      // Returning 0 refuses to restore a minimised window while it is disabled.
      if (mDisabled != 0) return 0;
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_SETCURSOR:
      UpdateCursor();
      return 0;
    case WM_TIMER:
      DetectLeave();
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (wParam == static_cast<WPARAM>(VK_MENU)) mAltHeld = true;
      // Alt must be down on this very event: a flag left over from before an Alt+Tab or a
      // lost key-up does not turn a plain Return into a mode switch.
      if (mAltHeld && wParam == static_cast<WPARAM>(VK_RETURN) && (lParam & KF_ALTDOWN_BIT) != 0) {
        mScreenModeSwitchRequested = true;
        mAltHeld = false;
        return 0;
      }
      if (mInput != nullptr) mInput->OnKeyDown(static_cast<int>(wParam), lParam);
      // The default procedure still sees the key after the sink, which keeps system keys such as
      // Alt+F4 working.
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (wParam == static_cast<WPARAM>(VK_MENU)) mAltHeld = false;
      if (mInput != nullptr) mInput->OnKeyUp(static_cast<int>(wParam), lParam);
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_CHAR:
    case WM_SYSCHAR:
      return 0;
    case WM_MOUSEMOVE:
      if (mInput != nullptr) mInput->OnMouseMove(PointOf(lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // The sink numbers the left button 1 and the right button 3.
      if (mInput != nullptr) mInput->OnButtonDown(PointOf(lParam), message == WM_LBUTTONDOWN ? 1 : 3);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (mInput != nullptr) mInput->OnButtonUp(PointOf(lParam), message == WM_LBUTTONUP ? 1 : 3);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      if (mInput != nullptr) mInput->OnDoubleClick(PointOf(lParam), message == WM_LBUTTONDBLCLK ? 1 : 3);
      return 0;
    case WM_MOUSEWHEEL: {
      // The wheel message carries desktop coordinates; listeners want client ones.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(window, &p);
      if (mInput != nullptr) {
        // The amount is passed unsigned: a delta of -120 arrives as 65416, so the sink must
        // reinterpret it as signed 16-bit to get the direction.
        mInput->OnMouseWheel(WindowPoint{static_cast<float>(p.x), static_cast<float>(p.y)}, HIWORD(wParam));
      }
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Runs on each WM_TIMER and acts only when the cursor crosses the client edge or another window
// covers it. With the origin at x = 100 and a client width of 800, 100 to 899 is inside and 900 is
// outside. Only leaving is reported to the sink; entering just updates the flag and cursor.
void WindowWin32::DetectLeave() {
  POINT origin{0, 0};
  POINT corner{mClientWidth, mClientHeight};
  ClientToScreen(mHandle, &origin);
  ClientToScreen(mHandle, &corner);
  POINT cursor;
  if (!GetCursorPos(&cursor)) return;
  const HWND under = WindowFromPoint(cursor);
  const bool inside =
      under == mHandle && origin.x <= cursor.x && cursor.x < corner.x && origin.y <= cursor.y && cursor.y < corner.y;
  if (inside == mCursorInside) return;
  if (!inside && mInput != nullptr) {
    const WindowPoint p{static_cast<float>(cursor.x - origin.x), static_cast<float>(cursor.y - origin.y)};
    // The move goes first so the sink gets the outside position before the leave; coordinates may
    // be negative or beyond the client size.
    mInput->OnMouseMove(p);
    mInput->OnMouseLeave(p);
  }
  mCursorInside = inside;
  UpdateCursor();
}

void WindowWin32::UpdateActivation() {
  const bool active = mAppActive != 0 && mMinimized == 0;
  // Changes of mAppActive or mMinimized that leave the combined result the same stop here, so
  // OnActivate and OnDeactivate run only on real transitions.
  if (active == mActive) return;
  mActive = active;
  if (active) {
    OnActivate();
  } else {
    // The Alt key-up goes to whoever has the keyboard now.
    mAltHeld = false;
    OnDeactivate();
    ReleaseCapture();
  }
}

void WindowWin32::UpdateCursor() { SetCursor(LoadCursorW(nullptr, IDC_ARROW)); }

// Replaces the base version, which sets mFinished at once; the parent could then remove the task
// while its window still exists.
void WindowWin32::OnStop() { mCloseRequested = true; }

CXResultEnum WindowWin32::OnUpdate(float) {
  if (!mCreated || (IsFinished() && HasNoChildren())) return CX_OK;
  if (mCloseRequested && !mDestroyed) {
    // Set before the call so that neither a later pass nor the destructor destroys the window
    // again.
    mDestroyed = true;
    DestroyWindow(mHandle);
  }
  MSG msg;
  if (PeekMessageW(&msg, mHandle, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return CX_OK;
}

// On failure the previous client size stays in place.
void WindowWin32::ReadClientSize() {
  RECT client;
  if (GetClientRect(mHandle, &client)) {
    mClientWidth = client.right - client.left;
    mClientHeight = client.bottom - client.top;
  }
}

CXResultEnum WindowWin32::SetWindowedSize(int width, int height) {
  mWindowWidth = width;
  mWindowHeight = height;
  SetWindowPos(mHandle, nullptr, mX, mY, width, height, SWP_NOZORDER | SWP_FRAMECHANGED);
  ReadClientSize();
  return CX_OK;
}

CXResultEnum WindowWin32::SwitchWindowMode(int width, int height, bool windowed) {
  if (windowed == mWindowed && width == mWindowWidth && height == mWindowHeight) return CX_OK;
  // The mode must change before the window moves: the WM_MOVE to 0,0 for full screen is then
  // ignored and mX, mY keep the framed position for the way back.
  mWindowed = windowed;
  mWindowWidth = width;
  mWindowHeight = height;
  ShowWindow(mHandle, SW_HIDE);
  if (windowed) {
    SetWindowLongPtrW(mHandle, GWL_STYLE, static_cast<LONG_PTR>(kFramedStyle));
    // SWP_FRAMECHANGED makes the system apply the style just written; without it the old frame
    // could remain.
    SetWindowPos(mHandle, HWND_NOTOPMOST(), mX, mY, width, height, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  } else {
    SetWindowLongPtrW(mHandle, GWL_STYLE, static_cast<LONG_PTR>(kFullScreenStyle));
    SetWindowPos(mHandle, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  }
  // Leave detection measures the client area, which the new mode changed.
  ReadClientSize();
  ShowWindow(mHandle, SW_SHOW);
  SetForegroundWindow(mHandle);
  return CX_OK;
}

void WindowWin32::FrameSize(int clientWidth, int clientHeight, int* width, int* height) {
  RECT r{0, 0, clientWidth, clientHeight};
  // The rectangle grows outwards from 0,0: a frame 3 pixels wide on both sides turns 0..800 into
  // -3..803, giving width 806. Either output pointer may be null.
  AdjustWindowRect(&r, kFramedStyle, FALSE);
  if (width != nullptr) *width = r.right - r.left;
  if (height != nullptr) *height = r.bottom - r.top;
}

}  // namespace app
