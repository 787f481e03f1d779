/*
 * Checks the life cycle of base::Task: start, update, stop, finish and removal from the parent.
 * Probe tasks write each hook call into a journal, and the tests compare its exact order. An added
 * child is first pending, moves into the child list during the parent's next update, and is itself
 * updated from the frame after. That is why many scenarios call Update once or twice before the
 * step they are about.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/app/Task.h"

namespace {

// Records its hooks into a shared journal.
class ProbeTask : public base::Task {
 public:
  ProbeTask(std::string name, std::vector<std::string>* journal, bool autoDelete = false,
            bool stopWhenNoBlocking = false, bool keepsParentAlive = true)
      : base::Task(autoDelete, stopWhenNoBlocking, keepsParentAlive, true), mName(std::move(name)), mJournal(journal) {}
  ~ProbeTask() override {
    // The flag lives outside the task, so a test can still read it after the object is gone.
    if (mDeleted != nullptr) *mDeleted = true;
  }
  CXResultEnum OnStart() override {
    mJournal->push_back(mName + ".start");
    return mStartResult;
  }
  CXResultEnum OnUpdate(float) override {
    mJournal->push_back(mName + ".update");
    if (mFinishOnUpdate) SetFinished(true);
    return mUpdateResult;
  }
  void OnStop() override {
    mJournal->push_back(mName + ".stop");
    // The base hook marks the task finished; without this call a stopped probe would stay
    // unfinished and in its parent's list.
    base::Task::OnStop();
  }
  void Finish() { SetFinished(true); }

  std::string mName;
  std::vector<std::string>* mJournal;
  // Scripted return values, recorded hooks first: a failing start or update still leaves its entry
  // in the journal.
  CXResultEnum mStartResult = CX_OK;
  CXResultEnum mUpdateResult = CX_OK;
  bool mFinishOnUpdate = false;
  bool* mDeleted = nullptr;
};

using Journal = std::vector<std::string>;

// With no child to wait for, the task stops itself in its first update, but only after its own
// OnUpdate has run.
TEST(Task, StopWhenNoBlockingChildWithoutChildrenStopsAtFirstUpdate) {
  Journal j;
  ProbeTask t("t", &j, false, true);
  EXPECT_EQ(t.Update(0.1f), CX_OK);
  EXPECT_EQ(j, (Journal{"t.start", "t.update", "t.stop"}));
  EXPECT_TRUE(t.IsStopped());
  EXPECT_TRUE(t.IsFinished());
  j.clear();
  t.Update(0.1f);  // finished and childless: nothing runs
  EXPECT_TRUE(j.empty());
}

TEST(Task, EdgeCases) {
  struct Case {
    const char* name;
    // Runs the scenario and returns the journal.
    Journal (*run)();
    Journal expected;
  };
  const Case cases[] = {
      {"child added during a frame is updated from the next frame",
       [] {
         Journal j;
         ProbeTask parent("p", &j);
         ProbeTask child("c", &j);
         parent.Update(0);
         parent.AddChild(&child);
         j.push_back("--");
         parent.Update(0);  // child moves in at the end of the children update
         j.push_back("--");
         parent.Update(0);
         return j;
       },
       {"p.start", "p.update", "--", "p.update", "--", "c.start", "c.update", "p.update"}},
      {"stop reaches children depth first, then the parent",
       [] {
         Journal j;
         ProbeTask parent("p", &j);
         ProbeTask child("c", &j);
         ProbeTask grandchild("g", &j);
         parent.AddChild(&child);
         child.AddChild(&grandchild);
         // The first update moves c under p; the second updates c, which moves g under c. Both are
         // then in place for the stop.
         parent.Update(0);
         parent.Update(0);
         j.clear();
         parent.Stop();
         return j;
       },
       {"g.stop", "c.stop", "p.stop"}},
      {"stop twice calls OnStop twice",
       [] {
         // Stop has no once-only guard, so an OnStop override must tolerate being called again.
         Journal j;
         ProbeTask t("t", &j);
         t.Stop();
         t.Stop();
         return j;
       },
       {"t.stop", "t.stop"}},
      {"an error of a child skips the parent's own update that frame",
       [] {
         Journal j;
         ProbeTask parent("p", &j);
         ProbeTask child("c", &j);
         child.mUpdateResult = CX_FAIL;
         parent.AddChild(&child);
         // This update only moves the child in. The failure comes in the next one, where
         // "p.update" is missing because children run before their parent.
         parent.Update(0);
         j.clear();
         j.push_back(parent.Update(0) == CX_FAIL ? "fail" : "ok");
         return j;
       },
       {"c.start", "c.update", "fail"}},
      {"a failing start is returned and the update does not run",
       [] {
         Journal j;
         ProbeTask t("t", &j);
         // The failed start still counts as started: the second update goes straight to OnUpdate.
         t.mStartResult = CX_FAIL;
         j.push_back(t.Update(0) == CX_FAIL ? "fail" : "ok");
         t.Update(0);  // started already: no second start
         return j;
       },
       {"t.start", "fail", "t.update"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST(Task, FinishedChildRemovedSameFrameAndDeletedOnlyWhenAutoDelete) {
  Journal j;
  ProbeTask parent("p", &j);
  bool deletedAuto = false;
  bool deletedKept = false;
  auto* autoChild = new ProbeTask("a", &j, /*autoDelete=*/true);
  autoChild->mDeleted = &deletedAuto;
  // This task is on the stack, so it must not be auto-deleted: the parent would call delete on it.
  ProbeTask kept("k", &j, /*autoDelete=*/false);
  kept.mDeleted = &deletedKept;
  parent.AddChild(autoChild);
  parent.AddChild(&kept);
  parent.Update(0);
  // Both children have joined but not run yet. The next update runs them, sees them finish and
  // drops them in that same frame.
  ASSERT_EQ(parent.Children().size(), 2u);
  autoChild->mFinishOnUpdate = true;
  kept.mFinishOnUpdate = true;
  parent.Update(0);
  EXPECT_TRUE(parent.HasNoChildren());
  EXPECT_TRUE(deletedAuto);
  EXPECT_FALSE(deletedKept);
}

