// The renderer drawing straight into a window's framebuffer (rows bottom-up) gives the very
// pixels it gives in a framebuffer of its own (rows top-down), on SDL's offscreen driver. In
// the window, llvmpipe fills a pair of triangles that makes a rectangle as one rectangle, and
// the device hands it long runs of sprites in pieces that let it: runs of sprites of every
// shape give the same pixels as when it fills every triangle on its own.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "corvex/app/Window.h"
#include "corvex/render/Buffer.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/RenderDX9.h"
#include "corvex/render/Shader.h"
#include "corvex/render/Texture.h"
#include "platform/d3d9/GLDevice.h"
#include "platform/win32/Window.h"
#include "support/GlDevice.h"

namespace rendertest {
namespace {

using namespace render;

constexpr uint32_t kW = 48, kH = 24;

class TestWindow : public app::Window {
 public:
  TestWindow(int w, int h) : app::Window(nullptr, false, false, false) {
    win32::WNDCLASSEXW wc;
    wc.lpfnWndProc = win32::DefWindowProcW;
    wc.lpszClassName = u"WindowTargetTest";
    win32::RegisterClassExW(&wc);
    mHandle = win32::CreateWindowExW(0, wc.lpszClassName, u"t", win32::WS_POPUP, 0, 0, w, h, nullptr, nullptr, nullptr,
                                     nullptr);
  }
  ~TestWindow() override {
    if (mHandle) win32::DestroyWindow(mHandle);
    mHandle = nullptr;
  }
};

// 4 x 4 texels, each its own colour, so that any flip or shift shows.
CXResultEnum FillRamp(void*, int32_t pitch, void* bits) {
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      const uint32_t argb = 0xFF000000u | (x * 60u << 16) | (y * 60u << 8) | (x * 16u + y * 4u);
      std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &argb, 4);
    }
  return CX_OK;
}
CXResultEnum FillWhite(void*, int32_t pitch, void* bits) {
  const uint32_t white = 0xFFFFFFFFu;
  std::memcpy(bits, &white, 4);
  (void)pitch;
  return CX_OK;
}

// Ends a scene, reads its back buffer into the pixels and presents it; true when the scene was
// drawn straight into the window rather than a framebuffer of the renderer's own.
bool EndAndRead(RenderDX9& render, uint32_t w, uint32_t h, std::vector<uint32_t>& pixels) {
  EXPECT_EQ(render.EndScene(), CX_OK);
  EXPECT_EQ(render.ExecuteCommands(), CX_OK);
  EXPECT_EQ(render.GetDevice()->ReadPixels(render.GetBackBuffer(), 0, 0, w, h, pixels.data()), d3d9::D3D_OK);
  GLint bound = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(render.Present(), CX_OK);
  EXPECT_EQ(render.ExecuteCommands(), CX_OK);
  return bound == 0;
}

struct Scene {
  std::unique_ptr<TestWindow> window;
  std::unique_ptr<RenderDX9> render;
  Texture* rampTexture = nullptr;
  Texture* whiteTexture = nullptr;
  Image ramp, white;
  RenderTarget* target = nullptr;

  bool Start(int windowW, int windowH) {
    if (windowW > 0) {
      window = std::make_unique<TestWindow>(windowW, windowH);
      if (window->GetHandle() == nullptr) return false;
    }
    render = std::make_unique<RenderDX9>();
    RenderInitParam p;
    p.width = kW;
    p.height = kH;
    p.windowed = 1;
    if (render->InitRender(window.get(), p) != CX_OK || render->CreateTexture(&rampTexture) != CX_OK ||
        rampTexture->CreateFromPixels(4, 4, TF_A8R8G8B8, &FillRamp, nullptr) != CX_OK ||
        render->CreateTexture(&whiteTexture) != CX_OK ||
        whiteTexture->CreateFromPixels(1, 1, TF_A8R8G8B8, &FillWhite, nullptr) != CX_OK ||
        render->CreateRenderTarget(16, 8, &target, 1) != CX_OK)
      return false;
    ramp.SetTextureRegion(rampTexture, 4, 4, AtlasRect());
    white.SetTextureRegion(whiteTexture, 1, 1, AtlasRect());
    return true;
  }
  ~Scene() {
    delete rampTexture;
    delete whiteTexture;
    if (target) {
      target->Release();
      delete target;
    }
    render.reset();
    window.reset();
  }

