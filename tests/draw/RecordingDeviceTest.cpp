// The drawing context through the real back end on the recording device: what reaches the
// device for a frame of an image, a clipped rectangle, a line and additive particles.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Core/Render/DX9/RenderDX9.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"
#include "Core/Render/Texture.h"
#include "platform/d3d9/RecordingDevice.h"
#include "platform/magic/Magic.h"

namespace render {
namespace {

// Steps from row to row by pitch, counted in bytes, because a locked texture may pad its rows
// beyond the 16 bytes that four pixels take.
CXResultEnum FillGrey(void*, int32_t pitch, void* bits) {
  for (int y = 0; y < 4; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + y * pitch);
    for (int x = 0; x < 4; ++x) row[x] = 0xFF808080u;
  }
  return CX_OK;
}

// The numbers fix the count checked later: 200 particles a second over 0.05 s make 10, and a life
// of 500 ms keeps them alive at that point.
const char kEffect[] = R"(<particles><atlas file="spark.png"/>
  <emitter name="spark" duration_ms="1000" update_ms="10" intense="1">
    <type atlas="0" rate="200" life_ms="500" speed="30" spread_deg="360" size0="4" size1="4"/>
  </emitter></particles>)";

class RecordingDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = new d3d9::RecordingDirect3D();
    // Must come before InitRender, so that the back end gets the recording object when it asks for
    // Direct3D.
    d3d->Install();
    r = std::make_unique<RenderDX9>();
    RenderInitParam p;
    p.width = 320;
    p.height = 240;
    p.windowed = 1;
    ASSERT_EQ(r->InitRender(nullptr, p), CX_OK);
  }
  void TearDown() override {
    // The renderer goes first, while the device it uses still exists; the test's own reference is
    // given up last.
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
  // Destroyed at the end of the test body, before TearDown resets the renderer that made the
  // texture.
  std::unique_ptr<Texture> textureOwner(texture);
  ASSERT_EQ(texture->CreateFromPixels(4, 4, TF_A8R8G8B8, &FillGrey, nullptr), CX_OK);
  Image image;
  image.SetTextureRegion(texture, 4, 4, AtlasRect());

  ParticleSystem* system = ParticleSystem::Instance();
  // The size leaves out the literal's closing zero byte, which is not part of the XML.
  magic::FileHandle file = magic::OpenFileInMemory(kEffect, sizeof(kEffect) - 1);
  ASSERT_GT(file, 0);
  system->LoadFile(file, nullptr);
  magic::CloseFile(file);
  Image* atlas = new Image();
  atlas->SetTextureRegion(texture, 4, 4, AtlasRect());
  // Slot 0 matches atlas="0" in the effect, and is filled before an emitter is made from it.
  system->SetAtlas(0, atlas);
  std::unique_ptr<ParticleEmitter> spark(system->CreateEmitter("spark"));
  ASSERT_NE(spark, nullptr);
  spark->SetPosition(160.0f, 120.0f, 0);
  spark->SetState(PARTICLES_PLAYING);
  spark->Update(0.05);

  // Drops the calls made during set-up, so the counts below cover this frame alone.
  d3d->Clear();
  uint32_t particles = 0;
  int32_t blendAfter = -1;
  ASSERT_TRUE(r->PrepareFrame());
  ASSERT_EQ(r->BeginScene(), CX_OK);
  {
    Graphics g(r.get());
    g.DrawImage(&image).Translate(5, 5);
    g.SetClipRect(math::Rect(10, 20, 30, 40));
    g.FillRect(0, 0, 100, 100);
    g.ResetClipRect();
    g.DrawLine(0, 0, 50, 50);
    // The count is written through a pointer, so particles is declared outside this block and read
    // after ExecuteCommands.
    g.DrawParticles(spark.get())->countOut = &particles;
    blendAfter = g.GetBlendMode();
  }
  ASSERT_EQ(r->EndScene(), CX_OK);
  ASSERT_EQ(r->ExecuteCommands(), CX_OK);

  EXPECT_EQ(particles, 10u);
  // Drawing additive particles must not leave their blend mode behind in the context.
  EXPECT_EQ(blendAfter, BLEND_ALPHA);
  EXPECT_EQ(d3d->Count("DrawIndexedPrimitive"), 3u);  // image, rectangle, particles
  EXPECT_EQ(d3d->Count("DrawPrimitive"), 1u);         // the line
  const auto scissors = d3d->Calls("SetScissorRect");
  // The clip is given as x, y, width and height, while the device takes edges: 10 + 30 = 40 and 20
  // + 40 = 60.
  EXPECT_NE(std::find(scissors.begin(), scissors.end(), "SetScissorRect 10 20 40 60"), scissors.end());
  const auto draws = d3d->Calls("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 3u);
  // The particles: 10 quads, 20 triangles (the primitive count ends the line).
  EXPECT_EQ(draws[2].substr(draws[2].rfind(' ')), " 20") << draws[2];
  EXPECT_GE(d3d->Count("SetTexture 0"), 1u);

  // The particle system outlives the test, so it is emptied here, users before what they use: the
  // emitter, the prototypes, then the atlases, with the texture still alive.
  spark.reset();
  system->ClearPrototypes();
  system->ReleaseAtlases();
}

}  // namespace
}  // namespace render
