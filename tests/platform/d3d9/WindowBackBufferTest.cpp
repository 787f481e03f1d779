// The OpenGL device's back buffer in a window: drawn into directly while the window has the
// back buffer's size, through a framebuffer of its own otherwise, with the same rows either way.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3d9/GLDevice.h"

namespace {

constexpr uint32_t kW = 8, kH = 6;
constexpr uint32_t kBack = 0xFF336699u, kScissored = 0x80FF0000u, kViewport = 0xFF00FF00u;

// Clears the whole target, then with the scissor test a 3 x 2 block at (1, 1), then a 2 x 3
// viewport at (5, 2); reads every pixel back, top row first.
std::vector<uint32_t> ClearAndRead(d3d9::Device* device, d3d9::Surface* bb) {
  d3d9::Viewport whole;
  whole.Width = kW;
  whole.Height = kH;
  device->SetViewport(&whole);
  device->SetRenderState(d3d9::D3DRS_SCISSORTESTENABLE, 0);
  EXPECT_EQ(device->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET | d3d9::D3DCLEAR_ZBUFFER, kBack, 1.0f, 0), d3d9::D3D_OK);
  d3d9::Rect r{1, 1, 4, 3};
  device->SetScissorRect(&r);
  device->SetRenderState(d3d9::D3DRS_SCISSORTESTENABLE, 1);
  EXPECT_EQ(device->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET, kScissored, 1.0f, 0), d3d9::D3D_OK);
  device->SetRenderState(d3d9::D3DRS_SCISSORTESTENABLE, 0);
  d3d9::Viewport part;
  part.X = 5;
  part.Y = 2;
  part.Width = 2;
  part.Height = 3;
  device->SetViewport(&part);
  EXPECT_EQ(device->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET, kViewport, 1.0f, 0), d3d9::D3D_OK);
  std::vector<uint32_t> pixels(kW * kH, 0);
  EXPECT_EQ(device->ReadPixels(bb, 0, 0, kW, kH, pixels.data()), d3d9::D3D_OK);
  // A part of the target, from a row other than the first, comes back in the same order.
  std::vector<uint32_t> part2(3 * 4, 0);
  EXPECT_EQ(device->ReadPixels(bb, 2, 1, 3, 4, part2.data()), d3d9::D3D_OK);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(part2[y * 3 + x], pixels[(y + 1) * kW + x + 2]) << x << ", " << y;
  return pixels;
}

std::vector<uint32_t> Expected() {
  std::vector<uint32_t> want(kW * kH, kBack);
  for (uint32_t y = 1; y < 3; ++y)
    for (uint32_t x = 1; x < 4; ++x) want[y * kW + x] = kScissored;
  for (uint32_t y = 2; y < 5; ++y)
    for (uint32_t x = 5; x < 7; ++x) want[y * kW + x] = kViewport;
  return want;
}

TEST(GLDeviceWindow, BackBufferRowsStayTopDownAsTheWindowChangesSize) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  d3d9::Direct3D* d3d = d3d9::CreateGLDirect3D();
  d3d9::DisplayMode mode;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), d3d9::D3D_OK);
  // The framebuffer the window layer asks for.
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  d3d9::PresentParameters pp;
  pp.BackBufferWidth = kW;
  pp.BackBufferHeight = kH;
  pp.hDeviceWindow = window;
  pp.Windowed = 1;
  pp.EnableAutoDepthStencil = 1;
  pp.PresentationInterval = d3d9::D3DPRESENT_INTERVAL_IMMEDIATE;
  d3d9::Device* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, d3d9::D3DDEVTYPE_HAL, window, 0x44, &pp, &device), d3d9::D3D_OK)
      << d3d9::GetLastGLMessage();
  d3d9::Surface* bb = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &bb), d3d9::D3D_OK);
  const std::vector<uint32_t> want = Expected();
  // Each frame after a present: the window as made, wider, and back to the back buffer's size.
  const struct {
    int w, h;
  } sizes[] = {{static_cast<int>(kW), static_cast<int>(kH)},
               {static_cast<int>(kW) + 3, static_cast<int>(kH)},
               {static_cast<int>(kW), static_cast<int>(kH)}};
  for (const auto& size : sizes) {
    SDL_SetWindowSize(window, size.w, size.h);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), d3d9::D3D_OK);
    EXPECT_EQ(ClearAndRead(device, bb), want) << "window " << size.w << " x " << size.h;
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound == 0, size.w == static_cast<int>(kW)) << "drawn into the window itself at " << size.w;
  }
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), d3d9::D3D_OK);
  bb->Release();
  device->Release();
  d3d->Release();
  SDL_DestroyWindow(window);
}

}  // namespace