  // One frame of every kind of drawing, read back before it is presented.
  std::vector<uint32_t> Frame() {
    std::vector<uint32_t> pixels(kW * kH, 0);
    EXPECT_TRUE(render->PrepareFrame());
    EXPECT_EQ(render->BeginScene(), CX_OK);
    {
      Graphics into(target);
      const math::Point4 slate(0.125f, 0.1875f, 0.25f, 1.0f);
      into.Clear(CLEAR_TARGET, &slate, 1.0f, 0);
      into.SetBlendMode(BLEND_OPAQUE);
      into.DrawImageScaled(&ramp, math::Rect(0, 0, 8, 4));  // the ramp, top-left of the target
      into.SetBlendMode(BLEND_ALPHA);
      into.SetColor(1, 0, 0, 0.5f);
      into.DrawImageScaled(&white, math::Rect(4, 2, 10, 5));  // half red over it
    }
    {
      Graphics g(render.get());
      const math::Point4 navy(0.0625f, 0.125f, 0.1875f, 1.0f);
      g.Clear(CLEAR_TARGET, &navy, 1.0f, 0);
      g.SetBlendMode(BLEND_OPAQUE);
      g.DrawImage(&ramp).Translate(1, 1);  // texel for pixel
      g.SetBlendMode(BLEND_ALPHA);
      g.DrawImageScaled(&ramp, math::Rect(6, 3, 20, 16));  // magnified
      g.SetClipRect(math::Rect(3, 2, 30, 7));
      g.SetColor(0, 1, 0, 0.5f);
      g.DrawImageScaled(&white, math::Rect(20, 0, 24, 12));  // half green, clipped
      g.ResetClipRect();
      g.SetBlendMode(BLEND_ADDITIVE);
      g.SetColor(0, 0, 1, 0.375f);
      g.DrawImageScaled(&white, math::Rect(10, 14, 30, 8));  // blue added
      g.SetBlendMode(BLEND_ALPHA);
      g.SetColor(1, 0.5f, 0, 1);
      g.FillRect(2, 18, 6, 4);  // untextured
      g.SetColor(1, 1, 1, 1);
      g.DrawImageScaled(target, math::Rect(30, 13, 16, 8));  // the target shown
    }
    drewIntoWindow = EndAndRead(*render, kW, kH, pixels);
    return pixels;
  }
  bool drewIntoWindow = false;
};

TEST(WindowTarget, DrawsTheSamePixelsAsItsOwnFramebuffer) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Scene own;
  if (!own.Start(0, 0)) CORVEX_NO_GL_DEVICE("no OpenGL device opens here");
  const std::vector<uint32_t> want = own.Frame();
  EXPECT_FALSE(own.drewIntoWindow);
  // The picture really has its rows the right way: the ramp's texel (1, 2) at (2, 3).
  EXPECT_EQ(want[3 * kW + 2], 0xFF000000u | (60u << 16) | (120u << 8) | 24u);

  // A window of the back buffer's size is drawn into directly, in two frames running; one
  // of another size through a framebuffer of the renderer's own.
  struct Case {
    int w, h;
    bool direct;
  } cases[] = {{static_cast<int>(kW), static_cast<int>(kH), true},
               {static_cast<int>(kW) + 8, static_cast<int>(kH), false}};
  for (const Case& c : cases) {
    Scene windowed;
    ASSERT_TRUE(windowed.Start(c.w, c.h)) << SDL_GetError();
    for (int frame = 0; frame < 2; ++frame) {
      const std::vector<uint32_t> got = windowed.Frame();
      EXPECT_EQ(windowed.drewIntoWindow, c.direct) << c.w << " x " << c.h;
      for (uint32_t i = 0; i < kW * kH; ++i)
        ASSERT_EQ(got[i], want[i]) << std::hex << "at " << std::dec << i % kW << ", " << i / kW << " in a window of "
                                   << c.w << " x " << c.h << ", frame " << frame;
    }
  }
}

constexpr uint32_t kRunW = 160, kRunH = 112;
// Sprites of each run: more than one piece (170 pairs) of one draw of the renderer's, all of
// a frame within its main index buffer (1,706 pairs), so that each run is one draw.
constexpr int kRun = 200;

