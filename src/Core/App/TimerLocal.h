/*
 * Gives the rest of the code a platform-neutral name for the Win32 timer.
 */
#pragma once

#include "Core/App/Win32/TimerLocalWin32.h"

namespace app {

class TimerLocal : public TimerLocalWin32 {};

}  // namespace app
