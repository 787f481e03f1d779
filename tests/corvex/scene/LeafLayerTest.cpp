// The drawing leaves: image anchors and pixel hits, text measuring and pixel alignment, and
// what a leaf's draw leaves behind in the drawing context, through the real back end on the
// recording device.
#include <gtest/gtest.h>

#include <memory>

#include "TestImages.h"
#include "corvex/render/BMFont.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/RenderDX9.h"
#include "corvex/render/Texture.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/ParticlesLayer.h"
#include "corvex/scene/TextLayer.h"
#include "platform/headless/RecordingDevice.h"

using scenetest::MakeImage;
using scenetest::MaskTexture;

namespace {

// Counts presses and leaves the listener's state untouched, which the routing treats as handled.
class Taker : public layer::HitTestListener {
 public:
  CXResultEnum OnMouseDown(const math::Point3&, int32_t) override {
    ++hits;
    return CX_OK;
  }
  int hits = 0;
};

}  // namespace

TEST(ImageLayer, HitRectangleFollowsTheAnchors) {
  struct Case {
    int32_t h, v;
    float x0, y0, x1, y1;
  };
  // For a 64 by 32 image, anchor 0 starts the rectangle at the layer's origin, 1 ends it there and
  // 2 centres it. The last case mixes two anchors to show that the axes are independent.
  const Case cases[] = {{0, 0, 0, 0, 64, 32}, {1, 1, -64, -32, 0, 0}, {2, 2, -32, -16, 32, 16}, {2, 0, -32, 0, 32, 32}};
  MaskTexture texture(64, 32);
  for (const Case& c : cases) {
    layer::ImageLayer l;
    // The flag hands the image over to the layer; the texture stays with the test and is declared
    // first, so it outlives the layers.
    l.SetImage(MakeImage(&texture, 64, 32), true);
    l.SetAnchor(c.h, c.v);
    // The hit rectangle is rebuilt by the update, so it is read after it.
    l.UpdateBounds();
    EXPECT_FLOAT_EQ(l.GetHitRect().min.x, c.x0) << c.h << c.v;
    EXPECT_FLOAT_EQ(l.GetHitRect().min.y, c.y0) << c.h << c.v;
    EXPECT_FLOAT_EQ(l.GetHitRect().max.x, c.x1) << c.h << c.v;
    EXPECT_FLOAT_EQ(l.GetHitRect().max.y, c.y1) << c.h << c.v;
  }
}

TEST(ImageLayer, PixelTestOfTheCentredImage) {
  MaskTexture texture(64, 32);
  layer::ImageLayer l;
  l.SetImage(MakeImage(&texture, 64, 32), true);
  l.SetAnchor(2, 2);
  EXPECT_TRUE(l.HitTestPoint(math::Point3(-32.0f, -16.0f, 0.0f)));  // pixel (0, 0)
  // The point is moved by half the size and rounded: 31.6 + 32 = 63.6 becomes pixel 64, one past
  // the end. With 31.4 the sum 63.4 becomes 63, the last column.
  EXPECT_FALSE(l.HitTestPoint(math::Point3(31.6f, 0.0f, 0.0f)));    // pixel (64, 16): outside
  EXPECT_TRUE(l.HitTestPoint(math::Point3(31.4f, 0.0f, 0.0f)));
  texture.SetHitBit(0, false);  // a transparent pixel takes no hit
  EXPECT_FALSE(l.HitTestPoint(math::Point3(-32.0f, -16.0f, 0.0f)));
  // A coordinate far beyond the range of a 32-bit integer has to miss as well.
  EXPECT_FALSE(l.HitTestPoint(math::Point3(1e30f, 0.0f, 0.0f)));
}

