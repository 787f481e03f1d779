/*
 * Answers monitor queries from the display list in the shared window state. A monitor handle is
 * the list index plus one, not a pointer, so null stays free for "no monitor" and a handle has
 * meaning only against the current list. Enumeration refreshes the list on each call, while the
 * other queries refresh it only when it is empty.
 */
#include "platform/win32/Display.h"

#include <algorithm>

#include "platform/win32/WindowSystem.h"

namespace win32 {

using detail::GetState;

namespace {

const DisplayDesc* DisplayOf(HMONITOR monitor) {
  const auto& displays = GetState().displays;
  // With two displays, handles 1 and 2 give entries 0 and 1; 0 and 3 are refused.
  const auto index = reinterpret_cast<uintptr_t>(monitor);
  if (index == 0 || index > displays.size()) return nullptr;
  return &displays[index - 1];
}

HMONITOR MonitorOf(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1)); }

// Falls back to 0 when no display is marked primary, so callers check for an empty list before
// indexing with the result.
size_t PrimaryIndex() {
  const auto& displays = GetState().displays;
  for (size_t i = 0; i < displays.size(); ++i) {
    if (displays[i].primary) return i;
  }
  return 0;
}

}  // namespace

BOOL EnumDisplayMonitors(HDC, const RECT*, MONITORENUMPROC callback, LPARAM data) {
  if (callback == nullptr || !detail::EnsureStarted()) return FALSE;
  detail::RefreshDisplays();
  // A copy, so the loop keeps valid entries even if the callback causes the shared list to be
  // refreshed.
  const auto displays = GetState().displays;
  if (displays.empty()) return FALSE;
  for (size_t i = 0; i < displays.size(); ++i) {
    const DisplayDesc& d = displays[i];
    RECT r{d.x, d.y, d.x + d.width, d.y + d.height};
    if (!callback(MonitorOf(i), nullptr, &r, data)) break;
  }
  return TRUE;
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  if (info == nullptr) return FALSE;
  if (GetState().displays.empty()) detail::RefreshDisplays();
  const DisplayDesc* d = DisplayOf(monitor);
  if (d == nullptr) return FALSE;
  info->rcMonitor = RECT{d->x, d->y, d->x + d->width, d->y + d->height};
  info->rcWork = RECT{d->workX, d->workY, d->workX + d->workWidth, d->workY + d->workHeight};
  info->dwFlags = d->primary ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

HMONITOR MonitorFromWindow(HWND window, DWORD) {
  if (GetState().displays.empty()) detail::RefreshDisplays();
  const auto& displays = GetState().displays;
  if (displays.empty()) return nullptr;
  RECT r;
  if (GetWindowRect(window, &r)) {
    // A window spanning x 0 to 1000 over displays 0 to 800 and 800 to 1600 overlaps them by 800
    // and 200, so the first wins. A tie keeps the earlier display.
    long best = 0;
    size_t bestIndex = PrimaryIndex();
    for (size_t i = 0; i < displays.size(); ++i) {
      const DisplayDesc& d = displays[i];
      const long w = std::min<long>(r.right, d.x + d.width) - std::max<long>(r.left, d.x);
      const long h = std::min<long>(r.bottom, d.y + d.height) - std::max<long>(r.top, d.y);
      // Both extents must be positive: two negative ones would multiply to a positive area for a
      // display the window does not touch.
      if (w > 0 && h > 0 && w * h > best) best = w * h, bestIndex = i;
    }
    return MonitorOf(bestIndex);
  }
  return MonitorOf(PrimaryIndex());
}

BOOL EnumDisplaySettingsW(HMONITOR monitor, DWORD modeIndex, DEVMODEW* mode) {
  if (mode == nullptr) return FALSE;
  if (GetState().displays.empty()) detail::RefreshDisplays();
  if (GetState().displays.empty()) return FALSE;
  const DisplayDesc* d = monitor != nullptr ? DisplayOf(monitor) : &GetState().displays[PrimaryIndex()];
  if (d == nullptr) return FALSE;
  if (modeIndex == ENUM_CURRENT_SETTINGS) {
    mode->dmPelsWidth = static_cast<DWORD>(d->width);
    mode->dmPelsHeight = static_cast<DWORD>(d->height);
    // Depth and rate come from the first listed mode, or 32 and 60 without one.
    mode->dmBitsPerPel = d->modes.empty() ? 32 : static_cast<DWORD>(d->modes[0].bitsPerPixel);
    mode->dmDisplayFrequency = d->modes.empty() ? 60 : static_cast<DWORD>(d->modes[0].refreshRate);
    return TRUE;
  }
  if (modeIndex >= d->modes.size()) return FALSE;
  const DisplayModeDesc& m = d->modes[modeIndex];
  mode->dmPelsWidth = static_cast<DWORD>(m.width);
  mode->dmPelsHeight = static_cast<DWORD>(m.height);
  mode->dmBitsPerPel = static_cast<DWORD>(m.bitsPerPixel);
  mode->dmDisplayFrequency = static_cast<DWORD>(m.refreshRate);
  return TRUE;
}

}  // namespace win32
