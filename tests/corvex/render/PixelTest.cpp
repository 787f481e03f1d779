// Pixel tests through the OpenGL device layer, headless on SDL's offscreen driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "corvex/render/Buffer.h"
#include "corvex/render/RenderDX9.h"
#include "corvex/render/Shader.h"
#include "corvex/render/Texture.h"
#include "corvex/render/TextureDX9.h"

namespace rendertest {
namespace {

using namespace render;

// Back buffer size in pixels. The tests' coordinates are written for it, so a smaller size would
// push some quads off the screen.
constexpr uint32_t kW = 64, kH = 32;

// Source picture for a texture, passed through the untyped context pointer of CreateFromPixels. It
// is square, and argb must hold side * side values, row by row from the top.
struct Pixels {
  std::vector<uint32_t> argb;
  static CXResultEnum Fill(void* context, int32_t pitch, void* bits) {
    auto* self = static_cast<Pixels*>(context);
    auto* out = static_cast<uint8_t*>(bits);
    const uint32_t side = self->side;
    // Rows are copied one at a time because pitch, the byte distance between rows in the
    // destination, may be larger than side * 4.
    for (uint32_t y = 0; y < side; ++y) std::memcpy(out + y * pitch, &self->argb[y * side], side * 4);
    return CX_OK;
  }
  uint32_t side = 0;
};

// Takes one byte out of a packed colour: shift 24 is alpha, 16 red, 8 green and 0 blue.
int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance = 1) {
  // Channels are compared one by one, so a rounding difference of one step in red is not mistaken
  // for a huge difference of the whole number.
  for (int shift : {0, 8, 16, 24})
    if (std::abs(Channel(got, shift) - Channel(want, shift)) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "got 0x" << got << " want 0x" << want;
  return ::testing::AssertionSuccess();
}

// Owns a real renderer for each test and wraps the steps of a frame: BeginFrame, some Draw calls,
// EndFrame, then reading pixels back. An ASSERT that fails inside a helper leaves only that
// helper, and the test body goes on.
class PixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before InitRender, which brings up the video driver. The last argument 0 keeps a
    // driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    render = new RenderDX9();
    RenderInitParam p;
    p.width = kW;
    p.height = kH;
    ASSERT_EQ(render->InitRender(nullptr, p), CX_OK);
  }
  void TearDown() override { delete render; }

  void BeginFrame(uint32_t clearArgb, Texture* target = nullptr) {
    ASSERT_TRUE(render->PrepareFrame());
    ASSERT_EQ(render->BeginScene(), CX_OK);
    Clear(clearArgb, target);
  }
  // Clears the given texture, or the screen when target is null. It can be called again within a
  // frame to move on to another target.
  void Clear(uint32_t argb, Texture* target) {
    GraphicsState s;
    s.target = target;
    // The target is selected first, since the clear acts on whatever target is current.
    render->SetTargetState(s);
    // The packed bytes are unpacked in the order red, green, blue, alpha and scaled to 0..1; 0x66
    // becomes 0.4.
    math::Point4 c(Channel(argb, 16) / 255.0f, Channel(argb, 8) / 255.0f, Channel(argb, 0) / 255.0f,
                   Channel(argb, 24) / 255.0f);
    ASSERT_EQ(render->Clear(CLEAR_TARGET, c, 1.0f, 0), CX_OK);
  }
  // Tests read pixels only after this has run. The three calls keep the order of a normal frame.
  void EndFrame() {
    ASSERT_EQ(render->EndScene(), CX_OK);
    ASSERT_EQ(render->Present(), CX_OK);
    ASSERT_EQ(render->ExecuteCommands(), CX_OK);
  }
  // The caller deletes the returned texture. The context is a local variable, so this relies on
  // the fill callback running before CreateFromPixels returns.
  Texture* MakeTexture(uint32_t side, const std::vector<uint32_t>& argb) {
    Pixels px;
    px.argb = argb;
    px.side = side;
    Texture* t = nullptr;
    EXPECT_EQ(render->CreateTexture(&t), CX_OK);
    EXPECT_EQ(t->CreateFromPixels(side, side, TF_A8R8G8B8, &Pixels::Fill, &px), CX_OK);
    return t;
  }

