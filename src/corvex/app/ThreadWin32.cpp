#include "corvex/app/ThreadWin32.h"

#include "corvex/app/TimerLocal.h"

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
