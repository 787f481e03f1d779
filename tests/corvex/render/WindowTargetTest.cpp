// The renderer drawing straight into a window's framebuffer (rows bottom-up) gives the very
// pixels it gives in a framebuffer of its own (rows top-down), on SDL's offscreen driver.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "corvex/app/Window.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/RenderDX9.h"
#include "corvex/render/Texture.h"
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
    EXPECT_EQ(render->EndScene(), CX_OK);
    EXPECT_EQ(render->ExecuteCommands(), CX_OK);
    EXPECT_EQ(render->GetDevice()->ReadPixels(render->GetBackBuffer(), 0, 0, kW, kH, pixels.data()), d3d9::D3D_OK);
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

}  // namespace
}  // namespace rendertest
