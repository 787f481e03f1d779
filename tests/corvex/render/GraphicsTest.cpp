/*
 * Draws through Graphics on a TestRender, which keeps the replayed draw calls with their vertices
 * and state, and compares them with worked-out values. Frame runs the given lambda inside a scene,
 * and the results are read from r.draws once it returns. A drawing call gives back a command
 * object that records its quad when it is destroyed, so a chained statement draws at its semicolon
 * and a named command at the end of its scope. Quads that share state can be merged into one draw,
 * hence the separate helpers that count and pick quads. Positions come out half a pixel to the
 * left and up, and many checks add 0.5 back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "corvex/render/Graphics.h"
#include "corvex/render/Render.h"
#include "corvex/render/Shader.h"
#include "corvex/render/Texture.h"
#include "support/TestRender.h"

namespace render {
namespace {

using drawtest::DrawCall;
using drawtest::TestRender;

class GraphicsTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the renderer and its list of draws start
  // fresh. A failed Init here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(r.Init(), CX_OK); }

  // The four distinct corners of a quad drawn as two triangles (index order 0 1 2 0 2 3).
  static void Corners(const DrawCall& d, float* xs, float* ys) {
    ASSERT_EQ(d.vertices.size(), 6u);
    // The expanded vertices follow the index order, so position 5 holds corner 3. The corners run
    // top left, top right, bottom right, bottom left.
    const int order[4] = {0, 1, 2, 5};
    for (int i = 0; i < 4; ++i) {
      xs[i] = d.vertices[static_cast<size_t>(order[i])].x;
      ys[i] = d.vertices[static_cast<size_t>(order[i])].y;
    }
  }
  // Quad q of everything drawn (draws of unchanged state are merged by the renderer).
  DrawCall QuadAt(size_t q) const {
    // Only the vertices are filled in, so texture and other state must be read from r.draws. A q
    // past the end gives too few vertices, which the size check in Corners reports.
    DrawCall d;
    const auto all = r.AllVertices();
    for (size_t i = 6 * q; i < 6 * q + 6 && i < all.size(); ++i) d.vertices.push_back(all[i]);
    return d;
  }

  TestRender r;
};

TEST(PackColorTest, ChannelsWrapAndTintTravelsInSpecular) {
  EXPECT_EQ(PackColor(math::Point4(1, 1, 1, 1)), 0xFFFFFFFFu);
  // Channels are multiplied by 255 and cut, not rounded: 0.5 gives 127, or 7F. Values above 1 are
  // not clamped but keep their low 8 bits: 382 - 256 = 126, or 7E.
  EXPECT_EQ(PackColor(math::Point4(1, 0.5f, 0, 1)), 0xFFFF7F00u);
  EXPECT_EQ(PackColor(math::Point4(1.5f, 0, 0, 1)), 0xFF7E0000u);  // 382 mod 256
  EXPECT_EQ(PackColor(math::Point4(0, 0, 0, 0.5f)), 0x7F000000u);
  EXPECT_EQ(PackTint(0.0f), 0x000000FFu);
  EXPECT_EQ(PackTint(1.0f), 0x0000FF00u);
  // Green holds the tint and blue the rest up to 255: 127 and 128.
  EXPECT_EQ(PackTint(0.5f), 0x00007F80u);
}

TEST_F(GraphicsTest, AFreshContextDrawsAnImageWhiteAlphaBlendedAndUnclipped) {
  Image* image = r.MakeImage(64, 32);
  r.Frame([&] {
    Graphics g(&r);
    g.DrawImage(image);
  });
  ASSERT_EQ(r.draws.size(), 1u);
  const DrawCall& d = r.draws[0];
  EXPECT_TRUE(d.indexed);
  EXPECT_EQ(d.type, PT_TRIANGLELIST);
  EXPECT_EQ(d.primitives, 2u);
  EXPECT_EQ(d.blend, BLEND_ALPHA);
  EXPECT_EQ(d.scissor, 0);
  EXPECT_EQ(d.shader, r.GetTexturedMultShader()->GetImpl());
  EXPECT_EQ(d.texture, image->GetTexture());
  float xs[4], ys[4];
  Corners(d, xs, ys);
  // Direct3D 9 puts pixel centres at whole coordinates, so the quad is moved by half a pixel to
  // line texels up with pixels: 64 becomes 63.5.
  EXPECT_FLOAT_EQ(xs[0], -0.5f);
  EXPECT_FLOAT_EQ(ys[0], -0.5f);
  EXPECT_FLOAT_EQ(xs[2], 63.5f);
  EXPECT_FLOAT_EQ(ys[2], 31.5f);
  for (const auto& v : d.vertices) {
    EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v.specular, 0x000000FFu);  // no tint: green 0, blue 255
    EXPECT_FLOAT_EQ(v.z, 0.0f);
  }
  EXPECT_FLOAT_EQ(d.vertices[1].u, 1.0f);
  EXPECT_FLOAT_EQ(d.vertices[2].v, 1.0f);
}

TEST_F(GraphicsTest, AnchorFlipSourceAndAtlas) {
  Image* image = r.MakeImage(64, 32);
  // The image's own range of 0 to 1 is squeezed into this region: u runs from 0.25 to 0.25 + 0.5 =
  // 0.75 and v from 0.5 to 0.5 + 0.25 = 0.75.
  AtlasRect region;
  region.leftU = 0.25f;
  region.topV = 0.5f;
  region.extentU = 0.5f;
  region.extentV = 0.25f;
  region.inAtlas = 1;
  Image* inAtlas = r.MakeAtlasImage(r.MakeTexture(128, 128), 64, 32, region);
  r.Frame([&] {
    Graphics g(&r);
    g.DrawImage(image).Align(2, 1);
    g.DrawImage(image).Flip(1, 0);
    // In a 64 x 32 image this part spans u from 16 / 64 = 0.25 to 48 / 64 = 0.75 and v from 8 / 32
    // = 0.25 to 24 / 32 = 0.75.
    g.DrawImagePart(image, math::Rect(16, 8, 32, 16));
    g.DrawImage(inAtlas);
  });
  ASSERT_EQ(r.QuadCount(), 4u);
  float xs[4], ys[4];
  Corners(QuadAt(0), xs, ys);  // centred horizontally, bottom at the origin
  EXPECT_FLOAT_EQ(xs[0] + 0.5f, -32.0f);
  EXPECT_FLOAT_EQ(xs[2] + 0.5f, 32.0f);
  EXPECT_FLOAT_EQ(ys[0] + 0.5f, -32.0f);
  EXPECT_FLOAT_EQ(ys[2] + 0.5f, 0.0f);
  const auto flipped = QuadAt(1).vertices;
  EXPECT_FLOAT_EQ(flipped[0].u, 1.0f);  // left corners take u = 1
  EXPECT_FLOAT_EQ(flipped[1].u, 0.0f);
  const auto part = QuadAt(2).vertices;  // natural size at the origin
  EXPECT_FLOAT_EQ(part[2].x + 0.5f, 32.0f);
  EXPECT_FLOAT_EQ(part[0].u, 0.25f);
  EXPECT_FLOAT_EQ(part[0].v, 0.25f);
  EXPECT_FLOAT_EQ(part[2].u, 0.75f);
  EXPECT_FLOAT_EQ(part[2].v, 0.75f);
  ASSERT_EQ(r.draws.back().texture, inAtlas->GetTexture());
  const auto atlas = QuadAt(3).vertices;  // remapped into the region
  EXPECT_FLOAT_EQ(atlas[0].u, 0.25f);
  EXPECT_FLOAT_EQ(atlas[0].v, 0.5f);
  EXPECT_FLOAT_EQ(atlas[2].u, 0.75f);
  EXPECT_FLOAT_EQ(atlas[2].v, 0.75f);
}

TEST_F(GraphicsTest, ColourAndTintGoIntoEveryVertex) {
  Image* image = r.MakeImage(8, 8);
  r.Frame([&] {
    Graphics g(&r);
    // The alpha of 1.5 wraps to 7E just as a colour channel does.
    g.SetColor(1.0f, 0.5f, 0.0f, 1.5f);
    g.mTintFactor = 0.5f;
    g.DrawImage(image);
  });
  ASSERT_EQ(r.draws.size(), 1u);
  for (const auto& v : r.draws[0].vertices) {
    EXPECT_EQ(v.diffuse, 0x7EFF7F00u);
    EXPECT_EQ(v.specular, 0x00007F80u);
  }
}

TEST_F(GraphicsTest, ChainedCommandsDrawExactlyOnce) {
  Image* image = r.MakeImage(64, 32);
  r.Frame([&] {
    Graphics g(&r);
    g.DrawImage(image).Translate(10, 20);
    // Steps apply in the order written: the left edge is (0 + 10) x 2 = 20 and the right edge (64
    // + 10) x 2 = 148. Scaling first would leave the left edge at 10.
    g.DrawImage(image).Translate(10, 0).Scale(2.0f);
    g.DrawImage(image).Scale(0.5f, 2.0f);
    math::Transform2D t;
    t.Translate(3, 4);
    g.DrawImage(image).Transform(t);
  });
  ASSERT_EQ(r.QuadCount(), 4u);  // one quad per statement
  float xs[4], ys[4];
  Corners(QuadAt(0), xs, ys);
  EXPECT_FLOAT_EQ(xs[0] + 0.5f, 10.0f);
  EXPECT_FLOAT_EQ(ys[0] + 0.5f, 20.0f);
  EXPECT_FLOAT_EQ(xs[2] + 0.5f, 74.0f);
  Corners(QuadAt(1), xs, ys);  // the offset is scaled too
  EXPECT_FLOAT_EQ(xs[0] + 0.5f, 20.0f);
  EXPECT_FLOAT_EQ(xs[2] + 0.5f, 148.0f);
  EXPECT_FLOAT_EQ(ys[2] + 0.5f, 64.0f);
  Corners(QuadAt(2), xs, ys);
  EXPECT_FLOAT_EQ(xs[2] + 0.5f, 32.0f);
  EXPECT_FLOAT_EQ(ys[2] + 0.5f, 64.0f);
  Corners(QuadAt(3), xs, ys);
  EXPECT_FLOAT_EQ(xs[0] + 0.5f, 3.0f);
  EXPECT_FLOAT_EQ(ys[0] + 0.5f, 4.0f);
}

TEST_F(GraphicsTest, ConvertedCommandsAreDisarmed) {
  Image* image = r.MakeImage(4, 4);
  r.Frame([&] {
    Graphics g(&r);
    // A named command lives to the end of the lambda, so it could still draw there; the checks
    // below show that it gives this up once another command is made from it.
    auto base = g.DrawImage(image);
    EXPECT_TRUE(base.IsArmed());
    {
      // The right to draw moves along to the new command, which uses it when the inner block
      // closes. Without that hand-over, one statement with two steps would draw several quads.
      auto moved = base.Translate(1, 1);
      EXPECT_FALSE(base.IsArmed());
      EXPECT_TRUE(moved.IsArmed());
      auto again = base.Translate(2, 2);  // from a disarmed command: draws nothing
      EXPECT_FALSE(again.IsArmed());
    }
    EXPECT_EQ(r.GetCommandBuffer().GetSize() > 0, true);
  });
  EXPECT_EQ(r.QuadCount(), 1u);
}

TEST_F(GraphicsTest, ScaledImageMapsIntoTheDestination) {
  Image* image = r.MakeImage(64, 32);
  r.Frame([&] {
    Graphics g(&r);
    g.DrawImageScaled(image, math::Rect(100, 50, 128, 128));
    // The destination alone sets the size on screen: both right and bottom edges are 10 + 64 = 74,
    // although the source part is 32 x 16.
    g.DrawImagePartScaled(image, math::Rect(0, 0, 32, 16), math::Rect(10, 10, 64, 64));
  });
  ASSERT_EQ(r.QuadCount(), 2u);
  float xs[4], ys[4];
  Corners(QuadAt(0), xs, ys);
  EXPECT_FLOAT_EQ(xs[0] + 0.5f, 100.0f);
  EXPECT_FLOAT_EQ(ys[0] + 0.5f, 50.0f);
  EXPECT_FLOAT_EQ(xs[2] + 0.5f, 228.0f);
  EXPECT_FLOAT_EQ(ys[2] + 0.5f, 178.0f);
  Corners(QuadAt(1), xs, ys);
  EXPECT_FLOAT_EQ(xs[2] + 0.5f, 74.0f);
  EXPECT_FLOAT_EQ(ys[2] + 0.5f, 74.0f);
}

TEST_F(GraphicsTest, RectanglesAndLinesUseTheGeometryShader) {
  r.Frame([&] {
    Graphics g(&r);
    g.SetColor(1, 0, 0, 1);
    g.FillRect(math::Rect(10, 20, 30, 40));
    // A line goes out as two plain vertices, so it can't share the indexed triangle draw of the
    // rectangle.
    g.DrawLine(0, 0, 10, 0);
  });
  ASSERT_EQ(r.draws.size(), 2u);
  const DrawCall& rect = r.draws[0];
  EXPECT_TRUE(rect.indexed);
  EXPECT_EQ(rect.type, PT_TRIANGLELIST);
  EXPECT_EQ(rect.primitives, 2u);  // six indices
  EXPECT_EQ(rect.shader, r.GetGeomShader()->GetImpl());
  EXPECT_EQ(rect.format, VertexFormatId<SVertexGeom>::value);
  float xs[4], ys[4];
  Corners(rect, xs, ys);
  EXPECT_FLOAT_EQ(xs[0], 9.5f);
  EXPECT_FLOAT_EQ(ys[0], 19.5f);
  EXPECT_FLOAT_EQ(xs[1], 39.5f);
  EXPECT_FLOAT_EQ(ys[1], 19.5f);
  EXPECT_FLOAT_EQ(xs[2], 39.5f);
  EXPECT_FLOAT_EQ(ys[2], 59.5f);
  EXPECT_FLOAT_EQ(xs[3], 9.5f);
  EXPECT_FLOAT_EQ(ys[3], 59.5f);
  EXPECT_EQ(rect.vertices[0].diffuse, 0xFFFF0000u);
  const DrawCall& line = r.draws[1];
  EXPECT_FALSE(line.indexed);
  EXPECT_EQ(line.type, PT_LINELIST);
  EXPECT_EQ(line.primitives, 1u);  // two vertices, no indices
  ASSERT_EQ(line.vertices.size(), 2u);
  EXPECT_FLOAT_EQ(line.vertices[1].x, 9.5f);
}

TEST_F(GraphicsTest, CustomPrimitiveCounts) {
  struct Case {
    int32_t type;
    uint32_t vertices;
    bool indexed;
    uint32_t expected;
  };
  // The expected counts follow from the type: 2 / 2 = 1 for a line list, 4 - 1 = 3 for a line
  // strip, 6 / 3 = 2 for a triangle list, 5 - 2 = 3 for a triangle strip, and one per point. A fan
  // of one vertex has to give 0, where an unsigned 1 - 2 would wrap to a huge number.
  const Case cases[] = {
      {PT_LINELIST, 2, false, 1},      {PT_LINESTRIP, 4, false, 3},   {PT_TRIANGLELIST, 6, true, 2},
      {PT_TRIANGLESTRIP, 5, false, 3}, {PT_TRIANGLEFAN, 1, false, 0}, {PT_POINTLIST, 3, false, 3},
  };
  for (const Case& c : cases) {
    // The rows share one fixture, so the draws of the row before must go first.
    r.draws.clear();
    r.Frame([&] {
      Graphics g(&r);
      auto* vcache = r.GetVertexCacheOf<SVertexGeom>();
      SVertexGeom* v = nullptr;
      VertexCache<SVertexGeom>::Allocation va;
      // The space comes from a shared vertex buffer, so the data starts at va.first, which need
      // not be 0. An assertion that fails here leaves the lambda alone, not the test.
      ASSERT_EQ(vcache->Request(c.vertices, &v, &va), CX_OK);
      for (uint32_t i = 0; i < c.vertices; ++i) v[i] = SVertexGeom{float(i), 0, 0, 0xFFFFFFFFu};
      DrawCustomParam p(&g);
      p.primitiveType = c.type;
      p.vertices = v;
      p.format = &GetVertexFormatOf<SVertexGeom>();
      p.firstVertex = va.first;
      p.vertexCount = c.vertices;
      p.vertexBuffer = va.buffer->GetImpl();
      p.shader = g.GetGeomShader();
      if (c.indexed) {
        unsigned short* idx = nullptr;
        IndexCache::Allocation ia;
        ASSERT_EQ(r.GetIndexCache()->Request(6, &idx, &ia), CX_OK);
        // Indices count from the start of the shared buffer, so va.first is added to each.
        for (int i = 0; i < 6; ++i) idx[i] = static_cast<unsigned short>(va.first + (i % c.vertices));
        p.firstIndex = ia.first;
        p.indexCount = 6;
        p.indexBuffer = ia.buffer->GetImpl();
      }
      // Declared last, the command is destroyed first and draws while g still exists.
      DrawUntransformedParam<DrawCustomParam> cmd(p);
    });
    // No call at all is expected for zero primitives, and draws[0] would not exist.
    if (c.expected == 0) {
      EXPECT_TRUE(r.draws.empty()) << c.type;
      continue;
    }
    ASSERT_EQ(r.draws.size(), 1u) << c.type;
    EXPECT_EQ(r.draws[0].primitives, c.expected) << c.type;
  }
}

TEST_F(GraphicsTest, ClipRectanglesAndBlendModes) {
  Image* image = r.MakeImage(4, 4);
  r.Frame([&] {
    Graphics g(&r);
    g.SetClipRect(math::Rect(10, 20, 30, 40));
    g.DrawImage(image);
    g.ResetClipRect();
    // Clip and blend changes affect later draws; the first image keeps the clip rectangle and
    // blending it was drawn with. The differing state also keeps the two from being merged.
    g.SetBlendMode(BLEND_ADDITIVE);
    g.DrawImage(image);
  });
  ASSERT_EQ(r.draws.size(), 2u);
  EXPECT_EQ(r.draws[0].scissor, 1);
  EXPECT_EQ(r.draws[0].rect[0], 10u);
  EXPECT_EQ(r.draws[0].rect[1], 20u);
  EXPECT_EQ(r.draws[0].rect[2], 30u);
  EXPECT_EQ(r.draws[0].rect[3], 40u);
  EXPECT_EQ(r.draws[1].scissor, 0);
  EXPECT_EQ(r.draws[1].blend, BLEND_ADDITIVE);
}

TEST_F(GraphicsTest, ShaderModes) {
  Image* image = r.MakeImage(4, 4);
  // Has no implementation behind it, so it is selected below but no image is drawn with it.
  // Declared outside the frame, it outlives the context that points to it.
  ShaderTextured custom(nullptr, &r);
  r.Frame([&] {
    Graphics g(&r);
    // An unknown mode is still answered with CX_OK, so a caller can't tell from the result that it
    // was ignored.
    EXPECT_EQ(g.SetShaderMode(3), CX_OK);  // unknown: nothing changes
    EXPECT_EQ(g.GetShaderMode(), SHADER_MULTIPLY);
    EXPECT_EQ(g.SetShaderMode(SHADER_TINT), CX_OK);
    g.DrawImage(image);
    EXPECT_EQ(g.SetShaderMode(SHADER_MULTIPLY), CX_OK);
    g.DrawImage(image);
    EXPECT_EQ(g.SetShader(nullptr), CX_OK);  // mode 0 with the multiply shader
    EXPECT_EQ(g.GetShaderMode(), SHADER_CUSTOM);
    EXPECT_EQ(g.GetTexturedShader(), r.GetTexturedMultShader());
    EXPECT_EQ(g.SetShader(&custom), CX_OK);
    EXPECT_EQ(g.GetTexturedShader(), &custom);
  });
  ASSERT_EQ(r.draws.size(), 2u);
  EXPECT_EQ(r.draws[0].shader, r.GetTexturedTintShader()->GetImpl());
  EXPECT_EQ(r.draws[1].shader, r.GetTexturedMultShader()->GetImpl());
}

TEST_F(GraphicsTest, ContextVertexTransformAppliesToEveryDraw) {
  Image* image = r.MakeImage(10, 10);
  math::Transform3D t;
  t.Translate(5, 7, 0);
  t.Scale(2, 2, 1);
  r.Frame([&] {
    Graphics g(&r);
    // The context holds a pointer, so t is declared outside the lambda and stays valid for the
    // whole frame.
    g.mVertexTransform = &t;
    // The command's own step comes before the context's: the left edge is (0 + 1 + 5) x 2 = 12 and
    // the right edge (10 + 1 + 5) x 2 = 32. The rectangle has no step of its own and starts at 5 x
    // 2 = 10.
    g.DrawImage(image).Translate(1, 0);
    g.FillRect(0, 0, 1, 1);
  });
  ASSERT_EQ(r.draws.size(), 2u);
  float xs[4], ys[4];
  Corners(r.draws[0], xs, ys);  // ((p + (1, 0)) + (5, 7)) * 2
  EXPECT_FLOAT_EQ(xs[0] + 0.5f, 12.0f);
  EXPECT_FLOAT_EQ(ys[0] + 0.5f, 14.0f);
  EXPECT_FLOAT_EQ(xs[2] + 0.5f, 32.0f);
  Corners(r.draws[1], xs, ys);
  EXPECT_FLOAT_EQ(xs[0] + 0.5f, 10.0f);
  EXPECT_FLOAT_EQ(xs[2] + 0.5f, 12.0f);
}

TEST_F(GraphicsTest, OutsideASceneDrawsAreDropped) {
  Image* image = r.MakeImage(4, 4);
  {
    Graphics g(&r);
    g.DrawImage(image);
    auto rect = g.FillRect(0, 0, 4, 4);
    EXPECT_FALSE(rect.IsArmed());
  }
  // Without Frame nothing is replayed by itself, so this call is needed to prove that the commands
  // were dropped and not merely left waiting.
  EXPECT_EQ(r.ExecuteCommands(), CX_OK);
  EXPECT_TRUE(r.draws.empty());
}

TEST_F(GraphicsTest, RenderTargetContexts) {
  RenderTarget* target = nullptr;
  ASSERT_EQ(r.CreateRenderTarget(32, 32, &target, 1), CX_OK);
  std::unique_ptr<RenderTarget> owned(target);
  Image* image = r.MakeImage(4, 4);
  {
    // Outside a scene the context opens and closes one itself.
    Graphics g(target);
    EXPECT_TRUE(g.OwnsScene());
    EXPECT_TRUE(r.IsInScene());
    EXPECT_EQ(g.GetProjection(), target->GetProjection());
    g.DrawImage(image);
    // Ending a context that owns its scene also replays the commands, which is why r.draws is
    // filled without a call to ExecuteCommands.
    EXPECT_EQ(g.End(), CX_OK);
    EXPECT_FALSE(r.IsInScene());
  }
  ASSERT_EQ(r.draws.size(), 1u);
  EXPECT_EQ(r.draws[0].target, target->GetTexture());
  r.draws.clear();
  r.Frame([&] {
    // Here Frame has already opened the scene, so the context joins it and leaves both the closing
    // and the replay to Frame.
    Graphics g(target);
    EXPECT_FALSE(g.OwnsScene());
    g.DrawImage(image);
    EXPECT_EQ(g.End(), CX_OK);  // neither ends the scene nor replays
    EXPECT_TRUE(r.IsInScene());
  });
  EXPECT_EQ(r.draws.size(), 1u);
  target->Release();
}

}  // namespace
}  // namespace render
