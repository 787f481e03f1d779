#pragma once

#include "corvex/app/Task.h"

namespace app {

class ThreadBase : public base::Task {
 public:
  using base::Task::Task;
};

// A task that could run on a thread of its own. Only Run is used: the main loop, executed on
// the calling thread, for as long as the task is unfinished or has children.
class ThreadWin32 : public ThreadBase {
 public:
  using ThreadBase::ThreadBase;

  // Threads of their own are never started in this program.
  virtual CXResultEnum Start() { return CX_FAIL; }
  virtual CXResultEnum Run();
  virtual void SetPriority(int /*priority*/) {}
};

}  // namespace app