TEST(ImageLayer, SetImageRebuildsTheHitRectangle) {
  MaskTexture texture(64, 32);
  layer::RectHitLayer root;
  root.SetRect(0, 0, 1000, 1000);
  layer::ImageLayer l;
  Taker taker;
  l.SetHitTestListener(&taker);
  root.AddChild(&l);
  l.SetImage(MakeImage(&texture, 10, 10), true);
  bool handled = false;
  // The point 20, 5 lies outside the 10 by 10 image, and the root has no listener to take it
  // instead.
  root.RouteMouseDown(math::Point3(20, 5, 0), layer::OnMouseDown{1}, handled);
  EXPECT_FALSE(handled);
  l.SetImage(MakeImage(&texture, 64, 32), true);  // the old owned image is deleted here
  EXPECT_FALSE(l.IsHitRectValid());
  // No update is called in between: the routing itself has to bring the stale rectangle up to date
  // before testing it.
  root.RouteMouseDown(math::Point3(20, 5, 0), layer::OnMouseDown{1}, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(taker.hits, 1);
}

TEST(ImageLayer, MirroredImageCanBeHit) {
  MaskTexture texture(64, 32);
  layer::RectHitLayer root;
  root.SetRect(0, 0, 1000, 1000);
  layer::ImageLayer l;
  Taker taker;
  l.SetHitTestListener(&taker);
  l.SetImage(MakeImage(&texture, 64, 32), true);
  l.SetPosition(200.0f, 100.0f, 0.0f);
  l.SetScaleX(-1.0f);
  root.AddChild(&l);
  bool handled = false;
  // Mirrored, the image spans 136 to 200 in x. The point turns into (150 - 200) / -1 = 50 and 110
  // - 100 = 10, inside 64 by 32.
  root.RouteMouseDown(math::Point3(150, 110, 0), layer::OnMouseDown{1}, handled);
  EXPECT_TRUE(handled);
}

namespace {

// Sets up the renderer on a recording device, with a white texture and a one-glyph font, so that
// tests can draw whole frames and count the device calls afterwards.
class RecordedFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = new d3d9::RecordingDirect3D();
    // Installed before the renderer is made, so that the renderer finds the recording interface
    // when it starts up.
    d3d->Install();
    r = std::make_unique<render::RenderDX9>();
    render::RenderInitParam p;
    p.width = 320;
    p.height = 240;
    p.windowed = 1;
    ASSERT_EQ(r->InitRender(nullptr, p), CX_OK);
    ASSERT_EQ(r->CreateTexture(&texture), CX_OK);
    ASSERT_EQ(texture->CreateFromPixels(16, 16, render::TF_A8R8G8B8, &Fill, nullptr), CX_OK);

    render::BMFontInfo& info = font.EditInfo();
    info.pages.push_back(MakeImage(texture, 16, 16));
    render::BMFontGlyph a;
    a.width = 8;
    a.height = 10;
    // Text widths in the tests follow from this advance: one letter measures 10 and three measure
    // 30.
    a.xAdvance = 10;
    info.glyphs[u'a'] = a;
    font.SetMetrics(10.0f, 7.5f, 0.0f);
    // The font is a member of the fixture, so the handle refers to it without sharing its
    // ownership.
    fontHandle.SetUncounted(&font);
  }
  void TearDown() override {
    // Things go in reverse order of dependence: the handle before the font's pages, the pages
    // before the texture they show, the texture before the renderer, and the renderer before the
    // device interface.
    fontHandle.Release();
    font.UnloadPages();
    delete texture;
    r.reset();
    d3d9::RecordingDirect3D::Uninstall();
    d3d->Release();
  }
  static CXResultEnum Fill(void*, int32_t pitch, void* bits) {
    for (int y = 0; y < 16; ++y) {
      // The pitch is in bytes and may exceed the 64 bytes that 16 pixels take, so each row is
      // found from it and not from the width.
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + y * pitch);
      for (int x = 0; x < 16; ++x) row[x] = 0xFFFFFFFFu;
    }
    return CX_OK;
  }
  // One frame; fn draws with the context.
  template <typename F>
  void Frame(F fn) {
    // Clears the recording, so later counts cover this frame alone.
    d3d->Clear();
    // A fatal assertion in a helper leaves just the helper, so after a failure here the test body
    // still runs on.
    ASSERT_TRUE(r->PrepareFrame());
    ASSERT_EQ(r->BeginScene(), CX_OK);
    {
      // The context ends with this block, before the scene is closed. A caller copies out what it
      // wants to check later.
      render::Graphics g(r.get());
      fn(g);
    }
    ASSERT_EQ(r->EndScene(), CX_OK);
    ASSERT_EQ(r->ExecuteCommands(), CX_OK);
  }

  d3d9::RecordingDirect3D* d3d = nullptr;
  std::unique_ptr<render::RenderDX9> r;
  render::Texture* texture = nullptr;
  render::BMFont font;
  resource::ResourceHandle fontHandle;
};

}  // namespace

