/*
 * Exercises the life of named resources: getting them by type and name, loading, unloading and
 * freeing them through the manager and its handles. The stub resources count constructions,
 * destructions and loads in globals, which is how a test sees whether an object was really freed
 * or loaded. These counters and the manager outlive a single test, so tests compare against a
 * value taken at their start.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "corvex/foundation/Log.h"
#include "corvex/resource/ResourceManager.h"

using resource::ResourceHandle;
using resource::ResourceManager;

namespace {

int gAlive = 0;
int gLoads = 0;
// What TestImage::DoUnLoad returns. A test that sets it to CX_FAIL has to put CX_OK back, since
// later unloads of any TestImage read it too.
CXResultEnum gUnloadResult = CX_OK;

struct TestImage : resource::TypedResource<TestImage> {
  TestImage() { ++gAlive; }
  ~TestImage() override { --gAlive; }
  CXResultEnum DoLoad() override {
    ++gLoads;
    return CX_OK;
  }
  CXResultEnum DoUnLoad() override { return gUnloadResult; }
};

// Refuses names that start with '!'.
struct PickyResource : resource::TypedResource<PickyResource> {
  PickyResource() { ++gAlive; }
  ~PickyResource() override { --gAlive; }
  // A failure here makes Get hand back an empty handle, so the refused name never reaches the
  // table.
  CXResultEnum OnNameChanged() override { return GetName().starts_with(u"!") ? CX_FAIL : CX_OK; }
  CXResultEnum DoLoad() override { return CX_FAIL; }
  CXResultEnum DoUnLoad() override { return CX_OK; }
};

// The text is static, so a test can read it without keeping the pointer it gave to the log. It
// stays from earlier writes until cleared.
struct Capture : base::LogOutput {
  void Write(const std::u16string& text) override { captured += text; }
  static inline std::u16string captured;
};

// Counts overlapping matches too, because each search resumes one character after the last hit:
// "aa" is found twice in "aaa".
size_t Count(const std::u16string& text, const std::u16string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(Resources, SharedByNameAndFreedByTheLastRelease) {
  auto* rm = ResourceManager::Instance();
  const int before = gAlive;
  ResourceHandle a = rm->Get<TestImage>(u"brim/data/loading");
  ResourceHandle b = rm->Get<TestImage>(u"brim/data/loading");
  ASSERT_TRUE(a);
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(a.UseCount(), 2);
  EXPECT_EQ(rm->GetMap<TestImage>().count(u"brim/data/loading"), 1u);
  EXPECT_FALSE(a->IsLoaded());  // Get never loads
  EXPECT_EQ(a->GetName(), u"brim/data/loading");
  a.Release();
  EXPECT_FALSE(a);
  EXPECT_EQ(b.UseCount(), 1);
  EXPECT_EQ(gAlive, before + 1);
  // Loaded before the last release, so that the unloaded state of the fresh handle below proves a
  // new object and not the old one handed out again.
  ASSERT_EQ(b->Load(), CX_OK);
  b.Release();
  EXPECT_EQ(gAlive, before);
  EXPECT_EQ(rm->GetMap<TestImage>().count(u"brim/data/loading"), 0u);

  ResourceHandle fresh = rm->Get<TestImage>(u"brim/data/loading");
  EXPECT_FALSE(fresh->IsLoaded());
  ResourceHandle empty;
  empty.Release();
  EXPECT_FALSE(empty);
}

TEST(Resources, NamesAreCaseSensitive) {
  auto* rm = ResourceManager::Instance();
  ResourceHandle a = rm->Get<TestImage>(u"ui/Menu");
  ResourceHandle b = rm->Get<TestImage>(u"ui/menu");
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(a.UseCount(), 1);
}

TEST(Resources, SecondLoadWarnsOnceWithTheName) {
  base::MainLog::Instance()->AddTextOutput(new Capture);
  Capture::captured.clear();
  auto* rm = ResourceManager::Instance();
  ResourceHandle h = rm->Get<TestImage>(u"fonts/main_80");
  const int loads = gLoads;
  EXPECT_EQ(h->Load(), CX_OK);
  EXPECT_EQ(h->Load(), CX_OK);
  // The second Load returns CX_OK but never reaches DoLoad, so the counter moves by one for two
  // calls.
  EXPECT_EQ(gLoads, loads + 1);
  EXPECT_EQ(Count(Capture::captured, u"Trying to Load already loaded resource 'fonts/main_80'."), 1u);
  EXPECT_EQ(h->UnLoad(), CX_OK);
  EXPECT_EQ(h->UnLoad(), CX_OK);
  EXPECT_EQ(Count(Capture::captured, u"Trying to UnLoad already unloaded resource 'fonts/main_80'."), 1u);
}

TEST(Resources, FailedLoadStaysRegisteredAndUnloaded) {
  auto* rm = ResourceManager::Instance();
  ResourceHandle h = rm->Get<PickyResource>(u"bad");
  EXPECT_EQ(h->Load(), CX_FAIL);
  EXPECT_FALSE(h->IsLoaded());
  EXPECT_EQ(rm->GetMap<PickyResource>().count(u"bad"), 1u);
}

TEST(Resources, FailedNamingRegistersNothingAndLeaksNothing) {
  auto* rm = ResourceManager::Instance();
  const int before = gAlive;
  ResourceHandle h = rm->Get<PickyResource>(u"!refused");
  EXPECT_FALSE(h);
  // An object made for the refused name must be destroyed again, or the count would end one
  // higher.
  EXPECT_EQ(gAlive, before);
  EXPECT_EQ(rm->GetMap<PickyResource>().count(u"!refused"), 0u);
}

TEST(Resources, UnloadErrorKeepsTheEntry) {
  auto* rm = ResourceManager::Instance();
  ResourceHandle h = rm->Get<TestImage>(u"sticky");
  TestImage* image = h.Get<TestImage>();
  ASSERT_EQ(h->Load(), CX_OK);
  gUnloadResult = CX_FAIL;
  // The manager's Release returns the unload error. Since nothing is freed on failure, the raw
  // pointer stays valid after the handle is empty, and the retry below can use it.
  EXPECT_EQ(rm->Release<TestImage>(image), CX_FAIL);
  h.Release();  // the error is dropped; the resource stays registered and loaded
  EXPECT_EQ(rm->GetMap<TestImage>().count(u"sticky"), 1u);
  EXPECT_TRUE(image->IsLoaded());
  gUnloadResult = CX_OK;
  EXPECT_EQ(rm->Release<TestImage>(image), CX_OK);
  EXPECT_EQ(rm->GetMap<TestImage>().count(u"sticky"), 0u);
}

TEST(Resources, AssignmentCopiesBeforeItReleases) {
  auto* rm = ResourceManager::Instance();
  const int before = gAlive;
  ResourceHandle a = rm->Get<TestImage>(u"assign/a");
  ResourceHandle& alias = a;
  // With a count of 1, releasing before copying would destroy the object that is about to be
  // assigned.
  a = alias;  // self-assignment keeps the only reference
  ASSERT_TRUE(a);
  EXPECT_EQ(a.UseCount(), 1);
  EXPECT_EQ(gAlive, before + 1);

  ResourceHandle b = rm->Get<TestImage>(u"assign/b");
  ResourceHandle keepB = b;
  a = b;  // a's old resource goes, b's is shared
  EXPECT_EQ(gAlive, before + 1);
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(b.UseCount(), 3);
  // A move takes over the reference of its source, so the count stays at 3 and the source ends up
  // empty.
  ResourceHandle moved = std::move(a);
  EXPECT_FALSE(a);
  EXPECT_EQ(moved.UseCount(), 3);
}

TEST(Resources, FirstTableOfATypeAddsOneDestroyer) {
  // The type is local to this test, so no other test can have made its table already.
  struct OnlyHere : resource::TypedResource<OnlyHere> {
    CXResultEnum DoLoad() override { return CX_OK; }
    CXResultEnum DoUnLoad() override { return CX_OK; }
  };
  auto* rm = ResourceManager::Instance();
  const size_t before = rm->GetDestroyerCount();
  rm->GetMap<OnlyHere>();
  EXPECT_EQ(rm->GetDestroyerCount(), before + 1);
  rm->GetMap<OnlyHere>();
  ResourceHandle h = rm->Get<OnlyHere>(u"x");
  EXPECT_EQ(rm->GetDestroyerCount(), before + 1);
}

TEST(Resources, UncountedHandleNeverReleases) {
  // This object lives on the stack and was never made by the manager, so a release that deleted it
  // would be undefined behaviour. The copied handle has to stay uncounted as well.
  TestImage builtin;
  ResourceHandle h;
  h.SetUncounted(&builtin);
  ResourceHandle copy = h;
  EXPECT_EQ(copy.Get(), &builtin);
  copy.Release();
  h.Release();
  EXPECT_FALSE(builtin.IsLoaded());
}

TEST(ResourcesDeathTest, ReleaseAfterTheManagerIsGoneDoesNothing) {
  // Runs the death test in a freshly started process, so destroying the singletons there leaves
  // the other tests' manager alone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 only if the late release returned and the manager is gone. A crash or a
  // living manager fails the test.
  EXPECT_EXIT(
      {
        ResourceHandle* late = new ResourceHandle(ResourceManager::Instance()->Get<TestImage>(u"late"));
        ResourceHandle copy = *late;
        copy.Release();
        base::DestroyAllSingletons();  // exit teardown: the manager and its tables go
        late->Release();               // must not touch the freed table
        delete late;
        std::_Exit(ResourceManager::IsAlive() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}
