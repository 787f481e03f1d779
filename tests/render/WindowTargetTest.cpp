// The renderer drawing straight into a window's framebuffer (rows bottom-up) gives the very
// pixels it gives in a framebuffer of its own (rows top-down), on SDL's offscreen driver.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Core/App/Window.h"
#include "Core/Render/Buffer.h"
#include "Core/Render/DX9/RenderDX9.h"
#include "Core/Render/Shader.h"
#include "Core/Render/Texture.h"
#include "platform/win32/Window.h"

namespace rendertest {
namespace {

using namespace render;

constexpr uint32_t kW = 48, kH = 24;

// A bare popup window with no input object. It fills in the base class's handle itself and does
// not go through Create; the handle is null if creation fails, which Scene::Start checks.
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
    // Cleared because the base destructor runs next and must not find a destroyed window.
    mHandle = nullptr;
  }
};

// 4 x 4 texels, each its own colour, so that any flip or shift shows.
CXResultEnum FillRamp(void*, int32_t pitch, void* bits) {
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      // Texel (1, 2) gets red 60, green 120 and blue 16 + 8 = 24. The largest values, at (3, 3),
      // are 180, 180 and 60, so no channel spills into the next.
      const uint32_t argb = 0xFF000000u | (x * 60u << 16) | (y * 60u << 8) | (x * 16u + y * 4u);
      // Rows are pitch bytes apart, which may be more than the 16 bytes of four texels.
      std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &argb, 4);
    }
  return CX_OK;
}
// Fills a 1 x 1 texture, so the pitch plays no part. Draw uses it for the quads with a tint, which
// then come out in one flat colour.
CXResultEnum FillWhite(void*, int32_t pitch, void* bits) {
  const uint32_t white = 0xFFFFFFFFu;
  std::memcpy(bits, &white, 4);
  (void)pitch;
  return CX_OK;
}

// One rectangle to draw, with corners in pixels of the destination and y counted down from the
// top. The diffuse colour is ARGB and also picks the texture: full white means the ramp. A quad
// must not set both intoTarget and showTarget, as it would then read the texture it is drawing
// into.
struct Quad {
  float x0, y0, x1, y1;
  uint32_t diffuse;
  int32_t blend;
  bool scissor;
  bool intoTarget;
  bool showTarget;
};

struct Scene {
  std::unique_ptr<TestWindow> window;
  std::unique_ptr<RenderDX9> render;
  Texture* ramp = nullptr;
  Texture* white = nullptr;
  RenderTarget* target = nullptr;

  // A width of 0 means no window: the renderer is given null and draws in its own framebuffer. The
  // chain stops at the first failure and leaves the later pointers null, which the destructor
  // copes with.
  bool Start(int windowW, int windowH) {
    if (windowW > 0) {
      window = std::make_unique<TestWindow>(windowW, windowH);
      if (window->GetHandle() == nullptr) return false;
    }
    render = std::make_unique<RenderDX9>();
    RenderInitParam p;
    // The back buffer keeps this size whatever the window's size, so a wider window cannot be
    // drawn into directly.
    p.width = kW;
    p.height = kH;
    p.windowed = 1;
    return render->InitRender(window.get(), p) == CX_OK && render->CreateTexture(&ramp) == CX_OK &&
           ramp->CreateFromPixels(4, 4, TF_A8R8G8B8, &FillRamp, nullptr) == CX_OK &&
           render->CreateTexture(&white) == CX_OK &&
           white->CreateFromPixels(1, 1, TF_A8R8G8B8, &FillWhite, nullptr) == CX_OK &&
           render->CreateRenderTarget(16, 8, &target, 1) == CX_OK;
  }
  // The textures and the target belong to the renderer's device and go first; the renderer was
  // started on the window, so the window goes last.
  ~Scene() {
    delete ramp;
    delete white;
    if (target) {
      target->Release();
      delete target;
    }
    render.reset();
    window.reset();
  }