// A 64 x 64 atlas of 16 tiles whose colours and alpha change from texel to texel.
CXResultEnum FillAtlas(void*, int32_t pitch, void* bits) {
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const uint32_t argb = ((x * 4 + y) & 0xFFu) << 24 | (x * 4u) << 16 | (y * 4u) << 8 | ((x ^ y) * 4u & 0xFFu);
      std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &argb, 4);
    }
  return CX_OK;
}

// The same random sprites in every frame and every run.
struct Dice {
  uint32_t state = 2024;
  uint32_t Next(uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  }
  float Coord(uint32_t n) { return static_cast<float>(Next(n)); }
};

struct RunScene {
  std::unique_ptr<TestWindow> window;
  std::unique_ptr<RenderDX9> render;
  Texture* atlasTexture = nullptr;
  Image atlas;
  RenderTarget* target = nullptr;

  // A window of another size than the back buffer's is drawn through a framebuffer of the
  // renderer's own.
  bool Start(d3d9::PairFill fill, int windowW = static_cast<int>(kRunW)) {
    window = std::make_unique<TestWindow>(windowW, static_cast<int>(kRunH));
    if (window->GetHandle() == nullptr) return false;
    render = std::make_unique<RenderDX9>();
    RenderInitParam p;
    p.width = kRunW;
    p.height = kRunH;
    p.windowed = 1;
    if (render->InitRender(window.get(), p) != CX_OK || render->CreateTexture(&atlasTexture) != CX_OK ||
        atlasTexture->CreateFromPixels(64, 64, TF_A8R8G8B8, &FillAtlas, nullptr) != CX_OK ||
        render->CreateRenderTarget(64, 48, &target, 1) != CX_OK)
      return false;
    atlas.SetTextureRegion(atlasTexture, 64, 64, AtlasRect());
    d3d9::SetPairFill(render->GetDevice(), fill);
    return true;
  }
  ~RunScene() {
    delete atlasTexture;
    if (target) {
      target->Release();
      delete target;
    }
    render.reset();
    window.reset();
  }

  math::Rect Tile(Dice& dice) { return math::Rect(dice.Coord(4) * 16, dice.Coord(4) * 16, 16, 16); }

  // kRun sprites of one shape, each drawn by the callback.
  static void Run(Graphics& g, const std::function<void(Graphics&, Dice&)>& one) {
    Dice dice;
    for (int i = 0; i < kRun; ++i) one(g, dice);
  }

