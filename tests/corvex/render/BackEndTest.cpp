/*
 * Runs the renderer against a recording Direct3D 9 device and checks which device calls come out,
 * in what order and with which arguments. A test scripts the device through capabilities, a
 * display mode or lists of results, drives the renderer, then compares the log. Scripted results
 * are used up one per call, and calls beyond the list succeed, so a short list describes a fault
 * followed by recovery. Clearing the log keeps the scripted settings, which is why tests can set a
 * failure first and clear afterwards.
 */
#include <gtest/gtest.h>

#include "support/RenderFixture.h"

namespace rendertest {
namespace {

using namespace render;
using d3d9::D3D_OK;
using d3d9::D3DERR_DEVICELOST;
using d3d9::D3DERR_DEVICENOTRESET;

// Leaves Init to each test, because capabilities, display mode and creation results have to be in
// place before the device is created.
class BackEndTest : public RecordingTest {};

TEST_F(BackEndTest, CapabilityTable) {
  // The first row holds the lowest values tested as accepted. Each later row drops one capability
  // below that and keeps the others sufficient, so a failure points at a single check.
  struct Case {
    const char* what;
    uint32_t maxVertexIndex;
    uint32_t vs, ps;
    uint32_t raster;
    CXResultEnum result;
    // Expected shaderFailure: set for the two shader version rows, but not for the vertex index or
    // scissor rows, which fail without it.
    bool message;
  } cases[] = {
      {"enough", 0xFFFF, d3d9::VertexShaderVersion(1, 1), d3d9::PixelShaderVersion(2, 0),
       d3d9::D3DPRASTERCAPS_SCISSORTEST, CX_OK, false},
      {"vertex index 0xFFFE", 0xFFFE, d3d9::VertexShaderVersion(3, 0), d3d9::PixelShaderVersion(3, 0),
       d3d9::D3DPRASTERCAPS_SCISSORTEST, CX_FAIL, false},
      {"vertex shader 1.0", 0xFFFFFF, d3d9::VertexShaderVersion(1, 0), d3d9::PixelShaderVersion(3, 0),
       d3d9::D3DPRASTERCAPS_SCISSORTEST, CX_FAIL, true},
      {"pixel shader 1.4", 0xFFFFFF, d3d9::VertexShaderVersion(3, 0), d3d9::PixelShaderVersion(1, 4),
       d3d9::D3DPRASTERCAPS_SCISSORTEST, CX_FAIL, true},
      {"no scissor test", 0xFFFFFF, d3d9::VertexShaderVersion(3, 0), d3d9::PixelShaderVersion(3, 0), 0, CX_FAIL, false},
  };
  for (const Case& c : cases) {
    // Every row needs a fresh renderer, since a device already created or a shaderFailure left
    // from the previous row would spoil the result.
    delete render;
    render = new TestRender();
    d3d->caps.MaxVertexIndex = c.maxVertexIndex;
    d3d->caps.VertexShaderVersion = c.vs;
    d3d->caps.PixelShaderVersion = c.ps;
    d3d->caps.RasterCaps = c.raster;
    EXPECT_EQ(Init(), c.result) << c.what;
    EXPECT_EQ(render->shaderFailure, c.message) << c.what;
  }
}

TEST_F(BackEndTest, DeviceCreationFallsBackToSoftwareProcessing) {
  d3d->createDeviceResults = {d3d9::D3DERR_NOTAVAILABLE};
  ASSERT_EQ(Init(), CX_OK);
  // The two attempts differ only in the behaviour flags: 0x40 asks for hardware vertex processing,
  // 0x20 for software, and 0x4 is common to both.
  EXPECT_EQ(d3d->Calls("CreateDevice"), (std::vector<std::string>{"CreateDevice 0 1 0x44", "CreateDevice 0 1 0x24"}));
  delete render;
  render = new TestRender();
  d3d->createDeviceResults = {d3d9::D3DERR_NOTAVAILABLE, d3d9::D3DERR_NOTAVAILABLE};
  EXPECT_EQ(Init(), CX_FAIL);
}

TEST_F(BackEndTest, PresentParameters) {
  d3d->displayMode.Format = d3d9::D3DFMT_A8R8G8B8;
  ASSERT_EQ(Init(800, 600, true), CX_OK);
  // A reference to the recorder's own struct, not a copy: all windowed checks must come before
  // Reset, which overwrites these fields.
  const d3d9::PresentParameters& w = d3d->lastParams;
  EXPECT_EQ(w.BackBufferWidth, 800u);
  EXPECT_EQ(w.BackBufferHeight, 600u);
  EXPECT_EQ(w.BackBufferFormat, d3d9::D3DFMT_A8R8G8B8);  // the desktop's format in a window
  EXPECT_EQ(w.BackBufferCount, 1u);
  EXPECT_EQ(w.SwapEffect, d3d9::D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(w.Windowed, 1);
  EXPECT_EQ(w.EnableAutoDepthStencil, 1);
  EXPECT_EQ(w.AutoDepthStencilFormat, d3d9::D3DFMT_D24S8);
  EXPECT_EQ(w.PresentationInterval, d3d9::D3DPRESENT_INTERVAL_IMMEDIATE);
  RenderInitParam full;
  full.width = 1024;
  full.height = 768;
  full.windowed = 0;
  ASSERT_EQ(render->Reset(full), CX_OK);
  const d3d9::PresentParameters& f = d3d->lastParams;
  EXPECT_EQ(f.BackBufferFormat, d3d9::D3DFMT_X8R8G8B8);
  EXPECT_EQ(f.SwapEffect, d3d9::D3DSWAPEFFECT_FLIP);
  EXPECT_EQ(f.Windowed, 0);
  EXPECT_EQ(f.FullScreen_RefreshRateInHz, 0u);
  // A reset whose parameters cannot be built is refused before the device sees it.
  d3d->displayModeResult = d3d9::D3DERR_NOTAVAILABLE;
  // Drops the Reset recorded for the switch to full screen, so the zero count below covers
  // ResetDevice alone.
  d3d->Clear();
  EXPECT_EQ(render->ResetDevice(), CX_FAIL);
  EXPECT_EQ(d3d->Count("Reset"), 0u);
}

TEST_F(BackEndTest, DefaultStateSequence) {
  ASSERT_EQ(Init(64, 32), CX_OK);
  std::vector<std::string> expected = {
      "SetViewport 0 0 64 32 0 1", "Clear 0 3 0xFF000000 1 0", "Present",
      "SetSamplerState 0 6 2",     "SetSamplerState 0 5 2",    "SetSamplerState 0 7 2",
      "SetSamplerState 0 1 3",     "SetSamplerState 0 2 3",    "SetRenderState 141 0",
      "SetRenderState 147 1",      "SetRenderState 146 2",     "SetRenderState 22 3",
      "SetRenderState 206 1",      "SetRenderState 207 2",     "SetRenderState 208 2",
      "SetRenderState 7 0",
  };
  // Skips whatever Init logged before the viewport call; from there the 16 expected calls must
  // follow in exactly this order.
  auto first = std::find(d3d->log.begin(), d3d->log.end(), "SetViewport 0 0 64 32 0 1");
  ASSERT_NE(first, d3d->log.end());
  std::vector<std::string> got(first, first + static_cast<long>(expected.size()));
  EXPECT_EQ(got, expected);
  // Anisotropic filtering where the device has it.
  delete render;
  render = new TestRender();
  d3d->caps.TextureFilterCaps |= d3d9::D3DPTFILTERCAPS_MINFANISOTROPIC;
  d3d->Clear();
  ASSERT_EQ(Init(64, 32), CX_OK);
  // Only sampler state 6, the minification filter, moves from 2 to 3; state 5, magnification,
  // stays at 2 because just the MINF capability was added.
  EXPECT_EQ(d3d->Count("SetSamplerState 0 6 3"), 1u);
  EXPECT_EQ(d3d->Count("SetSamplerState 0 5 2"), 1u);
}

TEST_F(BackEndTest, BlendTable) {
  ASSERT_EQ(Init(), CX_OK);
  struct Case {
    int32_t mode;
    // The whole log is compared, so an extra or reordered call fails too. Modes 1 and 2 differ
    // only in render state 20 (6 against 2), and the unlisted mode 3 returns CX_OK without
    // touching the device.
    std::vector<std::string> calls;
  } cases[] = {
      {0,
       {"SetRenderState 27 0", "SetTextureStageState 0 1 2", "SetTextureStageState 0 2 2", "SetTextureStageState 0 4 2",
        "SetTextureStageState 0 5 2", "SetTextureStageState 0 6 0"}},
      {1,
       {"SetRenderState 27 1", "SetRenderState 19 5", "SetRenderState 20 6", "SetTextureStageState 0 1 4",
        "SetTextureStageState 0 2 2", "SetTextureStageState 0 3 0", "SetTextureStageState 0 4 4",
        "SetTextureStageState 0 5 2", "SetTextureStageState 0 6 0"}},
      {2,
       {"SetRenderState 27 1", "SetRenderState 19 5", "SetRenderState 20 2", "SetTextureStageState 0 1 4",
        "SetTextureStageState 0 2 2", "SetTextureStageState 0 3 0", "SetTextureStageState 0 4 4",
        "SetTextureStageState 0 5 2", "SetTextureStageState 0 6 0"}},
      {3, {}},
  };
  for (const Case& c : cases) {
    d3d->Clear();
    EXPECT_EQ(render->DoSetBlendMode(c.mode), CX_OK);
    EXPECT_EQ(d3d->log, c.calls) << "mode " << c.mode;
  }
  d3d->failingCalls.insert("SetRenderState");
  d3d->Clear();
  EXPECT_EQ(render->DoSetBlendMode(1), CX_FAIL);
  EXPECT_EQ(d3d->log.size(), 1u);  // stops at the first failing call
}

TEST_F(BackEndTest, PrimitiveTypesMap) {
  ASSERT_EQ(Init(), CX_OK);
  // Types 0 to 5 map to the Direct3D value one higher, while 7 shares triangle list (4) with type
  // 3.
  struct Case {
    int32_t type;
    const char* call;
  } cases[] = {{0, "DrawPrimitive 1 0 1"}, {1, "DrawPrimitive 2 0 1"}, {2, "DrawPrimitive 3 0 1"},
               {3, "DrawPrimitive 4 0 1"}, {4, "DrawPrimitive 5 0 1"}, {5, "DrawPrimitive 6 0 1"},
               {7, "DrawPrimitive 4 0 1"}};
  for (const Case& c : cases) {
    d3d->Clear();
    EXPECT_EQ(render->DoDrawPrimitive(c.type, 0, 1), CX_OK);
    EXPECT_EQ(d3d->log, std::vector<std::string>{c.call});
  }
  d3d->Clear();
  EXPECT_EQ(render->DoDrawIndexedPrimitive(3, 2, 6, 2, 4, 4), CX_OK);
  // Recorded in Direct3D order: base vertex 0, lowest vertex 4, 4 vertices, start index 6, 2
  // primitives.
  EXPECT_EQ(d3d->log, std::vector<std::string>{"DrawIndexedPrimitive 4 0 4 4 6 2"});
  d3d->Clear();
  // Channels are scaled by 255, truncated and cut to 8 bits: 1.5 gives 382, less 256 is 126
  // (0x7E), and 0.5 gives 127 (0x7F). Target (1) plus stencil (4) makes flags 5.
  EXPECT_EQ(render->DoClear(CLEAR_TARGET | CLEAR_STENCIL, math::Point4(1.5f, 0.5f, 0.0f, 1.0f), 0.5f, 3), CX_OK);
  EXPECT_EQ(d3d->log, std::vector<std::string>{"Clear 0 5 0xFF7E7F00 0.5 3"});  // 1.5 wraps to 126
}

TEST_F(BackEndTest, LostAndResetScript) {
  ASSERT_EQ(Init(), CX_OK);
  RenderTarget* target = nullptr;
  ASSERT_EQ(render->CreateRenderTarget(16, 16, &target, 0), CX_OK);
  EXPECT_TRUE(render->PrepareFrame());

  // Lost: objects released once, each lost frame sleeps.
  d3d->cooperativeResults = {D3DERR_DEVICELOST, D3DERR_DEVICELOST};
  d3d->Clear();
  EXPECT_FALSE(render->PrepareFrame());
  EXPECT_FALSE(render->PrepareFrame());
  EXPECT_TRUE(render->IsLost());
  EXPECT_EQ(render->sleeps, 2);
  EXPECT_GT(d3d->liveObjects, 0);
  EXPECT_EQ(target->GetTexture()->IsRenderTarget(), true);
  // Not reset yet, then the reset succeeds: objects come back, drawing resumes next frame.
  d3d->cooperativeResults = {D3DERR_DEVICENOTRESET};
  d3d->Clear();
  // The frame that resets the device still returns false, although IsLost is already cleared;
  // drawing starts with the following call.
  EXPECT_FALSE(render->PrepareFrame());
  EXPECT_FALSE(render->IsLost());
  EXPECT_EQ(d3d->Count("Reset"), 1u);
  EXPECT_EQ(d3d->Count("CreateTexture 16 16 1 0x1"), 1u);  // the render target again
  // One for each vertex format with a cache; the third format has none.
  EXPECT_EQ(d3d->Count("CreateVertexBuffer"), 2u);         // the two dynamic main buffers
  EXPECT_TRUE(render->PrepareFrame());

  // "Not reset" without a loss report first releases, then resets.
  d3d->cooperativeResults = {D3DERR_DEVICENOTRESET};
  d3d->resetResults = {d3d9::D3DERR_DRIVERINTERNALERROR};
  d3d->Clear();
  EXPECT_FALSE(render->PrepareFrame());
  EXPECT_TRUE(render->IsLost());  // a failed reset stays lost
  // Objects are recreated only after a successful Reset, so a failed one must not create buffers.
  EXPECT_EQ(d3d->Count("CreateVertexBuffer"), 0u);
  d3d->cooperativeResults = {D3DERR_DEVICENOTRESET};
  EXPECT_FALSE(render->PrepareFrame());
  EXPECT_FALSE(render->IsLost());
  // The caller owns the target and has to release and delete it while the renderer still exists.
  target->Release();
  delete target;
}

TEST_F(BackEndTest, InactiveFullScreenReleasesThenRestoresBeforeDrawing) {
  ASSERT_EQ(Init(64, 32, false), CX_OK);
  render->usable = false;
  d3d->Clear();
  EXPECT_FALSE(render->PrepareFrame());  // releases
  EXPECT_FALSE(render->PrepareFrame());  // sleeps
  EXPECT_FALSE(render->PrepareFrame());
  // Three inactive frames give two sleeps, because the releasing frame does not sleep, unlike the
  // first frame of a reported loss.
  EXPECT_EQ(render->sleeps, 2);
  EXPECT_EQ(d3d->Count("TestCooperativeLevel"), 0u);
  render->usable = true;
  // The device never reported a loss: its answer is OK, and the objects are back first.
  EXPECT_TRUE(render->PrepareFrame());
  // Regaining focus costs one Reset, and that same frame may draw, whereas recovery from a
  // reported loss skips a frame.
  EXPECT_EQ(d3d->Count("Reset"), 1u);
  EXPECT_FALSE(render->IsLost());
  ASSERT_EQ(render->BeginScene(), CX_OK);
  SVertex2D* v = nullptr;
  // Needs a live, locked vertex buffer, so success shows that the released buffers were really
  // restored.
  EXPECT_EQ(render->GetVertexCacheOf<SVertex2D>()->Request(4, &v, nullptr), CX_OK);
  EXPECT_EQ(render->EndScene(), CX_OK);
}

TEST_F(BackEndTest, PresentFailureIsReported) {
  ASSERT_EQ(Init(), CX_OK);
  ASSERT_TRUE(render->PrepareFrame());
  ASSERT_EQ(render->BeginScene(), CX_OK);
  ASSERT_EQ(render->EndScene(), CX_OK);
  ASSERT_EQ(render->Present(), CX_OK);
  // Present has already returned CX_OK by now; the device's failure surfaces only when
  // ExecuteCommands runs the queued work.
  d3d->presentResults = {D3DERR_DEVICELOST};
  EXPECT_EQ(render->ExecuteCommands(), CX_FAIL);
}

TEST_F(BackEndTest, AspectRatio) {
  // Terms are divided by their greatest common divisor: 2 for 1366x768, 256 for 1024x768. A size
  // of 0x0 must not end in a division by zero.
  AspectRatio a(1366, 768), b(1024, 768), c(0, 0);
  EXPECT_EQ(a.numerator, 683u);
  EXPECT_EQ(a.denominator, 384u);
  EXPECT_EQ(b.numerator, 4u);
  EXPECT_EQ(b.denominator, 3u);
  EXPECT_EQ(c.numerator, 0u);
}

}  // namespace
}  // namespace rendertest
