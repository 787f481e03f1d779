// Draws through the real OpenGL device layer on SDL's offscreen driver and reads the back
// buffer: a line of text in a generated bitmap font and one particle frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "corvex/render/BMFont.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/render/RenderDX9.h"
#include "corvex/render/Texture.h"
#include "corvex/render/TextureDX9.h"
#include "platform/magic/Magic.h"
#include "support/EffectsFile.h"
#include "support/GlDevice.h"

namespace render {
namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 64;

// Page of the generated font, 16 x 8: 'I' is a 2 x 8 bar at x 0, '-' a 6 x 2 bar at x 4
// (rows 3 and 4), the rest transparent.
struct PagePixels {
  // The pitch counts bytes, so the row address is worked out on a byte pointer before it becomes a
  // row of 32-bit pixels; rows may be padded beyond 16 pixels.
  static CXResultEnum Fill(void*, int32_t pitch, void* bits) {
    for (int y = 0; y < 8; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + y * pitch);
      for (int x = 0; x < 16; ++x) {
        const bool bar = x < 2;
        const bool dash = x >= 4 && x < 10 && (y == 3 || y == 4);
        row[x] = (bar || dash) ? 0xFFFFFFFFu : 0x00000000u;
      }
    }
    return CX_OK;
  }
};

CXResultEnum FillWhite(void*, int32_t pitch, void* bits) {
  for (int y = 0; y < 8; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + y * pitch);
    for (int x = 0; x < 8; ++x) row[x] = 0xFFFFFFFFu;
  }
  return CX_OK;
}

// The advances set where the pen stands: 'I' moves it by 4 and '-' by 8, so in "I-I" the glyphs
// start at 0, 4 and 12. Drawn at x 10 that gives 10, 14 and 22, the columns the test reads.
const char kFont[] = R"(<font>
  <info face="Gen" size="8" bold="0" italic="0" charset="" unicode="1" stretchH="100" smooth="0"
        aa="1" padding="0,0,0,0" spacing="0,0" outline="0"/>
  <common lineHeight="8" base="8" scaleW="16" scaleH="8" pages="1" packed="0" alphaChnl="0"
          redChnl="4" greenChnl="4" blueChnl="4"/>
  <pages><page id="0" file="gen_0.png"/></pages>
  <chars count="3">
    <char id="73" x="0" y="0" width="2" height="8" xoffset="0" yoffset="0" xadvance="4" page="0" chnl="15"/>
    <char id="45" x="4" y="0" width="6" height="8" xoffset="0" yoffset="0" xadvance="8" page="0" chnl="15"/>
    <char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="0" xadvance="3" page="0" chnl="15"/>
  </chars>
</font>)";

// Size and colour are equal at both ends and the speed is 0, so the particle looks the same
// whatever its age and the expected square doesn't depend on the simulated time.
const char kEffect[] = R"(<particles><atlas file="dot.png"/>
  <emitter name="dot" duration_ms="1000" update_ms="10">
    <type atlas="0" rate="100" life_ms="500" speed="0" size0="8" size1="8"
          color0="FFFF0000" color1="FFFF0000"/>
  </emitter></particles>)";

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFFu; }