TEST_F(RecordedFrame, ImageLayerDrawsAndPutsTheContextBack) {
  layer::Layer parent;
  layer::ImageLayer image;
  image.SetImage(MakeImage(texture, 16, 16), true);
  image.SetColor(1.0f, 0.5f, 0.25f, 1.0f);
  parent.SetAlpha(0.5f);
  parent.AddChild(&image);
  math::Transform3D* transformBefore = nullptr;
  math::Point4 colorBefore, colorDuring;
  int32_t modeAfter = -1, blendAfter = -1;
  // Values are set to something unusual before the draw, so that restoring them can be told from
  // resetting them to defaults.
  Frame([&](render::Graphics& g) {
    g.SetColor(0.1f, 0.2f, 0.3f, 0.4f);
    g.SetShaderMode(render::SHADER_TINT);
    transformBefore = g.mVertexTransform;
    colorBefore = g.GetColor();
    EXPECT_EQ(parent.Draw(&g), CX_OK);
    colorDuring = g.GetColor();
    modeAfter = g.GetShaderMode();
    blendAfter = g.GetBlendMode();
    // The pointer itself is compared: the context must not go on pointing at a transform that
    // belongs to a layer.
    EXPECT_EQ(g.mVertexTransform, transformBefore);
  });
  EXPECT_EQ(d3d->Count("DrawIndexedPrimitive"), 1u);
  EXPECT_FLOAT_EQ(colorDuring.x, colorBefore.x);
  EXPECT_FLOAT_EQ(colorDuring.w, colorBefore.w);
  EXPECT_EQ(modeAfter, render::SHADER_TINT);
  EXPECT_EQ(blendAfter, 1);  // the blend mode is left as the leaf set it
  // The parent's 0.5 times the image's own 1.0.
  EXPECT_FLOAT_EQ(image.GetEffectiveAlpha(), 0.5f);
}

TEST_F(RecordedFrame, TextLayerRestoresTheContextFontNullIncluded) {
  layer::TextLayer text(fontHandle, u"aa", 0.0f, 0.0f, 0, 1);
  render::BMFont other;
  // Both variables start with the opposite of what is expected, so a frame that never ran could
  // not pass.
  render::Font* afterNull = &other;
  render::Font* afterOther = nullptr;
  Frame([&](render::Graphics& g) {
    // Null is a state to be restored like any other; otherwise the layer's font would stay in the
    // context.
    g.mFont = nullptr;
    text.Draw(&g);
    afterNull = g.mFont;
    g.mFont = &other;
    text.Draw(&g);
    afterOther = g.mFont;
  });
  EXPECT_EQ(afterNull, nullptr);
  EXPECT_EQ(afterOther, &other);
  EXPECT_GE(d3d->Count("DrawIndexedPrimitive"), 1u);
}