  // One textured rectangle in pixels of its target, with x1 and y1 just outside it: {10, 5, 14, 9}
  // covers columns 10 to 13 and rows 5 to 8. A null shader means the multiply shader, and a null
  // target means the screen.
  struct Quad {
    float x0, y0, x1, y1;
    uint32_t diffuse = 0xFFFFFFFF;
    float tint = 0.0f;
    int32_t blend = BLEND_ALPHA;
    ShaderTextured* shader = nullptr;
    Texture* texture = nullptr;
    RenderTarget* target = nullptr;
    bool scissor = false;
    float sx = 0, sy = 0, sw = 0, sh = 0;
  };

  // What a drawing context does for one image: vertices shifted by half a pixel, packed
  // tint in the specular colour, the state handed over, one indexed draw.
  void Draw(const Quad& q) {
    ShaderTextured* shader = q.shader ? q.shader : render->GetTexturedMultShader();
    SVertex2D* v = nullptr;
    unsigned short* idx = nullptr;
    VertexCache<SVertex2D>::Allocation va;
    IndexCache::Allocation ia;
    ASSERT_EQ(render->GetVertexCacheOf<SVertex2D>()->Request(4, &v, &va), CX_OK);
    ASSERT_EQ(render->GetIndexCache()->Request(6, &idx, &ia), CX_OK);
    // Tint 0 packs to 0x000000FF and tint 1 to 0x0000FF00: the weight goes in the green byte and
    // its complement in the blue one.
    const uint32_t t = static_cast<uint32_t>(q.tint * 255.0f) & 0xFF;
    const uint32_t spec = (t << 8) | (255 - t);
    // Corners run top left, top right, bottom right, bottom left; the texture coordinates on the
    // next line follow the same order.
    const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    // In Direct3D 9 pixel centres lie on whole coordinates. Moving 10..14 to 9.5..13.5 puts the
    // centres 10 to 13 well inside the quad, and each texel falls on one pixel.
    for (int i = 0; i < 4; ++i) v[i] = SVertex2D{xs[i] - 0.5f, ys[i] - 0.5f, 0, 1, q.diffuse, spec, us[i], vs[i]};
    // Indices count from the start of the vertex buffer, not from this allocation. With va.first
    // at 8 the six are 8, 9, 10, 8, 10, 11. They are 16 bits wide, so va.first + 3 must not exceed
    // 65535.
    const unsigned short a = static_cast<unsigned short>(va.first);
    const unsigned short quad[6] = {a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2),
                                    a, static_cast<unsigned short>(a + 2), static_cast<unsigned short>(a + 3)};
    std::memcpy(idx, quad, sizeof quad);
    // Starting from defaults keeps settings of the previous draw, such as its scissor, out of this
    // one. The state is a member, so the address given to SetState stays valid after Draw returns.
    state = GraphicsState();
    state.target = q.target ? q.target->GetTexture() : nullptr;
    state.shader = shader->GetImpl();
    state.vertexBuffer = va.buffer->GetImpl();
    state.indexBuffer = ia.buffer->GetImpl();
    state.blendMode = q.blend;
    state.scissorEnabled = q.scissor ? 1 : 0;
    state.scissorX = q.sx;
    state.scissorY = q.sy;
    state.scissorWidth = q.sw;
    state.scissorHeight = q.sh;
    // The projection has to match the target's size, or the pixel coordinates of the quad would
    // land in the wrong place.
    shader->SetProjection(q.target ? q.target->GetProjection() : render->GetProjection());
    shader->SetTexture(q.texture);
    ASSERT_EQ(render->SetState(&state, 1), CX_OK);
    // Two triangles from six indices, using the four vertices that begin at va.first.
    ASSERT_EQ(render->DrawIndexedPrimitive(PT_TRIANGLELIST, ia.first, 2, va.first, 4), CX_OK);
  }

  // Returns w * h packed colours, row by row. Without a surface the back buffer is read.
  std::vector<uint32_t> Read(uint32_t x, uint32_t y, uint32_t w, uint32_t h, d3d9::Surface* surface = nullptr) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    EXPECT_EQ(render->GetDevice()->ReadPixels(surface ? surface : render->GetBackBuffer(), x, y, w, h, out.data()),
              d3d9::D3D_OK);
    return out;
  }
  uint32_t At(uint32_t x, uint32_t y) { return Read(x, y, 1, 1)[0]; }

  RenderDX9* render = nullptr;
  GraphicsState state;
};