  // kRun sprites straight from the caches, with a colour of their own at each corner:
  // varying across each as one plane (from top to bottom) or not.
  void CornerRun(bool plane) {
    ShaderTextured* shader = render->GetTexturedMultShader();
    shader->SetProjection(render->GetProjection());
    shader->SetTexture(atlasTexture);
    GraphicsState state;
    state.shader = shader->GetImpl();
    state.blendMode = BLEND_ALPHA;
    Dice dice;
    for (int i = 0; i < kRun; ++i) {
      SVertex2D* v = nullptr;
      unsigned short* idx = nullptr;
      VertexCache<SVertex2D>::Allocation va;
      IndexCache::Allocation ia;
      ASSERT_EQ(render->GetVertexCacheOf<SVertex2D>()->Request(4, &v, &va), CX_OK);
      ASSERT_EQ(render->GetIndexCache()->Request(6, &idx, &ia), CX_OK);
      const float x = dice.Coord(kRunW) - 8.5f, y = dice.Coord(kRunH) - 8.5f;
      const float u = dice.Coord(4) / 4, t = dice.Coord(4) / 4;
      const uint32_t top = 0x80000000u | dice.Next(0x1000000u), bottom = 0xFF000000u | dice.Next(0x1000000u);
      const uint32_t c[4] = {top, plane ? top : 0xC0000000u | dice.Next(0x1000000u), bottom,
                             plane ? bottom : 0x60000000u | dice.Next(0x1000000u)};
      v[0] = SVertex2D{x, y, 0, 1, c[0], 0xFF, u, t};
      v[1] = SVertex2D{x + 16, y, 0, 1, c[1], 0xFF, u + 0.25f, t};
      v[2] = SVertex2D{x + 16, y + 16, 0, 1, c[2], 0xFF, u + 0.25f, t + 0.25f};
      v[3] = SVertex2D{x, y + 16, 0, 1, c[3], 0xFF, u, t + 0.25f};
      const auto a = static_cast<unsigned short>(va.first);
      const unsigned short q[6] = {a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2),
                                   a, static_cast<unsigned short>(a + 2), static_cast<unsigned short>(a + 3)};
      std::memcpy(idx, q, sizeof q);
      state.vertexBuffer = va.buffer->GetImpl();
      state.indexBuffer = ia.buffer->GetImpl();
      ASSERT_EQ(render->SetState(&state, 0), CX_OK);
      ASSERT_EQ(render->DrawIndexedPrimitive(PT_TRIANGLELIST, ia.first, 2, va.first, 4), CX_OK);
    }
  }

  // kRun sprites straight from the caches, texel for pixel, with colours of their own at the
  // corners: at whole pixels, or off them by the fraction given, sampled unfiltered when
  // exact. Then sprites magnified through the drawing context, which filters them again.
  std::vector<uint32_t> ExactFrame(bool exact, float off) {
    std::vector<uint32_t> pixels(kRunW * kRunH, 0);
    EXPECT_TRUE(render->PrepareFrame());
    EXPECT_EQ(render->BeginScene(), CX_OK);
    {
      Graphics g(render.get());
      const math::Point4 navy(0.0625f, 0.125f, 0.1875f, 1.0f);
      g.Clear(CLEAR_TARGET, &navy, 1.0f, 0);
    }
    ShaderTextured* shader = render->GetTexturedMultShader();
    shader->SetProjection(render->GetProjection());
    shader->SetTexture(atlasTexture);
    GraphicsState state;
    state.shader = shader->GetImpl();
    state.blendMode = BLEND_ALPHA;
    state.texelExact = exact ? 1 : 0;
    Dice dice;
    for (int i = 0; i < kRun; ++i) {
      SVertex2D* v = nullptr;
      unsigned short* idx = nullptr;
      VertexCache<SVertex2D>::Allocation va;
      IndexCache::Allocation ia;
      EXPECT_EQ(render->GetVertexCacheOf<SVertex2D>()->Request(4, &v, &va), CX_OK);
      EXPECT_EQ(render->GetIndexCache()->Request(6, &idx, &ia), CX_OK);
      if (v == nullptr || idx == nullptr) return pixels;
      const float x = dice.Coord(kRunW) - 8.5f + off, y = dice.Coord(kRunH) - 8.5f + off;
      const float u = dice.Coord(4) / 4, t = dice.Coord(4) / 4;
      uint32_t c[4];
      for (uint32_t& k : c) k = 0x80000000u | dice.Next(0x80000000u);
      v[0] = SVertex2D{x, y, 0, 1, c[0], 0xFF, u, t};
      v[1] = SVertex2D{x + 16, y, 0, 1, c[1], 0xFF, u + 0.25f, t};
      v[2] = SVertex2D{x + 16, y + 16, 0, 1, c[2], 0xFF, u + 0.25f, t + 0.25f};
      v[3] = SVertex2D{x, y + 16, 0, 1, c[3], 0xFF, u, t + 0.25f};
      const auto a = static_cast<unsigned short>(va.first);
      const unsigned short q[6] = {a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2),
                                   a, static_cast<unsigned short>(a + 2), static_cast<unsigned short>(a + 3)};
      std::memcpy(idx, q, sizeof q);
      state.vertexBuffer = va.buffer->GetImpl();
      state.indexBuffer = ia.buffer->GetImpl();
      EXPECT_EQ(render->SetState(&state, 0), CX_OK);
      EXPECT_EQ(render->DrawIndexedPrimitive(PT_TRIANGLELIST, ia.first, 2, va.first, 4), CX_OK);
    }
    {
      Graphics g(render.get());
      g.SetBlendMode(BLEND_ALPHA);
      for (int i = 0; i < 8; ++i)
        g.DrawImagePartScaled(&atlas, Tile(dice), math::Rect(dice.Coord(kRunW) - 16, dice.Coord(kRunH) - 16, 40, 36));
    }
    EndAndRead(*render, kRunW, kRunH, pixels);
    return pixels;
  }

  // Frame 0: sprites at whole and at fractional corners, flipped, scaled, turned, and with
  // their own colours at the corners. Frame 1: opaque, tinted and half clear, added, clipped,
  // over the target's edges, rectangles without a texture, and a run into a render target
  // that is then shown. Read back before it is presented.
  std::vector<uint32_t> Frame(int part) {
    std::vector<uint32_t> pixels(kRunW * kRunH, 0);
    EXPECT_TRUE(render->PrepareFrame());
    EXPECT_EQ(render->BeginScene(), CX_OK);
    if (part == 1) {
      Graphics into(target);
      const math::Point4 clear(0.25f, 0.0f, 0.5f, 0.5f);
      into.Clear(CLEAR_TARGET, &clear, 1.0f, 0);
      into.SetBlendMode(BLEND_ALPHA);
      Run(into, [this](Graphics& g, Dice& d) {
        g.DrawImagePart(&atlas, Tile(d)).Translate(d.Coord(64) - 8, d.Coord(48) - 0.5f * d.Coord(16));
      });
    }
    {
      Graphics g(render.get());
      const math::Point4 navy(0.0625f, 0.125f, 0.1875f, 1.0f);
      g.Clear(CLEAR_TARGET, &navy, 1.0f, 0);
      g.SetBlendMode(BLEND_ALPHA);
      if (part == 0) {
        Run(g, [this](Graphics& gr, Dice& d) {
          gr.DrawImagePart(&atlas, Tile(d)).Translate(d.Coord(kRunW - 16), d.Coord(kRunH - 16));
        });
        Run(g, [this](Graphics& gr, Dice& d) {
          gr.DrawImagePart(&atlas, Tile(d))
              .Translate(d.Coord(kRunW) + 0.125f * d.Coord(8) - 8, d.Coord(kRunH) + 0.125f * d.Coord(8) - 8);
        });
        Run(g, [this](Graphics& gr, Dice& d) {
          const uint32_t flip = 1 + d.Next(3);
          gr.DrawImagePart(&atlas, Tile(d))
              .Flip(static_cast<uint8_t>(flip & 1), static_cast<uint8_t>(flip >> 1))
              .Translate(d.Coord(kRunW), d.Coord(kRunH));
        });
        Run(g, [this](Graphics& gr, Dice& d) {
          const math::Rect dest(d.Coord(kRunW) - 8 + 0.25f * d.Coord(4), d.Coord(kRunH) - 8,
                                4 + d.Coord(40) + 0.5f * d.Coord(2), 3 + d.Coord(29));
          gr.DrawImagePartScaled(&atlas, Tile(d), dest);
        });
        Run(g, [this](Graphics& gr, Dice& d) {
          // In the last column of 64 x 64 tiles only: the others hold rectangles alone.
          math::Transform2D t;
          t.Translate(140 + d.Coord(kRunW - 136), d.Coord(kRunH));
          t.RotateDegrees(d.Coord(360));
          gr.DrawImagePart(&atlas, Tile(d)).Transform(t);
        });
      } else {
        g.SetBlendMode(BLEND_OPAQUE);
        Run(g, [this](Graphics& gr, Dice& d) {
          gr.DrawImagePart(&atlas, Tile(d)).Translate(d.Coord(kRunW) - 8, d.Coord(kRunH) - 8);
        });
        g.SetBlendMode(BLEND_ALPHA);
        g.SetShaderMode(SHADER_TINT);
        g.mTintFactor = 0.375f;
        g.SetColor(0.75f, 0.5f, 1.0f, 0.5f);
        Run(g, [this](Graphics& gr, Dice& d) {
          gr.DrawImagePart(&atlas, Tile(d)).Translate(d.Coord(kRunW) - 8, d.Coord(kRunH) - 8);
        });
        g.SetShaderMode(SHADER_MULTIPLY);
        g.mTintFactor = 0.0f;
        g.SetBlendMode(BLEND_ADDITIVE);
        g.SetColor(0.25f, 0.5f, 0.75f, 0.625f);
        Run(g, [this](Graphics& gr, Dice& d) {
          gr.DrawImagePart(&atlas, Tile(d)).Translate(d.Coord(kRunW) - 8, d.Coord(kRunH) - 8);
        });
        g.SetBlendMode(BLEND_ALPHA);
        g.SetColor(1, 1, 1, 1);
        g.SetClipRect(math::Rect(13, 9, 101, 77));
        Run(g, [this](Graphics& gr, Dice& d) {
          gr.DrawImagePartScaled(&atlas, Tile(d), math::Rect(d.Coord(kRunW) - 16, d.Coord(kRunH) - 16, 24, 20));
        });
        g.ResetClipRect();
        Run(g, [this](Graphics& gr, Dice& d) {
          // Over an edge of the target, or wholly outside it.
          const bool side = d.Next(2) != 0;
          const float x = side ? d.Coord(2) * (kRunW + 20) - 20 + d.Coord(8) : d.Coord(kRunW + 40) - 20;
          const float y = side ? d.Coord(kRunH + 40) - 20 : d.Coord(2) * (kRunH + 20) - 20 + d.Coord(8);
          gr.DrawImagePart(&atlas, Tile(d)).Translate(x, y);
        });
        g.SetColor(0.5f, 0.75f, 0.25f, 0.75f);
        Run(g, [](Graphics& gr, Dice& d) {
          gr.FillRect(d.Coord(kRunW) - 4 + 0.5f * d.Coord(2), d.Coord(kRunH) - 4, 1 + d.Coord(12), 1 + d.Coord(12));
        });
        g.SetColor(1, 1, 1, 1);
        g.DrawImageScaled(target, math::Rect(40, 30, 96, 72));
      }
    }
    if (part == 0) {
      CornerRun(true);
      CornerRun(false);
    }
    drewIntoWindow = EndAndRead(*render, kRunW, kRunH, pixels);
    return pixels;
  }
  bool drewIntoWindow = false;
};