TEST_F(RecordedFrame, TextLayerMeasuresAgainAfterSetTextAndSetFont) {
  layer::TextLayer text(fontHandle, u"a", 0.0f, 0.0f, 0, 1);
  text.UpdateBounds();
  EXPECT_FLOAT_EQ(text.GetHitRect().max.x, 10.0f);
  text.SetText(u"aaa");
  // Setting the text just marks the rectangle as out of date; the measuring waits for the next
  // update.
  EXPECT_FALSE(text.IsHitRectValid());
  text.UpdateBounds();
  EXPECT_FLOAT_EQ(text.GetHitRect().max.x, 30.0f);
  // Without a font there is nothing to measure with, so the rectangle becomes empty instead of
  // keeping its width of 30.
  text.SetFont(resource::ResourceHandle());
  text.UpdateBounds();
  EXPECT_TRUE(text.GetHitRect().IsEmpty());
  layer::TextLayer empty(fontHandle, u"", 0.0f, 0.0f, 0, 1);
  empty.UpdateBounds();
  EXPECT_TRUE(empty.GetHitRect().IsEmpty());
}

TEST(TextLayerFont, SetFontReleasesTheOldHandle) {
  auto* manager = resource::ResourceManager::Instance();
  resource::ResourceHandle first = manager->Get<render::BMFont>(u"scene-test/first");
  resource::ResourceHandle second = manager->Get<render::BMFont>(u"scene-test/second");
  {
    layer::TextLayer text(first, u"", 0.0f, 0.0f, 0, 1);
    // One use is the local handle, the other is the copy the layer holds.
    EXPECT_EQ(first.UseCount(), 2);
    text.SetFont(second);
    EXPECT_EQ(first.UseCount(), 1);
    EXPECT_EQ(second.UseCount(), 2);
  }
  // Destroying the layer gives its copy back, which leaves the local handle.
  EXPECT_EQ(second.UseCount(), 1);
}

TEST_F(RecordedFrame, AlignToPixelsPutsTheTopLeftOnAWholePixel) {
  layer::TextLayer text(fontHandle, u"a", 0.0f, 0.0f, 0, 1);
  text.SetAlignment(0, 3);  // on the base line: the box starts 7.5 above the layer
  text.SetPosition(10.0f, 10.0f, 0.0f);
  // The top edge lies at 10 - 7.5 = 2.5. It is moved up to 2, which takes the layer from 10 to
  // 9.5, while x is whole already.
  text.AlignToPixels();
  EXPECT_FLOAT_EQ(text.GetPosition().x, 10.0f);
  EXPECT_FLOAT_EQ(text.GetPosition().y, 9.5f);
  EXPECT_FALSE(text.IsBoundsValid());
  text.UpdateBounds();
  // The bounds were made valid just before, so their staying valid shows that the position was not
  // set again.
  text.AlignToPixels();  // already on a pixel: nothing changes
  EXPECT_TRUE(text.IsBoundsValid());

  layer::TextLayer unmeasured(resource::ResourceHandle(), u"a", 0.0f, 0.0f, 0, 1);
  unmeasured.SetPosition(10.25f, 20.5f, 0.0f);
  unmeasured.AlignToPixels();  // no font: stays where it is
  EXPECT_FLOAT_EQ(unmeasured.GetPosition().x, 10.25f);
  EXPECT_FLOAT_EQ(unmeasured.GetPosition().y, 20.5f);
}

TEST_F(RecordedFrame, EmptyLeavesDrawNothing) {
  layer::Layer root;
  layer::ImageLayer image;
  layer::TextLayer text(resource::ResourceHandle(), u"x", 0.0f, 0.0f, 0, 1);
  // No image, font or particles are given to these leaves, so each has to return success from its
  // draw without sending anything to the device.
  layer::ParticlesLayer particles;
  root.AddChild(&image);
  root.AddChild(&text);
  root.AddChild(&particles);
  Frame([&](render::Graphics& g) { EXPECT_EQ(root.Draw(&g), CX_OK); });
  EXPECT_EQ(d3d->Count("DrawIndexedPrimitive"), 0u);
  EXPECT_FALSE(particles.HitTestPoint(math::Point3()));
}