TEST_F(PixelTest, ClearColourReadsBack) {
  BeginFrame(0xFF336699u);
  EndFrame();
  EXPECT_EQ(At(0, 0), 0xFF336699u);
  // The far corner is read too, so a clear that covers only part of the screen does not pass.
  EXPECT_EQ(At(kW - 1, kH - 1), 0xFF336699u);
}

TEST_F(PixelTest, ImageAtIntegerCoordinatesIsTexelExact) {
  std::vector<uint32_t> texels(16);
  // Every texel differs, so a flip, a shift or swapped channels would show. Texel 1, for example,
  // is 0xFF10EF07.
  for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 16u << 16) | ((255 - i * 16u) << 8) | (i * 7u);
  Texture* t = MakeTexture(4, texels);
  BeginFrame(0xFF000000u);
  Quad q{10, 5, 14, 9};
  q.texture = t;
  Draw(q);
  EndFrame();
  // Row 0 of the texture lands on the top row of the image, column by column.
  EXPECT_EQ(Read(10, 5, 4, 4), texels);
  // The pixels just left, right and below must keep the clear colour, which pins the edges of the
  // quad.
  EXPECT_EQ(At(9, 5), 0xFF000000u);
  EXPECT_EQ(At(14, 8), 0xFF000000u);
  EXPECT_EQ(At(10, 9), 0xFF000000u);
  delete t;
}

// A picture all of whose pixels are grey (a font page) may be held in fewer channels; drawn
// it gives back every channel as it was filled, next to a coloured one in the same frame.
TEST_F(PixelTest, GreyAndColouredTexturesDrawTheirOwnTexels) {
  std::vector<uint32_t> grey(16), colour(16);
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t level = i * 17u;
    // Alpha falls from 255 to 60 while the level rises from 0 to 255, so alpha cannot be confused
    // with the grey value. Texel 1 is 0xF2111111.
    grey[i] = ((255 - i * 13u) << 24) | (level << 16) | (level << 8) | level;
    // Texel 1 becomes 0xF2111011. A check for grey that tolerates small differences would lose
    // this bit.
    colour[i] = grey[i] ^ 0x00000100u;  // one green bit off grey
  }
  Texture* g = MakeTexture(4, grey);
  Texture* c = MakeTexture(4, colour);
  BeginFrame(0xFF000000u);
  Quad q{2, 2, 6, 6};
  // Opaque drawing writes the texel's alpha unchanged; blending would mix in the background and
  // the exact comparison would fail.
  q.blend = BLEND_OPAQUE;
  q.texture = g;
  Draw(q);
  // A fresh Quad returns every field to its default, so the blend mode has to be set again.
  q = Quad{10, 2, 14, 6};
  q.blend = BLEND_OPAQUE;
  q.texture = c;
  Draw(q);
  EndFrame();
  EXPECT_EQ(Read(2, 2, 4, 4), grey);
  EXPECT_EQ(Read(10, 2, 4, 4), colour);
  delete g;
  delete c;
}

TEST_F(PixelTest, AlphaAndAdditiveBlending) {
  Texture* white = MakeTexture(1, {0xFFFFFFFFu});
  struct Case {
    int32_t blend;
    uint32_t expected;
  } cases[] = {{BLEND_ALPHA, 0xFF800080u}, {BLEND_ADDITIVE, 0xFF8000FFu}, {BLEND_OPAQUE, 0x80FF0000u}};
  // With alpha 128 / 255 the blend gives red 128 and blue 127, within the tolerance of 1 around
  // 0x80. Additive leaves blue at 255, and opaque writes red at its full 255.
  for (const Case& c : cases) {
    BeginFrame(0xFF0000FFu);
    Quad q{0, 0, 8, 8};
    q.texture = white;
    q.diffuse = 0x80FF0000u;  // half-transparent red
    q.blend = c.blend;
    Draw(q);
    EndFrame();
    // Alpha: red 0.5 over blue 0.5; additive: half the red onto the full blue.
    uint32_t got = At(4, 4);
    // Alpha is masked off on both sides, so only the colour channels are judged here.
    EXPECT_TRUE(Near(got & 0x00FFFFFFu, c.expected & 0x00FFFFFFu)) << "blend " << c.blend;
  }
  delete white;
}

