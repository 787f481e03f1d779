#include "corvex/app/Task.h"

#include "corvex/app/CriticalSection.h"

namespace base {

Task::Task(bool autoDelete, bool stopWhenNoBlockingChild, bool keepsParentAlive, bool threadSafe)
    : mStopWhenNoBlockingChild(stopWhenNoBlockingChild),
      mAutoDelete(autoDelete),
      mKeepsParentAlive(keepsParentAlive),
      mLock(threadSafe ? std::make_unique<app::CriticalSection>() : nullptr) {}

Task::~Task() = default;

CXResultEnum Task::Update(float dt) {
  if (mFinished && mChildren.empty()) return CX_OK;
  if (!mStarted) {
    mStarted = true;
    if (CXResultEnum r = OnStart(); r != CX_OK) return r;
  }
  if (CXResultEnum r = UpdateChildren(dt); r != CX_OK) return r;
  if (CXResultEnum r = OnUpdate(dt); r != CX_OK) return r;

  app::ScopedLock lock(mLock.get());
  if (!mStopped && mPending.empty() && mStopWhenNoBlockingChild && !HasBlockingChild()) Stop();
  return CX_OK;
}

CXResultEnum Task::UpdateChildren(float dt) {
  // Index walk: a child's update may add children to this task (they go to the pending
  // list, so the children list itself does not change here).
  for (size_t i = 0; i < mChildren.size(); ++i) {
    if (CXResultEnum r = mChildren[i]->Update(dt); r != CX_OK) return r;
  }
  {
    app::ScopedLock lock(mLock.get());
    mChildren.insert(mChildren.end(), mPending.begin(), mPending.end());
    mPending.clear();
  }
  for (size_t i = 0; i < mChildren.size();) {
    Task* child = mChildren[i];
    if (child->mFinished && child->mChildren.empty()) {
      mChildren.erase(mChildren.begin() + static_cast<long>(i));
      if (child->mAutoDelete) delete child;
    } else {
      ++i;
    }
  }
  return CX_OK;
}

bool Task::AddChild(Task* task) {
  app::ScopedLock lock(mLock.get());
  mPending.push_back(task);
  return true;
}

void Task::Stop() {
  for (size_t i = 0; i < mChildren.size(); ++i) mChildren[i]->Stop();
  mStopped = true;
  OnStop();
}

bool Task::HasBlockingChild() const {
  for (const Task* child : mChildren)
    if (child->mKeepsParentAlive) return true;
  return false;
}

void Task::DeleteChildren() {
  for (Task* child : mChildren) delete child;
  mChildren.clear();  // no dangling entries for a later walk
  // Children added since the last pass were handed over too (a dialog effect started in
  // the frame manager's last update would leak otherwise).
  app::ScopedLock lock(mLock.get());
  for (Task* child : mPending) delete child;
  mPending.clear();
}

}  // namespace base
