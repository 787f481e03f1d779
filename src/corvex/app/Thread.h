/*
 * Gives ThreadWin32 a platform-neutral name, inheriting its constructors and adding nothing.
 */
#pragma once

#include "corvex/app/ThreadWin32.h"

namespace app {

class Thread : public ThreadWin32 {
 public:
  using ThreadWin32::ThreadWin32;
};

}  // namespace app
