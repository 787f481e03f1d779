#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "corvex/foundation/Result.h"

namespace app {
class CriticalSection;
}

namespace base {

// A node of the per-frame task tree: started once, then each frame its children in order,
// then its own update. Children added during a pass join at the end of the parent's next
// children update; finished childless children are removed (and deleted when auto-delete).
class Task {
 public:
  Task(bool autoDelete, bool stopWhenNoBlockingChild, bool keepsParentAlive, bool threadSafe);
  virtual ~Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  virtual CXResultEnum OnStart() { return CX_OK; }
  virtual CXResultEnum OnUpdate(float /*dt*/) { return CX_OK; }
  virtual void OnStop() { mFinished = true; }

  CXResultEnum Update(float dt);
  CXResultEnum UpdateChildren(float dt);
  bool AddChild(Task* task);
  void Stop();
  bool HasBlockingChild() const;
  bool HasNoChildren() const { return mChildren.empty(); }
  void DeleteChildren();

  bool IsStopped() const { return mStopped; }
  bool IsFinished() const { return mFinished; }
  bool IsStarted() const { return mStarted; }
  bool IsAutoDelete() const { return mAutoDelete; }
  bool KeepsParentAlive() const { return mKeepsParentAlive; }
  const std::vector<Task*>& Children() const { return mChildren; }
  size_t PendingCount() const { return mPending.size(); }

 protected:
  void SetFinished(bool finished) { mFinished = finished; }

 private:
  bool mStopped = false;
  bool mFinished = false;
  std::vector<Task*> mChildren;
  std::vector<Task*> mPending;
  bool mStopWhenNoBlockingChild;
  bool mAutoDelete;
  bool mKeepsParentAlive;
  bool mStarted = false;
  std::unique_ptr<app::CriticalSection> mLock;
};

}  // namespace base
