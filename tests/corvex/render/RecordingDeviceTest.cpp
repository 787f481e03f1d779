// The drawing context through the real back end on the recording device: what reaches the
// device for a frame of an image, a clipped rectangle, a line and additive particles.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/render/RenderDX9.h"
#include "corvex/render/Texture.h"
#include "platform/headless/RecordingDevice.h"
#include "platform/magic/Magic.h"
#include "support/EffectsFile.h"

namespace render {
namespace {

// Fills exactly 4x4 pixels whatever the texture's size, so it fits only textures of that size. The
// row offset is added in bytes before the cast because pitch is in bytes.
CXResultEnum FillGrey(void*, int32_t pitch, void* bits) {
  for (int y = 0; y < 4; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + y * pitch);
    for (int x = 0; x < 4; ++x) row[x] = 0xFF808080u;
  }
  return CX_OK;
}

const char kEffect[] = R"(<particles><atlas file="spark.png"/>
  <emitter name="spark" duration_ms="1000" update_ms="10" intense="1">
    <type atlas="0" rate="200" life_ms="500" speed="30" spread_deg="360" size0="4" size1="4"/>
  </emitter></particles>)";

// Puts a recording Direct3D object under the real renderer, so tests can count and read the calls
// it makes.
class RecordingDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = new d3d9::RecordingDirect3D();
    // Installed before the renderer is initialised, so that the renderer gets its device from the
    // recorder.
    d3d->Install();
    r = std::make_unique<RenderDX9>();
    RenderInitParam p;
    p.width = 320;
    p.height = 240;
    p.windowed = 1;
    ASSERT_EQ(r->InitRender(nullptr, p), CX_OK);
  }
  void TearDown() override {
    // The renderer goes first, while the device it uses still exists; then the recorder is
    // uninstalled and its reference released.
    r.reset();
    d3d9::RecordingDirect3D::Uninstall();
    d3d->Release();
  }

  d3d9::RecordingDirect3D* d3d = nullptr;
  std::unique_ptr<RenderDX9> r;
};

TEST_F(RecordingDeviceTest, AFrameOfDrawsReachesTheDevice) {
  Texture* texture = nullptr;
  ASSERT_EQ(r->CreateTexture(&texture), CX_OK);
  // The image and the atlas below use this same texture, and this owner deletes it once, when the
  // test ends.
  std::unique_ptr<Texture> textureOwner(texture);
  ASSERT_EQ(texture->CreateFromPixels(4, 4, TF_A8R8G8B8, &FillGrey, nullptr), CX_OK);
  Image image;
  image.SetTextureRegion(texture, 4, 4, AtlasRect());

  ParticleSystem* system = ParticleSystem::Instance();
  ASSERT_NO_FATAL_FAILURE(drawtest::LoadEffects(kEffect));
  Image* atlas = new Image();
  atlas->SetTextureRegion(texture, 4, 4, AtlasRect());
  system->SetAtlas(0, atlas);
  std::unique_ptr<ParticleEmitter> spark(system->CreateEmitter("spark"));
  ASSERT_NE(spark, nullptr);
  spark->SetPosition(160.0f, 120.0f, 0);
  spark->SetState(PARTICLES_PLAYING);
  // 200 particles a second for 0.05 s gives 10. They live 500 ms, so none has died by the time of
  // the draw.
  spark->Update(0.05);

  // Forgets the calls made by initialisation and the texture upload, so the counts below belong to
  // this frame alone.
  d3d->Clear();
  uint32_t particles = 0;
  int32_t blendAfter = -1;
  ASSERT_TRUE(r->PrepareFrame());
  ASSERT_EQ(r->BeginScene(), CX_OK);
  {
    // The inner block ends the drawing context before EndScene is called.
    Graphics g(r.get());
    g.DrawImage(&image).Translate(5, 5);
    // The clip is given as position and size, while the device call takes edges: 10 + 30 = 40 and
    // 20 + 40 = 60.
    g.SetClipRect(math::Rect(10, 20, 30, 40));
    g.FillRect(0, 0, 100, 100);
    g.ResetClipRect();
    g.DrawLine(0, 0, 50, 50);
    g.DrawParticles(spark.get())->countOut = &particles;
    blendAfter = g.GetBlendMode();
  }
  ASSERT_EQ(r->EndScene(), CX_OK);
  ASSERT_EQ(r->ExecuteCommands(), CX_OK);

  EXPECT_EQ(particles, 10u);
  // The particles are drawn additively, yet the context reports its own alpha mode afterwards.
  EXPECT_EQ(blendAfter, BLEND_ALPHA);
  EXPECT_EQ(d3d->Count("DrawIndexedPrimitive"), 3u);  // image, rectangle, particles
  EXPECT_EQ(d3d->Count("DrawPrimitive"), 1u);         // the line
  const auto scissors = d3d->Calls("SetScissorRect");
  // Searched for rather than taken by position, since the frame may set other scissor rectangles
  // as well.
  EXPECT_NE(std::find(scissors.begin(), scissors.end(), "SetScissorRect 10 20 40 60"), scissors.end());
  const auto draws = d3d->Calls("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 3u);
  // The particles: 10 quads, 20 triangles (the primitive count ends the line).
  EXPECT_EQ(draws[2].substr(draws[2].rfind(' ')), " 20") << draws[2];
  EXPECT_GE(d3d->Count("SetTexture 0"), 1u);

  // The system outlives this test, so the emitter, its prototype and the atlas are dropped while
  // the texture is still alive.
  spark.reset();
  system->ClearPrototypes();
  system->ReleaseAtlases();
}

}  // namespace
}  // namespace render