TEST(DrawPixels, TextLineAndParticleFrame) {
  // The last argument 0 keeps a driver already set in the environment. The call has to come before
  // InitRender for the offscreen choice to count.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  RenderDX9 r;
  RenderInitParam param;
  param.width = kWidth;
  param.height = kHeight;
  param.windowed = 1;
  if (r.InitRender(nullptr, param) != CX_OK) CORVEX_NO_GL_DEVICE("no OpenGL device opens here");

  // The font: parsed from its text, its page generated in memory.
  Texture* pageTexture = nullptr;
  ASSERT_EQ(r.CreateTexture(&pageTexture), CX_OK);
  // The owners are declared after r, so the textures are destroyed before the renderer that
  // created them, even when an assertion leaves the test early.
  std::unique_ptr<Texture> pageOwner(pageTexture);
  ASSERT_EQ(pageTexture->CreateFromPixels(16, 8, TF_A8R8G8B8, &PagePixels::Fill, nullptr), CX_OK);
  BMFont font;
  BMFontInfo& info = font.EditInfo();
  // The - 1 leaves the terminating zero of the literal out of the parsed text. The loader ignores
  // the file name and wraps the generated texture as a 16 x 8 image, so gen_0.png need not exist.
  ASSERT_EQ(ParseBMFontXml(kFont, sizeof(kFont) - 1, 1.0f, 1.0f, info,
                           [&](const std::string&, Image*& out) {
                             out = new Image();
                             out->SetTextureRegion(pageTexture, 16, 8, AtlasRect());
                             return CX_OK;
                           }),
            CX_OK);
  font.SetMetrics(info.size, info.base, 0.0f);

  // The particle effect: one red 8 x 8 particle at (80, 32).
  Texture* dotTexture = nullptr;
  ASSERT_EQ(r.CreateTexture(&dotTexture), CX_OK);
  std::unique_ptr<Texture> dotOwner(dotTexture);
  ASSERT_EQ(dotTexture->CreateFromPixels(8, 8, TF_A8R8G8B8, &FillWhite, nullptr), CX_OK);
  ParticleSystem* system = ParticleSystem::Instance();
  ASSERT_NO_FATAL_FAILURE(drawtest::LoadEffects(kEffect));
  Image* dot = new Image();
  dot->SetTextureRegion(dotTexture, 8, 8, AtlasRect());
  system->SetAtlas(0, dot);
  std::unique_ptr<ParticleEmitter> emitter(system->CreateEmitter("dot"));
  ASSERT_NE(emitter, nullptr);
  emitter->SetPosition(80.0f, 32.0f, 0);
  emitter->SetState(PARTICLES_PLAYING);
  // Ten milliseconds is one update_ms step, and 100 particles a second over 0.01 s make exactly
  // one.
  emitter->Update(0.01);

  const std::u16string text = u"I-I";
  ASSERT_TRUE(r.PrepareFrame());
  ASSERT_EQ(r.BeginScene(), CX_OK);
  {
    Graphics g(&r);
    const math::Point4 black(0, 0, 0, 1);
    ASSERT_EQ(g.Clear(CLEAR_TARGET, &black, 1.0f, 0), CX_OK);
    g.mFont = &font;
    g.DrawText(text).Translate(10, 20);
    g.DrawParticles(emitter.get());
  }
  ASSERT_EQ(r.EndScene(), CX_OK);
  // The draws above are recorded and get replayed here, so the back buffer must be read after this
  // call.
  ASSERT_EQ(r.ExecuteCommands(), CX_OK);

  std::vector<uint32_t> pixels(kWidth * kHeight, 0);
  ASSERT_EQ(r.GetDevice()->ReadPixels(r.GetBackBuffer(), 0, 0, kWidth, kHeight, pixels.data()), d3d9::D3D_OK);
  auto at = [&](uint32_t x, uint32_t y) { return pixels[y * kWidth + x]; };
  // The limits leave room for rounding in the driver, yet a half-covered pixel of about 128 counts
  // neither as white nor as black, which catches a glyph that is smeared over two columns.
  auto white = [&](uint32_t x, uint32_t y) {
    const uint32_t p = at(x, y);
    return Channel(p, 16) > 200 && Channel(p, 8) > 200 && Channel(p, 0) > 200;
  };
  auto black = [&](uint32_t x, uint32_t y) {
    const uint32_t p = at(x, y);
    return Channel(p, 16) < 40 && Channel(p, 8) < 40 && Channel(p, 0) < 40;
  };
  // "I" at x 10-11, y 20-27; "-" at x 14-19, rows 23-24; "I" again at x 22-23.
  for (uint32_t y = 20; y < 28; ++y) {
    EXPECT_TRUE(white(10, y) && white(11, y)) << "first bar, row " << y;
    EXPECT_TRUE(black(12, y)) << "after the first bar, row " << y;
    EXPECT_TRUE(white(22, y) && white(23, y)) << "second bar, row " << y;
    EXPECT_TRUE(black(9, y) && black(24, y)) << "outside, row " << y;
  }
  EXPECT_TRUE(black(10, 19));
  EXPECT_TRUE(black(10, 28));
  for (uint32_t x = 14; x < 20; ++x) {
    EXPECT_TRUE(white(x, 23) && white(x, 24)) << "dash, column " << x;
    EXPECT_TRUE(black(x, 22) && black(x, 25)) << "around the dash, column " << x;
  }
  // The particle: red over 76-83 x 28-35.
  for (uint32_t y = 28; y < 36; ++y)
    for (uint32_t x = 76; x < 84; ++x) {
      const uint32_t p = at(x, y);
      EXPECT_TRUE(Channel(p, 16) > 200 && Channel(p, 8) < 40 && Channel(p, 0) < 40) << x << "," << y;
    }
  // One pixel past each edge must still be black, which pins the square to its centre: 80 - 4 = 76
  // and 32 - 4 = 28.
  EXPECT_TRUE(black(75, 32));
  EXPECT_TRUE(black(84, 32));
  EXPECT_TRUE(black(80, 27));
  EXPECT_TRUE(black(80, 36));

  // The particle system is reached through Instance() and outlives this test, so what was put into
  // it is taken out again, the emitter first. The font gives up its page before pageOwner destroys
  // the texture.
  emitter.reset();
  system->ClearPrototypes();
  system->ReleaseAtlases();
  font.UnloadPages();
}

