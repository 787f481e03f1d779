#include <gtest/gtest.h>

#include "support/RenderFixture.h"

namespace rendertest {
namespace {

using namespace render;

class CacheTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    ASSERT_EQ(Init(), CX_OK);
    cache = render->GetVertexCacheOf<SVertex2D>();
    ASSERT_NE(cache, nullptr);
  }
  VertexCache<SVertex2D>* cache = nullptr;
  SVertex2D* data = nullptr;
  VertexCache<SVertex2D>::Allocation a;
};

TEST_F(CacheTest, FormatCodesAndRegistry) {
  const auto& formats = GetVertexFormats();
  ASSERT_EQ(formats.size(), 3u);
  struct Case {
    int id;
    uint32_t fvf, stride, cache, chunk;
  } cases[] = {{0, 0x41C2, 32, 40960, 10240}, {1, 0x42, 16, 5120, 1024}, {2, 0x4102, 24, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(formats[c.id].id, c.id);
    EXPECT_EQ(formats[c.id].fvf, c.fvf) << c.id;
    EXPECT_EQ(formats[c.id].stride, c.stride);
    EXPECT_EQ(formats[c.id].cacheSize, c.cache);
    EXPECT_EQ(formats[c.id].chunkSize, c.chunk);
  }
  EXPECT_EQ(formats[0].position.name, "pos");
  ASSERT_EQ(formats[0].texCoordSets.size(), 1u);
  EXPECT_EQ(formats[0].texCoordSets[0], (std::pair<int32_t, uint32_t>{2, 24}));
  EXPECT_EQ(render->GetVertexCache(2), nullptr);  // no cache for the unused layout
}

TEST_F(CacheTest, RequestTable) {
  EXPECT_EQ(cache->Request(4, &data, &a), CX_FAIL);  // before Begin
  ASSERT_EQ(render->BeginScene(), CX_OK);
  ASSERT_EQ(cache->Request(4, &data, &a), CX_OK);
  EXPECT_EQ(a.first, 0u);
  EXPECT_EQ(a.count, 4u);
  EXPECT_EQ(a.buffer, &cache->GetMainBuffer());
  ASSERT_EQ(cache->Request(4, &data, &a), CX_OK);
  EXPECT_EQ(a.first, 4u);
  // Fill the main buffer to 40958.
  ASSERT_EQ(cache->Request(40950, &data, &a), CX_OK);
  ASSERT_EQ(cache->GetMainBuffer().GetImpl()->GetUsed(), 40958u);
  ASSERT_EQ(cache->Request(4, &data, &a), CX_OK);
  EXPECT_EQ(cache->GetExtraCount(), 1u);
  EXPECT_EQ(a.buffer, cache->GetExtra(0));
  EXPECT_EQ(a.first, 0u);
  EXPECT_EQ(cache->GetExtra(0)->GetImpl()->GetCapacity(), 10240u);
  ASSERT_EQ(cache->Request(2, &data, &a), CX_OK);
  EXPECT_EQ(a.buffer, &cache->GetMainBuffer());
  EXPECT_EQ(a.first, 40958u);
  // A run larger than a chunk gets a buffer of its own size instead of being dropped.
  ASSERT_EQ(cache->Request(10241, &data, &a), CX_OK);
  EXPECT_EQ(cache->GetExtraCount(), 2u);
  EXPECT_EQ(cache->GetExtra(1)->GetImpl()->GetCapacity(), 10241u);
  // 16-bit indices cannot address past 65536 vertices of one buffer.
  EXPECT_EQ(cache->Request(70000, &data, &a), CX_FAIL);
  EXPECT_EQ(cache->GetExtraCount(), 2u);
  ASSERT_EQ(render->EndScene(), CX_OK);
  EXPECT_FALSE(cache->GetMainBuffer().GetImpl()->IsLocked());
  EXPECT_FALSE(cache->GetExtra(0)->GetImpl()->IsLocked());
  // After a new Begin the next request starts at 0 in the main buffer.
  ASSERT_EQ(render->BeginScene(), CX_OK);
  ASSERT_EQ(cache->Request(4, &data, &a), CX_OK);
  EXPECT_EQ(a.first, 0u);
  EXPECT_EQ(a.buffer, &cache->GetMainBuffer());
  ASSERT_EQ(render->EndScene(), CX_OK);
}

// Past the main buffer, each request goes to the first extra buffer with room for it, however
// the sizes before it ran: a small request still fills the tail of an early buffer that a
// larger one passed over, in the same scene and in the next.
TEST_F(CacheTest, ExtraBuffersServeTheFirstThatFits) {
  struct Step {
    uint32_t count;
    size_t extra;  // which extra buffer serves it
    uint32_t first;
  };
  const Step steps[] = {
      {10000, 0, 0},  // 240 left in extra 0
      {300, 1, 0},    {300, 1, 300}, {200, 0, 10000}, {6, 0, 10200}, {300, 1, 600},
      {34, 0, 10206}, {6, 1, 900},   {9940, 2, 0},    {4, 1, 906},   {6, 1, 910},
  };
  for (int scene = 0; scene < 2; ++scene) {
    ASSERT_EQ(render->BeginScene(), CX_OK);
    ASSERT_EQ(cache->Request(40960, &data, &a), CX_OK);
    for (const Step& s : steps) {
      ASSERT_EQ(cache->Request(s.count, &data, &a), CX_OK) << s.count;
      EXPECT_EQ(a.buffer, cache->GetExtra(s.extra)) << "scene " << scene << ", " << s.count << " at " << s.first;
      EXPECT_EQ(a.first, s.first) << "scene " << scene << ", " << s.count;
    }
    EXPECT_EQ(cache->GetExtraCount(), 3u);
    ASSERT_EQ(render->EndScene(), CX_OK);
  }
}

TEST_F(CacheTest, BeginTwiceAndEndUnbegun) {
  IndexCache* indices = render->GetIndexCache();
  EXPECT_EQ(indices->End(), CX_FAIL);
  EXPECT_EQ(indices->Begin(), CX_OK);
  EXPECT_EQ(indices->Begin(), CX_FAIL);
  EXPECT_EQ(indices->End(), CX_OK);
  unsigned short* i = nullptr;
  IndexCache::Allocation ia;
  ASSERT_EQ(render->BeginScene(), CX_OK);
  ASSERT_EQ(indices->Request(2000, &i, &ia), CX_OK);
  EXPECT_EQ(ia.first, 0u);
  EXPECT_EQ(indices->GetMainBuffer().GetImpl()->GetCapacity(), 10240u);
  EXPECT_EQ(indices->GetChunkSize(), 1024u);
  EXPECT_EQ(indices->GetMainBuffer().GetImpl()->GetElementSize(), 2u);
  ASSERT_EQ(render->EndScene(), CX_OK);
}

TEST_F(CacheTest, BufferAllocateAndCreateTwice) {
  Buffer* main = cache->GetMainBuffer().GetImpl();
  void* p = nullptr;
  uint32_t granted = 7;
  EXPECT_EQ(main->Allocate(4, &p, &granted), CX_FAIL);  // not locked
  ASSERT_EQ(main->Lock(), CX_OK);
  EXPECT_EQ(main->Lock(), CX_FAIL);
  ASSERT_EQ(main->Allocate(40958, &p, &granted), CX_OK);
  ASSERT_EQ(main->Allocate(4, &p, &granted), CX_OK);
  EXPECT_EQ(granted, 2u);  // what was left
  ASSERT_EQ(main->Allocate(4, &p, &granted), CX_OK);
  EXPECT_EQ(granted, 0u);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(main->Unlock(), CX_OK);
  EXPECT_EQ(main->Unlock(), CX_FAIL);
  EXPECT_EQ(cache->GetMainBuffer().GetImpl()->Create(GetVertexFormatOf<SVertex2D>(), 4, 1), CX_FAIL);
}

}  // namespace
}  // namespace rendertest
