/*
 * Gives the Win32 frame timer a platform-neutral name, adding nothing.
 */
#pragma once

#include "corvex/app/TimerLocalWin32.h"

namespace app {

class TimerLocal : public TimerLocalWin32 {};

}  // namespace app
