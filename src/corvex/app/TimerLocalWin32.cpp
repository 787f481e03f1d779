/*
 * Turns performance-counter differences into seconds; Start must run before the first Tick.
 */
#include "corvex/app/TimerLocalWin32.h"

#include "platform/win32/Clock.h"

namespace app {

void TimerLocalWin32::Start() {
  // The fallback of 1 keeps Tick from dividing by zero.
  if (!win32::QueryPerformanceFrequency(&mFrequency) || mFrequency <= 0) mFrequency = 1;
  win32::QueryPerformanceCounter(&mPrevious);
}

float TimerLocalWin32::Tick() {
  int64_t now = 0;
  win32::QueryPerformanceCounter(&now);
  double seconds = static_cast<double>(now - mPrevious) / static_cast<double>(mFrequency);
  mDt = static_cast<float>(seconds);
  mPrevious = now;
  return mDt;
}

}  // namespace app