TEST_F(PixelTest, ScissorClipsDraws) {
  Texture* white = MakeTexture(1, {0xFFFFFFFFu});
  BeginFrame(0xFF000000u);
  Quad q{0, 0, kW, kH};
  q.texture = white;
  q.scissor = true;
  // The clip keeps columns 4 to 11 and rows 6 to 8: 4 + 8 = 12 and 6 + 3 = 9 are the first ones
  // outside. The checks below read both sides of these edges.
  q.sx = 4;
  q.sy = 6;
  q.sw = 8;
  q.sh = 3;
  Draw(q);
  EndFrame();
  EXPECT_EQ(At(4, 6), 0xFFFFFFFFu);
  EXPECT_EQ(At(11, 8), 0xFFFFFFFFu);
  EXPECT_EQ(At(3, 6), 0xFF000000u);
  EXPECT_EQ(At(12, 8), 0xFF000000u);
  EXPECT_EQ(At(4, 9), 0xFF000000u);
  EXPECT_EQ(At(4, 5), 0xFF000000u);
  delete white;
}

TEST_F(PixelTest, DrawIntoTargetThenDrawTheTarget) {
  RenderTarget* target = nullptr;
  ASSERT_EQ(render->CreateRenderTarget(16, 16, &target, 1), CX_OK);
  Texture* green = MakeTexture(1, {0xFF00FF00u});
  // Into the target: red, with a green band over its top four rows.
  BeginFrame(0xFF000000u);
  // The frame began on the screen; this switches to the target within the same scene.
  Clear(0xFFFF0000u, target->GetTexture());
  Quad band{0, 0, 16, 4};
  band.texture = green;
  band.target = target;
  Draw(band);
  // Then the target onto the screen at (20, 10).
  Clear(0xFF000000u, nullptr);
  Quad shown{20, 10, 36, 26};
  shown.texture = target->GetTexture();
  Draw(shown);
  EndFrame();
  auto* surface = static_cast<TextureDX9*>(target->GetTexture())->GetSurface();
  // Row 0 must be green and row 4 red in the target itself. This catches a picture stored upside
  // down, which the screen alone could hide if the second draw flipped it back.
  EXPECT_EQ(Read(0, 0, 1, 1, surface)[0], 0xFF00FF00u);
  EXPECT_EQ(Read(0, 4, 1, 1, surface)[0], 0xFFFF0000u);
  EXPECT_EQ(At(20, 10), 0xFF00FF00u);
  EXPECT_EQ(At(35, 13), 0xFF00FF00u);
  // The band is four rows high, so on the screen it ends at 10 + 4 = 14.
  EXPECT_EQ(At(20, 14), 0xFFFF0000u);
  EXPECT_EQ(At(35, 25), 0xFFFF0000u);
  EXPECT_EQ(At(36, 25), 0xFF000000u);
  target->Release();
  delete target;
  delete green;
}

TEST_F(PixelTest, TintShaderAtZeroAndOne) {
  Texture* tex = MakeTexture(1, {0x80204060u});
  struct Case {
    float tint;
    uint32_t expected;
  } cases[] = {
      {0.0f, 0x40204060u},  // the texture colour, alpha times the vertex alpha (0x80 * 0x80)
      {1.0f, 0x40C08010u},  // the vertex colour, the texture's alpha times the vertex alpha
  };
  // 128 * 128 / 255 is about 64, the 0x40 expected as alpha in both cases. Opaque blending lets
  // that alpha reach the back buffer, so all four channels are compared.
  for (const Case& c : cases) {
    BeginFrame(0x00000000u);
    Quad q{0, 0, 4, 4};
    q.texture = tex;
    q.diffuse = 0x80C08010u;
    q.tint = c.tint;
    q.blend = BLEND_OPAQUE;
    q.shader = render->GetTexturedTintShader();
    Draw(q);
    EndFrame();
    EXPECT_TRUE(Near(At(1, 1), c.expected)) << "tint " << c.tint;
  }
  delete tex;
}