TEST(WindowTarget, RunsOfSpritesFilledAsRectanglesGiveThePixelsOfTheirTriangles) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  RunScene triangles;
  if (!triangles.Start(d3d9::PairFill::Triangles)) CORVEX_NO_GL_DEVICE("no OpenGL device opens here");
  RunScene rectangles;
  ASSERT_TRUE(rectangles.Start(d3d9::PairFill::Rectangles)) << SDL_GetError();
  for (int part = 0; part < 2; ++part) {
    const std::vector<uint32_t> want = triangles.Frame(part);
    const std::vector<uint32_t> got = rectangles.Frame(part);
    EXPECT_TRUE(rectangles.drewIntoWindow);
    size_t off = 0, first = 0;
    for (size_t i = want.size(); i-- > 0;) {
      if (got[i] == want[i]) continue;
      ++off;
      first = i;
    }
    EXPECT_EQ(off, 0u) << "frame " << part << ", first at " << first % kRunW << ", " << first / kRunW << std::hex
                       << ": " << got[first] << " for " << want[first];
    // Not one colour: the runs did draw.
    EXPECT_GT(std::count_if(want.begin(), want.end(), [&](uint32_t p) { return p != want[0]; }), 4000) << part;
  }
}

// Sprites on whole pixels, texel for pixel, that the caller marks so are sampled unfiltered,
// with the very pixels of filtered sampling, drawn into the window and into a framebuffer of
// the renderer's own; the sprites after them are filtered again. Marked off whole pixels,
// where the mark is false, they come out otherwise: the mark does reach the device.
TEST(WindowTarget, TexelExactSpritesSampledUnfilteredGiveTheirFilteredPixels) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  for (int windowW : {static_cast<int>(kRunW), static_cast<int>(kRunW) + 8}) {
    RunScene scene;
    if (!scene.Start(d3d9::PairFill::Rectangles, windowW)) CORVEX_NO_GL_DEVICE("no OpenGL device opens here");
    auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
      size_t n = 0;
      for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
      return n;
    };
    const std::vector<uint32_t> filtered = scene.ExactFrame(false, 0);
    EXPECT_EQ(differing(scene.ExactFrame(true, 0), filtered), 0u) << "window " << windowW << " wide";
    EXPECT_GT(std::count_if(filtered.begin(), filtered.end(), [&](uint32_t p) { return p != filtered[0]; }), 4000);
    EXPECT_GT(differing(scene.ExactFrame(true, 0.5f), scene.ExactFrame(false, 0.5f)), 1000u)
        << "window " << windowW << " wide";
  }
}

}  // namespace
}  // namespace rendertest
