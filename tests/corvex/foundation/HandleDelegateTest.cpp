#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/foundation/DeferredDelete.h"
#include "corvex/foundation/Delegate.h"
#include "corvex/foundation/SharedHandle.h"

namespace {

struct Counted {
  explicit Counted(int* deletions) : mDeletions(deletions) {}
  ~Counted() { ++*mDeletions; }
  int* mDeletions;
};

// GCC 12 (-O2, -O3) sees a copy's count freed while another copy holds it: no such path exists.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
TEST(SharedHandle, LastReleaseDeletesExactlyOnceWhicheverCopyIsLast) {
  int deletions = 0;
  base::SharedHandle<Counted> a(new Counted(&deletions));
  {
    base::SharedHandle<Counted> b(a);
    base::SharedHandle<Counted> c;
    c = b;
    EXPECT_EQ(a.UseCount(), 3);
    a.Release();
    EXPECT_FALSE(a);
    b.Release();
    EXPECT_EQ(deletions, 0);
  }  // c goes last
  EXPECT_EQ(deletions, 1);
}

TEST(SharedHandle, NullReleaseResetAndSelfAssignment) {
  base::SharedHandle<Counted> empty;
  empty.Release();
  EXPECT_EQ(empty.UseCount(), 0);

  int deletions = 0;
  base::SharedHandle<Counted> h(new Counted(&deletions));
  base::SharedHandle<Counted>& alias = h;
  h = alias;  // must not free the object it still holds
  EXPECT_EQ(deletions, 0);
  EXPECT_EQ(h.UseCount(), 1);
  h.Reset(nullptr);  // releases; a null pointer leaves no count
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(h.UseCount(), 0);

  // Assigning another handle drops the old object when nothing else holds it.
  int replaced = 0;
  base::SharedHandle<Counted> x(new Counted(&replaced));
  base::SharedHandle<Counted> y(new Counted(&deletions));
  x = y;
  EXPECT_EQ(replaced, 1);
  EXPECT_EQ(y.UseCount(), 2);
  EXPECT_EQ(x.Get(), y.Get());
}

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

// A listener reached through its second base: the member pointer must adjust `this`.
struct First {
  virtual ~First() = default;
  int padding[4] = {1, 2, 3, 4};
};
struct Listener {
  virtual ~Listener() = default;
  virtual int OnEvent(int a, int b) { return a + b + mBias; }
  int mBias = 0;
};
struct Screen : First, Listener {
  int OnEvent(int a, int b) override { return a * b + mBias; }
  int Twice(int v) { return 2 * v + mBias; }
  void Ping() { ++mPings; }
  int mPings = 0;
};

int Subtract(int a, int b) { return a - b; }

TEST(Delegate, MemberOnSecondBaseAndStatic) {
  Screen screen;
  screen.mBias = 100;
  Listener* asListener = &screen;
  base::MemberDelegate2<Listener, int, int, int> viaBase(asListener, &Listener::OnEvent);
  base::Delegate2<int, int, int>& d2 = viaBase;
  EXPECT_EQ(d2.Invoke(3, 4), 112);  // virtual dispatch reaches Screen's override
  EXPECT_EQ(d2.GetObject(), static_cast<const void*>(asListener));

  base::MemberDelegate1<Screen, int, int> d1(&screen, &Screen::Twice);
  EXPECT_EQ(d1.Invoke(5), 110);

  base::MemberDelegate0<Screen, void> d0(&screen, &Screen::Ping);
  d0.Invoke();
  d0.Invoke();
  EXPECT_EQ(screen.mPings, 2);

  base::StaticDelegate2<int, int, int> s(&Subtract);
  EXPECT_EQ(s.Invoke(10, 3), 7);
  EXPECT_EQ(s.GetFunction(), nullptr);

  // Held through a shared handle, the delegate is deleted through its interface.
  base::SharedHandle<base::Delegate2<int, int, int>> held(
      new base::MemberDelegate2<Listener, int, int, int>(asListener, &Listener::OnEvent));
  EXPECT_EQ(held->Invoke(2, 2), 104);
}

std::vector<int>* gDeleted = nullptr;
struct Deferred : base::DeferredDeletable {
  Deferred(int id, base::DeferredDeleteManager* requeue = nullptr) : mId(id), mRequeue(requeue) {}
  ~Deferred() override {
    gDeleted->push_back(mId);
    if (mRequeue != nullptr) mRequeue->QueueDeferredDelete(new Deferred(mId * 10));
  }
  int mId;
  base::DeferredDeleteManager* mRequeue;
};

TEST(DeferredDelete, DeletesInQueueOrderSkippingNullAndEmpties) {
  std::vector<int> deleted;
  gDeleted = &deleted;
  base::DeferredDeleteManager manager;
  manager.DeleteDeferred();  // empty: nothing happens
  EXPECT_FALSE(manager.HasDeferred());

  manager.QueueDeferredDelete(new Deferred(3));
  manager.QueueDeferredDelete(nullptr);
  manager.QueueDeferredDelete(new Deferred(1, &manager));
  manager.QueueDeferredDelete(new Deferred(2));
  manager.DeleteDeferred();
  EXPECT_EQ(deleted, (std::vector<int>{3, 1, 2, 10}));
  EXPECT_FALSE(manager.HasDeferred());
  gDeleted = nullptr;
}

}  // namespace