TEST(Task, FinishedTaskWithChildKeepsUpdatingUntilChildGone) {
  Journal j;
  ProbeTask root("r", &j);
  ProbeTask parent("p", &j);
  ProbeTask child("c", &j);
  root.AddChild(&parent);
  parent.AddChild(&child);
  // Three levels need three updates: p joins r, then c joins p, then c starts.
  root.Update(0);
  root.Update(0);
  root.Update(0);  // the grandchild joined last frame: now started
  parent.Finish();
  j.clear();
  root.Update(0);  // parent finished but has a child: still updates
  EXPECT_EQ(j, (Journal{"c.update", "p.update", "r.update"}));
  EXPECT_EQ(root.Children().size(), 1u);
  child.Finish();
  root.Update(0);  // child removed from parent; parent still listed this frame
  EXPECT_TRUE(parent.HasNoChildren());
  // The parent was still listed after the frame that emptied it; only this further update removes
  // it from the root.
  root.Update(0);
  EXPECT_TRUE(root.HasNoChildren());
}

TEST(Task, NonBlockingChildrenDoNotKeepParentAlive) {
  Journal j;
  ProbeTask parent("p", &j, false, /*stopWhenNoBlocking=*/true);
  ProbeTask loose("l", &j, false, false, /*keepsParentAlive=*/false);
  ProbeTask blocking("b", &j, false, false, /*keepsParentAlive=*/true);
  parent.AddChild(&blocking);
  // The pending child joins before the check for blocking children, so the parent does not stop in
  // this first update.
  parent.Update(0);  // pending child moved in: keeps the parent alive
  EXPECT_FALSE(parent.IsStopped());

  ProbeTask other("o", &j, false, /*stopWhenNoBlocking=*/true);
  other.AddChild(&loose);
  // The loose child does not count as blocking, so its parent stops at once and the stop reaches
  // the child too.
  other.Update(0);
  EXPECT_TRUE(other.IsStopped());
  EXPECT_TRUE(loose.IsStopped());
}

TEST(Task, OnStopMayAddChildUnderOwnLock) {
  // The self-stop runs under the task's lock; the lock is recursive.
  struct AddingTask : base::Task {
    AddingTask() : base::Task(false, true, true, true) {}
    void OnStop() override {
      AddChild(&extra);
      base::Task::OnStop();
    }
    // A member of the task that adds it, hence not auto-deleted.
    base::Task extra{false, false, true, false};
  } t;
  t.Update(0);
  EXPECT_TRUE(t.IsStopped());
  // The child added during the stop stays pending, as this update had already taken in its new
  // children.
  EXPECT_EQ(t.PendingCount(), 1u);
}

}  // namespace