  // Splits the ARGB value into red, green, blue and alpha from 0 to 1: 0xFF102030 becomes 16/255,
  // 32/255, 48/255 and 1. A null texture selects the back buffer.
  void Clear(uint32_t argb, Texture* into) {
    GraphicsState s;
    s.target = into;
    render->SetTargetState(s);
    render->Clear(CLEAR_TARGET,
                  math::Point4(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                               (argb >> 24) / 255.0f),
                  1.0f, 0);
  }
  void Draw(const Quad& q) {
    ShaderTextured* shader = render->GetTexturedMultShader();
    SVertex2D* v = nullptr;
    unsigned short* idx = nullptr;
    VertexCache<SVertex2D>::Allocation va;
    IndexCache::Allocation ia;
    // A failed ASSERT here leaves only Draw; Frame carries on with the next quad.
    ASSERT_EQ(render->GetVertexCacheOf<SVertex2D>()->Request(4, &v, &va), CX_OK);
    ASSERT_EQ(render->GetIndexCache()->Request(6, &idx, &ia), CX_OK);
    const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    // Direct3D 9 has pixel centres at whole coordinates. The half-pixel shift makes a quad from 1
    // to 5 cover exactly pixels 1 to 4, one texel each.
    for (int i = 0; i < 4; ++i) v[i] = SVertex2D{xs[i] - 0.5f, ys[i] - 0.5f, 0, 1, q.diffuse, 0xFF, us[i], vs[i]};
    // The vertices lie somewhere in a shared cache, so the indices count from its first slot: with
    // first = 8 they are 8, 9, 10 and 8, 10, 11.
    const unsigned short a = static_cast<unsigned short>(va.first);
    const unsigned short quad[6] = {a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2),
                                    a, static_cast<unsigned short>(a + 2), static_cast<unsigned short>(a + 3)};
    std::memcpy(idx, quad, sizeof quad);
    GraphicsState state;
    state.target = q.intoTarget ? target->GetTexture() : nullptr;
    state.shader = shader->GetImpl();
    state.vertexBuffer = va.buffer->GetImpl();
    state.indexBuffer = ia.buffer->GetImpl();
    state.blendMode = q.blend;
    state.scissorEnabled = q.scissor ? 1 : 0;
    // Leaves columns 3 to 32 and rows 2 to 8. The rectangle is not centred in the 24 rows, so a
    // scissor counted from the wrong edge changes the picture.
    state.scissorX = 3;
    state.scissorY = 2;
    state.scissorWidth = 30;
    state.scissorHeight = 7;
    // The target and the back buffer differ in size, so each has its own projection.
    shader->SetProjection(q.intoTarget ? target->GetProjection() : render->GetProjection());
    shader->SetTexture(q.showTarget ? target->GetTexture() : q.diffuse == 0xFFFFFFFFu ? ramp : white);
    ASSERT_EQ(render->SetState(&state, 1), CX_OK);
    ASSERT_EQ(render->DrawIndexedPrimitive(PT_TRIANGLELIST, ia.first, 2, va.first, 4), CX_OK);
  }

  // One frame of every kind of drawing, read back before it is presented.
  std::vector<uint32_t> Frame() {
    std::vector<uint32_t> pixels(kW * kH, 0);
    EXPECT_TRUE(render->PrepareFrame());
    EXPECT_EQ(render->BeginScene(), CX_OK);
    // The target is painted first because the last quad shows it, at 16 x 8 pixels, its own size.
    Clear(0xFF203040u, target->GetTexture());
    Draw({0, 0, 8, 4, 0xFFFFFFFFu, BLEND_OPAQUE, false, true, false});  // ramp, top-left of the target
    Draw({4, 2, 14, 7, 0x80FF0000u, BLEND_ALPHA, false, true, false});  // half red over it
    Clear(0xFF102030u, nullptr);
    Draw({1, 1, 5, 5, 0xFFFFFFFFu, BLEND_OPAQUE, false, false, false});        // ramp, texel for pixel
    Draw({6, 3, 26, 19, 0xFFFFFFFFu, BLEND_ALPHA, false, false, false});       // ramp, magnified
    Draw({20, 0, 44, 12, 0x8000FF00u, BLEND_ALPHA, true, false, false});       // half green, scissored
    Draw({10, 14, 40, 22, 0x600000FFu, BLEND_ADDITIVE, false, false, false});  // blue added
    Draw({30, 13, 46, 21, 0xFFFFFFFFu, BLEND_ALPHA, false, false, true});      // the target shown
    EXPECT_EQ(render->EndScene(), CX_OK);
    EXPECT_EQ(render->ExecuteCommands(), CX_OK);
    EXPECT_EQ(render->GetDevice()->ReadPixels(render->GetBackBuffer(), 0, 0, kW, kH, pixels.data()), d3d9::D3D_OK);
    // Framebuffer 0 is the window's own in OpenGL. Starting from -1 keeps a failed query from
    // looking like it.
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    drewIntoWindow = bound == 0;
    EXPECT_EQ(render->Present(), CX_OK);
    EXPECT_EQ(render->ExecuteCommands(), CX_OK);
    return pixels;
  }
  bool drewIntoWindow = false;
};

TEST(WindowTarget, DrawsTheSamePixelsAsItsOwnFramebuffer) {
  // The last argument keeps a driver already chosen in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Scene own;
  if (!own.Start(0, 0)) GTEST_SKIP() << "no OpenGL device here";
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
    // The second frame starts from the state that the first Present left behind.
    for (int frame = 0; frame < 2; ++frame) {
      const std::vector<uint32_t> got = windowed.Frame();
      EXPECT_EQ(windowed.drewIntoWindow, c.direct) << c.w << " x " << c.h;
      // The ASSERT inside stops at the first wrong pixel, so a bad picture does not report all
      // 1152.
      for (uint32_t i = 0; i < kW * kH; ++i)
        ASSERT_EQ(got[i], want[i]) << std::hex << "at " << std::dec << i % kW << ", " << i / kW << " in a window of "
                                   << c.w << " x " << c.h << ", frame " << frame;
    }
  }
}

}  // namespace
}  // namespace rendertest
