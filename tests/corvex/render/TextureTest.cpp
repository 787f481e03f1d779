/*
 * Checks how an image maps its pixels onto a region of a texture, and how textures and render
 * targets live through device loss and the renderer's deletion. Each test creates its objects
 * through the fixture's renderer and deletes them itself. Hit bits are set directly on a texture
 * and read back through an Image, while device calls are checked by counting their recorded text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/RenderFixture.h"

namespace rendertest {
namespace {

using namespace render;

class TextureTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a renderer that
    // did not start.
    ASSERT_EQ(Init(), CX_OK);
  }
  // A texture whose hit mask marks the pixels that fill() says are opaque.
  Texture* Make(uint32_t w, uint32_t h) {
    Texture* t = nullptr;
    EXPECT_EQ(render->CreateTexture(&t), CX_OK);
    // No fill callback is given, so hit bits stay clear until a test sets them. The caller owns
    // the result.
    EXPECT_EQ(t->CreateFromPixels(w, h, TF_A8R8G8B8, nullptr, nullptr), CX_OK);
    return t;
  }
};

TEST_F(TextureTest, ImageFillingItsTexture) {
  Texture* t = Make(8, 4);
  // The bit index is x + y * width, so bit 19 is pixel (3, 2).
  t->SetHitBit(3 + 2 * 8, true);
  Image image;
  image.SetTextureRegion(t, 8, 4, AtlasRect{0, 0, 1, 1, 0});
  EXPECT_EQ(image.GetAtlasOffsetX(), 0);
  EXPECT_EQ(image.GetAtlasOffsetY(), 0);
  EXPECT_FLOAT_EQ(image.GetAtlasScaleX(), 1.0f);
  EXPECT_FLOAT_EQ(image.GetAtlasScaleY(), 1.0f);
  EXPECT_TRUE(image.HitTest(3, 2));
  EXPECT_FALSE(image.HitTest(2, 2));
  image.Release();
  delete t;
}

TEST_F(TextureTest, AtlasRegionMappingAndHitTests) {
  Texture* atlas = Make(256, 256);
  atlas->SetHitBit(74 + 133 * 256, true);
  Image image;
  // Offset and size are fractions of the 256 x 256 atlas: 0.25 and 0.5 give (64, 128), so image
  // pixel (10, 5) reads atlas pixel (74, 133), the bit set above.
  image.SetTextureRegion(atlas, 50, 20, AtlasRect{0.25f, 0.5f, 50.0f / 256, 20.0f / 256, 1});
  EXPECT_EQ(image.GetAtlasOffsetX(), 64);
  EXPECT_EQ(image.GetAtlasOffsetY(), 128);
  EXPECT_FLOAT_EQ(image.GetAtlasScaleX(), 1.0f);
  EXPECT_TRUE(image.HitTest(10, 5));
  struct Case {
    int32_t x, y;
  } outside[] = {{-1, 0}, {50, 0}, {0, 20}, {0, -1}};
  for (const Case& c : outside) EXPECT_FALSE(image.HitTest(c.x, c.y)) << c.x << "," << c.y;

  // A scaled region (an image of 100 x 40 drawn from 50 x 20 texels) divides by the scale.
  Image scaled;
  scaled.SetTextureRegion(atlas, 100, 40, AtlasRect{0.25f, 0.5f, 50.0f / 256, 20.0f / 256, 1});
  EXPECT_FLOAT_EQ(scaled.GetAtlasScaleX(), 2.0f);
  // Halved, (20, 10) becomes (10, 5) and finds the bit; (10, 5) becomes (5, 2), atlas pixel (69,
  // 130), which is clear.
  EXPECT_TRUE(scaled.HitTest(20, 10));
  EXPECT_FALSE(scaled.HitTest(10, 5));

  // Texture coordinates of set 0 go into the region.
  SVertex2D v[2] = {};
  v[1].u = 1.0f;
  v[1].v = 1.0f;
  // Rewrites the vertices in place: u becomes 0.25 + u * 50 / 256, so 0 and 1 land on the region's
  // edges.
  ASSERT_EQ(image.RemapUV(v, 2, 0, GetVertexFormatOf<SVertex2D>()), CX_OK);
  EXPECT_FLOAT_EQ(v[0].u, 0.25f);
  EXPECT_FLOAT_EQ(v[0].v, 0.5f);
  EXPECT_FLOAT_EQ(v[1].u, 0.25f + 50.0f / 256);
  EXPECT_EQ(image.RemapUV(v, 2, 1, GetVertexFormatOf<SVertex2D>()), CX_FAIL);  // no set 1
  EXPECT_EQ(image.RemapUV(v, 2, 0, GetVertexFormatOf<SVertexGeom>()), CX_FAIL);
  image.Release();
  scaled.Release();
  delete atlas;
}

TEST_F(TextureTest, RenderTargetsNeverHit) {
  RenderTarget* target = nullptr;
  ASSERT_EQ(render->CreateRenderTarget(16, 16, &target, 0), CX_OK);
  EXPECT_FALSE(target->HitTest(1, 1));
  EXPECT_TRUE(target->GetTexture()->IsRenderTarget());
  // After a loss and reset the target exists again.
  render->LostDevice();
  EXPECT_EQ(render->ResetDevice(), CX_OK);
  // Counts the first creation and the one made by the reset.
  EXPECT_EQ(d3d->Count("CreateTexture 16 16 1 0x1 21 0"), 2u);
  target->Release();
  delete target;
}

TEST_F(TextureTest, LoadedTexturesHaveOneLevelAndSurviveLoss) {
  struct Fill {
    static CXResultEnum Run(void* context, int32_t pitch, void* bits) {
      *static_cast<int32_t*>(context) = pitch;
      // Two rows fill either texture: pixel rows of 12 bytes for 3 x 2, block rows of 32 bytes for
      // the 8 x 8 DXT5.
      std::memset(bits, 0xFF, static_cast<size_t>(pitch) * 2);
      return CX_OK;
    }
  };
  int32_t pitch = 0;
  Texture* t = nullptr;
  ASSERT_EQ(render->CreateTexture(&t), CX_OK);
  ASSERT_EQ(t->CreateFromPixels(3, 2, TF_A8R8G8B8, &Fill::Run, &pitch), CX_OK);
  EXPECT_EQ(pitch, 12);
  EXPECT_EQ(d3d->Count("CreateTexture 3 2 1 0x0 21 1"), 1u);
  Texture* dxt = nullptr;
  ASSERT_EQ(render->CreateTexture(&dxt), CX_OK);
  ASSERT_EQ(dxt->CreateFromPixels(8, 8, TF_DXT5, &Fill::Run, &pitch), CX_OK);
  EXPECT_EQ(pitch, 32);  // two 16-byte blocks per row
  EXPECT_EQ(t->CreateFromPixels(0, 2, TF_A8R8G8B8, nullptr, nullptr), CX_FAIL);
  render->LostDevice();
  ASSERT_EQ(render->ResetDevice(), CX_OK);
  EXPECT_EQ(d3d->Count("CreateTexture 8 8"), 1u);  // managed: not made again
  delete t;
  delete dxt;
}

TEST_F(TextureTest, DeviceObjectsMayOutliveTheRenderer) {
  Texture* t = Make(4, 4);
  RenderTarget* target = nullptr;
  ASSERT_EQ(render->CreateRenderTarget(8, 8, &target, 0), CX_OK);
  delete render;  // as at exit, when resources go after the renderer
  // The fixture's pointer would otherwise still name the deleted renderer.
  render = nullptr;
  EXPECT_EQ(t->GetRender(), nullptr);
  EXPECT_EQ(t->CreateFromPixels(4, 4, TF_A8R8G8B8, nullptr, nullptr), CX_FAIL);
  // Without a renderer, creating fails but restoring still reports success.
  EXPECT_EQ(t->Restore(), CX_OK);
  delete t;
  target->Release();
  delete target;
}

}  // namespace
}  // namespace rendertest
