/*
 * Checks the order in which a global registry destroys heap-allocated singletons: construction
 * order, unless a dependency named by the object or registered as a pair puts the dependent first.
 * Constructing an object enters it in the registry and DestroyAllSingletons deletes it, so the
 * tests never delete by hand. Destructors report through a global pointer that the fixture aims at
 * its own vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/foundation/Singleton.h"

namespace {

std::vector<std::string>* gOrder = nullptr;

// A singleton constructed directly (not through an accessor), so no global pointer is left
// behind once the test tears the registry down.
class Named : public base::SingletoneBase {
 public:
  explicit Named(std::string name, std::vector<base::SingletoneBase*> deps = {})
      : mName(std::move(name)), mDeps(std::move(deps)) {}
  // Writes through gOrder without a null check, so the pointer has to be set whenever one of these
  // dies.
  ~Named() override {
    gOrder->push_back(mName);
    if (mSpawnOnDestroy) new Named(mName + "-late");
  }
  std::vector<base::SingletoneBase*> GetDependencies() override { return mDeps; }

  std::string mName;
  std::vector<base::SingletoneBase*> mDeps;
  bool mSpawnOnDestroy = false;
};

class Teardown : public ::testing::Test {
 protected:
  void SetUp() override {
    base::DestroyAllSingletons();  // start from an empty registry
    gOrder = &mOrder;
  }
  void TearDown() override {
    // Must run before gOrder is cleared, because singletons a test left behind still report
    // through it.
    base::DestroyAllSingletons();
    gOrder = nullptr;
  }
  std::vector<std::string> mOrder;
};

TEST_F(Teardown, ConstructionOrderWithoutDeclarations) {
  new Named("a");
  new Named("b");
  new Named("c");
  base::DestroyAllSingletons();
  EXPECT_EQ(mOrder, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(Teardown, DependentGoesBeforeWhatItNames) {
  auto* resources = new Named("resources");
  new Named("log");
  new Named("sound", {resources});
  auto* users = new Named("users");
  // The inner object is an argument, so it registers before profiles. The registry holds
  // resources, log, sound, users, unregistered-later, profiles; swapping sound with resources and
  // profiles with users gives the expected order.
  new Named("profiles", {users, new Named("unregistered-later")});
  base::DestroyAllSingletons();
  // Each dependent swaps places with the singleton it names.
  EXPECT_EQ(mOrder, (std::vector<std::string>{"sound", "log", "resources", "profiles", "unregistered-later", "users"}));
}

TEST_F(Teardown, PairDestroysFirstMemberFirstEvenWhenConstructedLater) {
  auto* resources = new Named("resources");
  auto* app = new Named("app");
  base::RegisterSingletonDependency(app, resources);
  base::DestroyAllSingletons();
  EXPECT_EQ(mOrder, (std::vector<std::string>{"app", "resources"}));
}

TEST_F(Teardown, SingletonCreatedDuringTeardownIsDestroyedInSameLoop) {
  auto* a = new Named("a");
  // The late object keeps the default false, so it spawns nothing further and the loop can end.
  a->mSpawnOnDestroy = true;
  new Named("b");
  base::DestroyAllSingletons();
  EXPECT_EQ(mOrder, (std::vector<std::string>{"a", "b", "a-late"}));
  EXPECT_TRUE(base::RegisteredSingletons().empty());
}

TEST_F(Teardown, CycleEndsAfterBoundedPasses) {
  auto* a = new Named("a");
  auto* b = new Named("b", {a});
  // Closes the cycle afterwards, since b did not exist yet when a was constructed.
  a->mDeps = {b};
  std::vector<base::SingletoneBase*> order = base::RegisteredSingletons();
  EXPECT_FALSE(base::SortSingletonsByDependency(order, {}));
  base::DestroyAllSingletons();  // still destroys both, once each
  EXPECT_EQ(mOrder.size(), 2u);
}

struct Counter : base::Singletone<Counter> {
  Counter() { ++constructed; }
  static inline int constructed = 0;
};

TEST(SingletoneAccessor, CreatesOnceOnFirstUse) {
  Counter* first = Counter::Instance();
  EXPECT_EQ(Counter::Instance(), first);
  EXPECT_EQ(Counter::constructed, 1);
}

}  // namespace
