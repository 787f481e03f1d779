#include "Core/App/Win32/ThreadWin32.h"

#include "Core/App/TimerLocal.h"

namespace app {

CXResultEnum ThreadWin32::Run() {
  TimerLocal timer;
  timer.Start();
  for (;;) {
    if (IsFinished() && HasNoChildren()) break;
    float dt = timer.Tick();
    Update(dt);  // an error is retried next frame
  }
  timer.Tick();
  return CX_OK;
}

}  // namespace app
