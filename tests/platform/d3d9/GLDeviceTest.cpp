/*
 * Runs the OpenGL-backed Direct3D 9 device on small targets and checks what comes back through its
 * public calls. Colours go in through Clear and come out through ReadPixels, texture locks are
 * inspected byte by byte, and a device on a hidden window is presented and then reset. SmallDevice
 * builds the windowless device for two of the tests. Each test releases what it obtained from the
 * inside out: surface or texture, device, Direct3D object, and last the window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <SDL2/SDL.h>

#include "platform/d3d9/GLDevice.h"

namespace {

// A GL device with an 8 x 4 back buffer, headless unless the caller chose a video driver;
// null when it cannot be made.
d3d9::Device* SmallDevice(d3d9::Direct3D** d3d) {
  // The final 0 keeps a value already in the environment. SDL picks its driver when video starts,
  // so this comes before any call that could start it.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  *d3d = d3d9::CreateGLDirect3D();
  d3d9::PresentParameters pp;
  pp.BackBufferWidth = 8;
  pp.BackBufferHeight = 4;
  pp.Windowed = 1;
  d3d9::Device* device = nullptr;
  if ((*d3d)->CreateDevice(0, d3d9::D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device) != d3d9::D3D_OK) return nullptr;
  return device;
}

TEST(GLDevice, ClearColourReadsBack) {
  d3d9::Direct3D* d3d = nullptr;
  d3d9::Device* device = SmallDevice(&d3d);
  ASSERT_NE(device, nullptr) << d3d9::GetLastGLMessage();
  d3d9::Surface* bb = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &bb), d3d9::D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), d3d9::D3D_OK);
  // The scissor clips a clear while the test is on.
  d3d9::Rect r{0, 0, 2, 1};
  // Right and bottom are exclusive, so {0, 0, 2, 1} covers just pixels 0 and 1 of row 0.
  device->SetScissorRect(&r);
  device->SetRenderState(d3d9::D3DRS_SCISSORTESTENABLE, 1);
  ASSERT_EQ(device->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET, 0x80FF0000u, 1.0f, 0), d3d9::D3D_OK);
  uint32_t pixels[32] = {};
  ASSERT_EQ(device->ReadPixels(bb, 0, 0, 8, 4, pixels), d3d9::D3D_OK);
  // Pixel (x, y) sits at y * 8 + x. The alpha of 0x80 must survive too: a clear stores the colour
  // without blending it.
  EXPECT_EQ(pixels[0], 0x80FF0000u);
  EXPECT_EQ(pixels[1], 0x80FF0000u);
  EXPECT_EQ(pixels[2], 0xFF336699u);
  EXPECT_EQ(pixels[8], 0xFF336699u);  // row 1
  bb->Release();
  device->Release();
  d3d->Release();
}

// What a lock hands out is all zeros, whatever the previous lock of another texture
// (smaller or larger) wrote: lock memory that is reused must not show old pixels.
TEST(GLDevice, EveryLockStartsFromZeros) {
  d3d9::Direct3D* d3d = nullptr;
  d3d9::Device* device = SmallDevice(&d3d);
  ASSERT_NE(device, nullptr) << d3d9::GetLastGLMessage();
  // The order goes from large to small, back to large, larger still, tiny and large again, so
  // reused memory is met both shrunk and grown.
  const struct { uint32_t w, h; } sizes[] = {{64, 32}, {16, 16}, {64, 32}, {128, 64}, {1, 1}, {128, 64}};
  for (const auto& size : sizes) {
    d3d9::Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(size.w, size.h, 1, 0, d3d9::D3DFMT_A8R8G8B8, d3d9::D3DPOOL_MANAGED, &texture),
              d3d9::D3D_OK);
    d3d9::LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), d3d9::D3D_OK);
    // Counting by pitch covers the padding a row may have as well as its texels.
    const size_t bytes = static_cast<size_t>(locked.Pitch) * size.h;
    auto* bits = static_cast<uint8_t*>(locked.pBits);
    EXPECT_EQ(std::count(bits, bits + bytes, uint8_t{0}), static_cast<std::ptrdiff_t>(bytes))
        << size.w << "x" << size.h;
    // Dirties every byte, so memory reused by the next round would show 0xA5.
    std::memset(bits, 0xA5, bytes);
    ASSERT_EQ(texture->UnlockRect(0), d3d9::D3D_OK);
    texture->Release();
  }
  device->Release();
  d3d->Release();
}

TEST(GLDevice, PresentsIntoAWindowAndResets) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  d3d9::Direct3D* d3d = d3d9::CreateGLDirect3D();
  d3d9::DisplayMode mode;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), d3d9::D3D_OK);
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, 32, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  d3d9::PresentParameters pp;
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 16;
  pp.hDeviceWindow = window;
  pp.Windowed = 1;
  pp.PresentationInterval = d3d9::D3DPRESENT_INTERVAL_IMMEDIATE;
  d3d9::Device* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, d3d9::D3DDEVTYPE_HAL, window, 0x44, &pp, &device), d3d9::D3D_OK)
      << d3d9::GetLastGLMessage();
  EXPECT_EQ(device->TestCooperativeLevel(), d3d9::D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), d3d9::D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), d3d9::D3D_OK);
  // A reset gives a back buffer of the new size behind the same surface.
  d3d9::Surface* bb = nullptr;
  ASSERT_EQ(device->GetRenderTarget(0, &bb), d3d9::D3D_OK);
  // The surface is held across the reset, which must still succeed; the other parameters stay as
  // they were at creation.
  pp.BackBufferWidth = 20;
  pp.BackBufferHeight = 10;
  ASSERT_EQ(device->Reset(&pp), d3d9::D3D_OK);
  EXPECT_EQ(bb->GetWidth(), 20u);
  ASSERT_EQ(device->Clear(0, nullptr, d3d9::D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), d3d9::D3D_OK);
  uint32_t px = 0;
  ASSERT_EQ(device->ReadPixels(bb, 19, 9, 1, 1, &px), d3d9::D3D_OK);
  EXPECT_EQ(px, 0xFF0000FFu);
  // Column 20 existed while the buffer was 32 wide, so this fails if the bounds still follow the
  // old size.
  EXPECT_NE(device->ReadPixels(bb, 20, 0, 1, 1, &px), d3d9::D3D_OK);  // outside
  bb->Release();
  device->Release();
  d3d->Release();
  SDL_DestroyWindow(window);
}

}  // namespace