#include <filesystem>
#include <fstream>
#include <vector>

#include "corvex/render/BMFont.h"
#include "corvex/resource/ResourceManager.h"
#include "ddswriter/DdsWriter.h"

namespace render {
namespace {

TEST_F(RecordingDeviceTest, AFontLoadsItsPagesThroughTheRenderer) {
  const std::filesystem::path dir = std::filesystem::current_path() / "font_pages_test";
  std::filesystem::create_directories(dir);
  {
    // The description has one glyph, id 73, which is the letter I, on a single 16x8 page. The
    // inner block closes both files before the font is loaded.
    std::ofstream fnt(dir / "gen.fnt", std::ios::binary);
    fnt << R"(<font><info face="G" size="8" bold="0" italic="0" charset="" unicode="1" stretchH="100"
      smooth="0" aa="1" padding="0,0,0,0" spacing="0,0" outline="0"/>
      <common lineHeight="8" base="7" scaleW="16" scaleH="8" pages="1" packed="0" alphaChnl="0"
      redChnl="4" greenChnl="4" blueChnl="4"/>
      <pages><page id="0" file="gen_0.dds"/></pages>
      <chars><char id="73" x="0" y="0" width="2" height="8" xoffset="0" yoffset="0" xadvance="4"
      page="0" chnl="15"/></chars></font>)";
    ddswriter::Options options;
    options.width = 16;
    options.height = 8;
    std::ofstream dds(dir / "gen_0.dds", std::ios::binary);
    dds << ddswriter::Write(options, ddswriter::Pixels(std::vector<uint32_t>(16 * 8, 0xFFFFFFFFu)));
  }
  // The name is relative to the working directory and has no extension.
  resource::ResourceHandle handle = resource::ResourceManager::Instance()->Get<BMFont>(u"font_pages_test/gen");
  BMFont* font = handle.Get<BMFont>();
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font->Load(), CX_OK);  // no renderer yet: the page cannot load
  EXPECT_TRUE(font->GetPages().empty());
  // The failed attempt above does not spoil the font: once it has a renderer, the same object
  // loads.
  ASSERT_EQ(font->SetRender(r.get()), CX_OK);
  ASSERT_EQ(font->Load(), CX_OK);
  ASSERT_EQ(font->GetPages().size(), 1u);
  EXPECT_EQ(font->GetPages()[0]->GetWidth(), 16);

  const std::u16string text = u"II";
  d3d->Clear();
  ASSERT_TRUE(r->PrepareFrame());
  ASSERT_EQ(r->BeginScene(), CX_OK);
  {
    Graphics g(r.get());
    g.mFont = font;
    g.DrawText(text);
  }
  ASSERT_EQ(r->EndScene(), CX_OK);
  ASSERT_EQ(r->ExecuteCommands(), CX_OK);
  const auto draws = d3d->Calls("DrawIndexedPrimitive");
  // Both letters come from the same page, so they share one draw of 2 * 2 = 4 triangles.
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].substr(draws[0].rfind(' ')), " 4");  // two glyph quads

  // Unloading drops the pages while the renderer still exists, since TearDown destroys it. The
  // glyph table is separate and survives.
  EXPECT_EQ(font->UnLoad(), CX_OK);
  EXPECT_TRUE(font->GetPages().empty());
  EXPECT_TRUE(font->HasGlyph(u'I'));  // the glyphs stay
  handle.Release();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace render
