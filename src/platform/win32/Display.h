#pragma once

#include <string>

#include "platform/win32/WindowTypes.h"

namespace win32 {

constexpr DWORD MONITORINFOF_PRIMARY = 0x00000001;

struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags = 0;
};

// Called per monitor in the system's order; returning FALSE ends the enumeration.
using MONITORENUMPROC = BOOL (*)(HMONITOR monitor, HDC dc, RECT* rect, LPARAM data);
BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC callback, LPARAM data);
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
// The monitor holding most of the window (the primary one when none does).
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
HMONITOR MonitorFromWindow(HWND window, DWORD flags);

struct DEVMODEW {
  DWORD dmPelsWidth = 0;
  DWORD dmPelsHeight = 0;
  DWORD dmBitsPerPel = 0;
  DWORD dmDisplayFrequency = 0;
};

constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
// Display modes of a monitor (null = primary): ENUM_CURRENT_SETTINGS or 0, 1, ... until FALSE.
BOOL EnumDisplaySettingsW(HMONITOR monitor, DWORD modeIndex, DEVMODEW* mode);

// Whether a window can be shown anywhere: a windowing backend of our own is installed, or
// the environment names a display (DISPLAY, WAYLAND_DISPLAY) or chooses the video driver
// itself (SDL_VIDEODRIVER). Without any of these the program would run with nothing on screen.
bool DisplayConfigured();
// Starts the windowing backend on the configured display; false with the reason when the
// display cannot be opened (it names a server that is not there, say).
bool OpenDisplay(std::string* reason);

// The connection to the window system broke under the running program (its display server
// went away, say). From then on the windowing calls act on our own records only and nothing
// of ours talks to the window system again; the device leaves its objects to the process's end.
bool WindowSystemLost();
// Runs once when the connection breaks, on the thread that met it, with the display's name;
// the process then ends with status 1 through exit(), so the exit handlers still tear down
// and save what needs no display. Null: none.
using WindowSystemLostHandler = void (*)(const std::string& display);
void SetWindowSystemLostHandler(WindowSystemLostHandler handler);
// What a backend calls on meeting a broken connection: marks it lost, runs the handler and
// ends the process with status 1. Met again while that exit runs, it ends the process at once.
[[noreturn]] void ReportWindowSystemLost(const std::string& display);
// Work that runs between two polls of the window system without touching it (a save, say)
// looks first: a connection found broken is reported now, as if a call had met it, so that
// a run whose display went does no more of that work than its teardown does. Never waits;
// does nothing before the window system started or once the run is being torn down.
void CheckWindowSystem();

}  // namespace win32