TEST(DrawPixels, ATargetFlushedHalfWayKeepsBothHalves) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  RenderDX9 r;
  RenderInitParam param;
  param.width = kWidth;
  param.height = kHeight;
  param.windowed = 1;
  if (r.InitRender(nullptr, param) != CX_OK) CORVEX_NO_GL_DEVICE("no OpenGL device opens here");
  RenderTarget* target = nullptr;
  ASSERT_EQ(r.CreateRenderTarget(16, 16, &target, 1), CX_OK);
  {
    // Outside a frame: the context opens the scene itself.
    Graphics g(target);
    ASSERT_TRUE(g.OwnsScene());
    const math::Point4 black(0, 0, 0, 1);
    ASSERT_EQ(g.Clear(CLEAR_TARGET, &black, 1.0f, 0), CX_OK);
    g.SetColor(1, 0, 0, 1);
    g.FillRect(0, 0, 6, 16);
    g.SetBlendMode(BLEND_OPAQUE);  // the first rectangle is recorded before the flush
    g.SetColor(0, 1, 0, 1);
    g.FillRect(6, 0, 4, 16);
    // Replays the clear and the first two rectangles while the scene stays open. The target's
    // contents have to survive this: if the rest were drawn on a cleared surface, column 3 would
    // no longer be red.
    ASSERT_EQ(g.Flush(), CX_OK);
    EXPECT_TRUE(r.IsInScene());
    g.SetColor(0, 0, 1, 1);
    g.FillRect(10, 0, 6, 16);
    ASSERT_EQ(g.End(), CX_OK);
  }
  EXPECT_FALSE(r.IsInScene());
  std::vector<uint32_t> pixels(16 * 16, 0);
  auto* surface = static_cast<TextureDX9*>(target->GetTexture())->GetSurface();
  ASSERT_EQ(r.GetDevice()->ReadPixels(surface, 0, 0, 16, 16, pixels.data()), d3d9::D3D_OK);
  // Row 4, column 3. The rectangles cover columns 0-5, 6-9 and 10-15, so the three samples each
  // lie well inside a different one.
  EXPECT_EQ(pixels[4 * 16 + 3], 0xFFFF0000u);  // drawn before the flush
  EXPECT_EQ(pixels[4 * 16 + 7], 0xFF00FF00u);
  EXPECT_EQ(pixels[4 * 16 + 12], 0xFF0000FFu);  // drawn after it
  target->Release();
  delete target;
}

}  // namespace
}  // namespace render