TEST_F(PixelTest, GeometryShaderFillsARectangle) {
  BeginFrame(0xFF000000u);
  SVertexGeom* v = nullptr;
  unsigned short* idx = nullptr;
  VertexCache<SVertexGeom>::Allocation va;
  IndexCache::Allocation ia;
  ASSERT_EQ(render->GetVertexCacheOf<SVertexGeom>()->Request(4, &v, &va), CX_OK);
  ASSERT_EQ(render->GetIndexCache()->Request(6, &idx, &ia), CX_OK);
  const float xs[4] = {10, 40, 40, 10}, ys[4] = {20, 20, 30, 30};
  // This vertex type has a position and a colour but no texture coordinates. The half-pixel shift
  // is still needed for the edges to fall on columns 10 and 40.
  for (int i = 0; i < 4; ++i) v[i] = SVertexGeom{xs[i] - 0.5f, ys[i] - 0.5f, 0, 0xFF00FFFFu};
  const unsigned short a = static_cast<unsigned short>(va.first);
  const unsigned short quad[6] = {a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2),
                                  a, static_cast<unsigned short>(a + 2), static_cast<unsigned short>(a + 3)};
  std::memcpy(idx, quad, sizeof quad);
  state = GraphicsState();
  state.shader = render->GetGeomShader()->GetImpl();
  state.vertexBuffer = va.buffer->GetImpl();
  state.indexBuffer = ia.buffer->GetImpl();
  state.blendMode = BLEND_ALPHA;
  // The projection is set on this shader separately; setting it on the textured ones does not
  // reach it.
  render->GetGeomShader()->SetProjection(render->GetProjection());
  ASSERT_EQ(render->SetState(&state, 1), CX_OK);
  ASSERT_EQ(render->DrawIndexedPrimitive(PT_TRIANGLELIST, ia.first, 2, va.first, 4), CX_OK);
  EndFrame();
  EXPECT_EQ(At(10, 20), 0xFF00FFFFu);
  EXPECT_EQ(At(39, 29), 0xFF00FFFFu);
  EXPECT_EQ(At(9, 20), 0xFF000000u);
  EXPECT_EQ(At(40, 29), 0xFF000000u);
  EXPECT_EQ(At(39, 30), 0xFF000000u);
}

TEST_F(PixelTest, DxtTexturesUploadCompressed) {
  // One DXT1 block: colour 0 pure red (5:6:5), every index 0.
  const uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  Texture* t = nullptr;
  ASSERT_EQ(render->CreateTexture(&t), CX_OK);
  // A DXT1 texture of 4x4 pixels is one block of 8 bytes, so the pitch counts a row of blocks and
  // not a row of pixels.
  auto fill = [](void* context, int32_t pitch, void* bits) {
    EXPECT_EQ(pitch, 8);
    std::memcpy(bits, context, 8);
    return CX_OK;
  };
  // The callback context is a plain void pointer, hence the cast; the lambda only reads from it.
  ASSERT_EQ(t->CreateFromPixels(4, 4, TF_DXT1, fill, const_cast<uint8_t*>(block)), CX_OK);
  BeginFrame(0xFF000000u);
  Quad q{2, 2, 6, 6};
  q.texture = t;
  Draw(q);
  EndFrame();
  EXPECT_EQ(At(3, 3), 0xFFFF0000u);
  delete t;
}

TEST_F(PixelTest, VaryingsMatchBySemanticNotOrder) {
  // The vertex shader declares its outputs in another order than the pixel shader reads them.
  const char* vs = R"(
float4x4 Proj;
struct VS_OUT { float2 uv : TEXCOORD0; float4 pos : POSITION; float4 color : COLOR0; };
VS_OUT vertex_shader(float4 color : COLOR0, float2 uv : TEXCOORD0, float4 pos : POSITION)
{
    VS_OUT o;
    o.pos = mul(pos, Proj);
    o.color = color;
    o.uv = uv;
    return o;
}
)";
  // The product with 0.0 keeps uv in use without changing the result, so green is 0.5 at every
  // pixel.
  const char* ps = R"(
float4 pixel_shader(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
    return float4(color.r, uv.x * 0.0 + 0.5, color.b, 1.0);
}
)";
  ShaderImpl* impl = nullptr;
  ASSERT_EQ(render->CreateShader(vs, ps, &impl), CX_OK);
  auto* shader = new ShaderTextured(impl, render);
  // The qualified name calls the base class version, which skips any lookup that ShaderTextured
  // would add.
  ASSERT_EQ(shader->Shader::InitVariables(), CX_OK);  // "Proj" only: no sampler here
  BeginFrame(0xFF000000u);
  Quad q{0, 0, 4, 4};
  // Green is 0 here, so the 0x80 in the result can come only from the shader. If the colour input
  // received uv instead, red at pixel (1, 1) would be about 0.375 and not 1.
  q.diffuse = 0xFFFF00FFu;
  q.shader = shader;
  Draw(q);
  EndFrame();
  EXPECT_TRUE(Near(At(1, 1), 0xFFFF80FFu));
  delete shader;
}

}  // namespace
}  // namespace rendertest
