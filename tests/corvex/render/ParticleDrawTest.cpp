#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/render/Texture.h"
#include "platform/magic/Magic.h"
#include "support/EffectsFile.h"
#include "support/TestRender.h"

namespace render {
namespace {

using drawtest::TestRender;

// "glow" is intense on atlas 0, "smoke" alpha-blended on atlas 1, "lost" names atlas 5.
const char kEffects[] = R"(<particles>
  <atlas file="a0.png"/><atlas file="a1.png"/>
  <folder name="fx">
    <emitter name="glow" duration_ms="200" loop="0" update_ms="10" intense="1">
      <type atlas="0" rate="100" life_ms="100" size0="4" size1="4" color0="FFFFFFFF" color1="FFFFFFFF"/>
    </emitter>
    <emitter name="smoke" duration_ms="1000" loop="1" update_ms="10">
      <type atlas="1" rate="50" life_ms="300" speed="40" spread_deg="90" size0="6" size1="2"/>
      <type atlas="5" rate="50" life_ms="300"/>
    </emitter>
  </folder>
</particles>)";

class ParticleDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(r.Init(), CX_OK);
    system = ParticleSystem::Instance();
    // The system instance is shared by all tests in the process, so whatever an earlier one loaded
    // is dropped before the counts below are checked.
    system->ClearPrototypes();
    system->ReleaseAtlases();
    ASSERT_NO_FATAL_FAILURE(drawtest::LoadEffects(kEffects));
    ASSERT_EQ(system->GetPrototypeCount(), 2u);
    ASSERT_EQ(system->GetAtlasCount(), 2u);
    for (int i = 0; i < 2; ++i) {
      // The fixture keeps no pointer to these images; they are reached through the system until
      // ReleaseAtlases. Slot 5, which "smoke" also names, stays unfilled on purpose of the skip
      // test.
      Image* atlas = new Image();
      atlas->SetTextureRegion(r.MakeTexture(16, 16), 16, 16, AtlasRect());
      system->SetAtlas(i, atlas);
    }
  }
  void TearDown() override {
    system->ClearPrototypes();
    system->ReleaseAtlases();
  }

  std::unique_ptr<ParticleEmitter> Create(const char* name) {
    std::unique_ptr<ParticleEmitter> e(system->CreateEmitter(name));
    // EXPECT is used because ASSERT needs a function returning void. After a failure the caller
    // still gets the null pointer.
    EXPECT_NE(e, nullptr) << name;
    return e;
  }

  TestRender r;
  ParticleSystem* system = nullptr;
};

TEST_F(ParticleDrawTest, UnknownNamesGiveNoEmitter) {
  EXPECT_EQ(system->CreateEmitter("missing"), nullptr);
  EXPECT_EQ(system->CreateEmitter("fx/glow"), nullptr);  // names are the emitters' own
}

TEST_F(ParticleDrawTest, AStoppedEmitterDrawsNothingAndDoesNotUpdate) {
  auto e = Create("glow");
  e->Update(1.0);
  EXPECT_EQ(magic::GetParticleCount(e->GetHandle()), 0);
  // Starts at a value the draw cannot produce here, so reading 0 afterwards proves that countOut
  // was written even though nothing was drawn.
  uint32_t count = 99;
  r.Frame([&] {
    Graphics g(&r);
    g.DrawParticles(e.get())->countOut = &count;
  });
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(r.draws.empty());
}

TEST_F(ParticleDrawTest, StateMachine) {
  auto e = Create("glow");  // plays once: 200 ms of emission, particles live 100 ms
  e->SetState(PARTICLES_PLAYING);
  EXPECT_EQ(e->GetState(), PARTICLES_PLAYING);
  e->Update(0.05);
  const double t = magic::GetPosition(e->GetHandle());
  e->SetState(PARTICLES_PLAYING);  // no rewind
  EXPECT_DOUBLE_EQ(magic::GetPosition(e->GetHandle()), t);
  // Brings the time to 550 ms, well past the 300 ms at which the last particle of a single run can
  // still be alive.
  e->Update(0.5);  // the end: stopped through the library's stop
  EXPECT_EQ(e->GetState(), PARTICLES_STOPPED);
  EXPECT_DOUBLE_EQ(magic::GetPosition(e->GetHandle()), 0.0);

  e->SetState(PARTICLES_PLAYING);
  e->Update(0.05);
  EXPECT_GT(magic::GetParticleCount(e->GetHandle()), 0);
  e->SetState(PARTICLES_FINISHING);
  EXPECT_TRUE(magic::IsInterrupt(e->GetHandle()));
  // Finishing stops new emission but lets living particles run out, so from here the count may
  // only stay level or fall.
  const int before = magic::GetParticleCount(e->GetHandle());
  e->Update(0.05);
  EXPECT_LE(magic::GetParticleCount(e->GetHandle()), before);
  // 250 ms have now passed since the interrupt, and a particle lives 100 ms, so none is left. The
  // position stays above 0, which tells this ending apart from the rewinding one above.
  e->Update(0.2);  // the last ones die: stopped without the library's stop
  EXPECT_EQ(e->GetState(), PARTICLES_STOPPED);
  EXPECT_GT(magic::GetPosition(e->GetHandle()), 0.0);
  e->SetState(PARTICLES_PLAYING);  // playing again clears the interrupt
  EXPECT_FALSE(magic::IsInterrupt(e->GetHandle()));
}

TEST_F(ParticleDrawTest, UpdateStepFollowsTheInterpolationMode) {
  auto e = Create("smoke");
  EXPECT_TRUE(magic::IsInterpolationMode(e->GetHandle()));  // the system's mode 1
  e->SetState(PARTICLES_PLAYING);
  // With interpolation on, the passed time is used as it is: 0.025 s moves the position by 25 ms.
  e->Update(0.025);
  EXPECT_DOUBLE_EQ(magic::GetPosition(e->GetHandle()), 25.0);
  magic::SetInterpolationMode(e->GetHandle(), false);
  // With interpolation off the argument no longer sets the distance. One step of update_ms="10" is
  // taken, so 25 becomes 35 and not 50.
  e->Update(0.025);  // the emitter's own step instead
  EXPECT_DOUBLE_EQ(magic::GetPosition(e->GetHandle()), 35.0);
}

TEST_F(ParticleDrawTest, IntenseListsAreAdditiveAndTheBlendModeComesBack) {
  auto e = Create("glow");
  e->SetPosition(20.0f, 30.0f, 0);
  e->SetState(PARTICLES_PLAYING);
  // At 100 particles a second, 10 ms gives exactly one particle, which the count and vertex checks
  // below rely on.
  e->Update(0.01);
  uint32_t count = 0;
  int32_t after = -1;
  r.Frame([&] {
    Graphics g(&r);
    g.SetBlendMode(BLEND_OPAQUE);
    g.SetColor(1, 1, 1, 0.5f);
    g.DrawParticles(e.get())->countOut = &count;
    after = g.GetBlendMode();
  });
  EXPECT_EQ(after, BLEND_OPAQUE);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(r.draws.size(), 1u);
  EXPECT_EQ(r.draws[0].blend, BLEND_ADDITIVE);
  EXPECT_EQ(r.draws[0].texture, system->GetAtlas(0)->GetTexture());
  const auto& v = r.draws[0].vertices;
  // One particle is a quad written as two separate triangles, hence six vertices.
  ASSERT_EQ(v.size(), 6u);
  // 255 * 0.5 is 127.5, which is cut down to 0x7F; only the alpha byte changes.
  EXPECT_EQ(v[0].diffuse, 0x7FFFFFFFu);  // white, opaque particle times context alpha 0.5
  EXPECT_EQ(v[0].specular, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(v[0].x, 17.5f);  // corner 18, 28 less half a pixel
  EXPECT_FLOAT_EQ(v[0].y, 27.5f);
  // Vertex 2 lies on the right edge: 20 + 4 / 2 = 22, less the half pixel.
  EXPECT_FLOAT_EQ(v[2].x, 21.5f);
}

TEST_F(ParticleDrawTest, AListWithoutItsAtlasIsSkipped) {
  auto e = Create("smoke");
  e->SetState(PARTICLES_PLAYING);
  e->Update(0.1);
  uint32_t count = 0;
  r.Frame([&] {
    Graphics g(&r);
    g.DrawParticles(e.get())->countOut = &count;
  });
  // "smoke" has two types, but only the one on atlas 1 has an image to draw with, so a single draw
  // is left.
  ASSERT_EQ(r.draws.size(), 1u);
  EXPECT_EQ(r.draws[0].blend, BLEND_ALPHA);
  EXPECT_EQ(r.draws[0].texture, system->GetAtlas(1)->GetTexture());
  // The reported count covers drawn particles only; those of the skipped list are not added.
  EXPECT_EQ(count * 6, r.draws[0].vertices.size());
}

TEST_F(ParticleDrawTest, BoxesBeforeAndAfterTheCommandsTransform) {
  auto e = Create("glow");
  e->SetPosition(20.0f, 30.0f, 0);
  e->SetState(PARTICLES_PLAYING);
  e->Update(0.01);
  math::AABox before, after;
  math::Transform2D t;
  // The shift is along x only, so the box goes from 18 to 118 while its lower edge stays at 30 + 2
  // = 32. Unlike the vertices, the boxes carry no half-pixel offset.
  t.Translate(100, 0);
  r.Frame([&] {
    Graphics g(&r);
    auto cmd = g.DrawParticles(e.get()).Transform(t);
    cmd->boxBefore = &before;
    cmd->boxAfter = &after;
  });
  EXPECT_FLOAT_EQ(before.min.x, 18.0f);
  EXPECT_FLOAT_EQ(before.max.x, 22.0f);
  EXPECT_FLOAT_EQ(after.min.x, 118.0f);
  EXPECT_FLOAT_EQ(after.max.y, 32.0f);
}

TEST_F(ParticleDrawTest, DuplicatesAreIndependent) {
  auto a = Create("smoke");
  auto b = Create("smoke");
  a->SetPosition(10.0f, 10.0f, 1);
  a->SetState(PARTICLES_PLAYING);
  a->Update(0.1);
  EXPECT_GT(magic::GetParticleCount(a->GetHandle()), 0);
  EXPECT_EQ(magic::GetParticleCount(b->GetHandle()), 0);
  EXPECT_EQ(b->GetState(), PARTICLES_STOPPED);
  EXPECT_FLOAT_EQ(b->GetPosition().x, 0.0f);
  EXPECT_FLOAT_EQ(a->GetPosition().x, 10.0f);
  // Copies of one prototype get different seeds, so two equal effects on screen do not move in
  // step.
  EXPECT_NE(magic::GetSeed(a->GetHandle()), magic::GetSeed(b->GetHandle()));
}

TEST_F(ParticleDrawTest, ASeededRunGivesTheSameVertexStreamTwice) {
  auto run = [&]() {
    auto e = Create("smoke");
    // Seeded before playing starts, so that no random number is drawn from the emitter's own seed
    // first.
    magic::SetSeed(e->GetHandle(), 42);
    e->SetDirection(45.0f);
    e->SetState(PARTICLES_PLAYING);
    // Drops the draws of the previous run; otherwise the second stream would also contain the
    // first.
    r.draws.clear();
    for (int i = 0; i < 5; ++i) {
      e->Update(0.033);
      r.Frame([&] {
        Graphics g(&r);
        g.DrawParticles(e.get());
      });
    }
    std::vector<float> stream;
    for (const auto& d : r.draws)
      for (const auto& v : d.vertices) {
        stream.push_back(v.x);
        stream.push_back(v.y);
        // The shift drops the blue byte. The remaining 24 bits fit a float exactly, so comparing
        // the streams loses nothing more.
        stream.push_back(static_cast<float>(v.diffuse >> 8));
      }
    return stream;
  };
  std::vector<float> first = run();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(run(), first);
}

TEST_F(ParticleDrawTest, UnloadIsIdempotent) {
  auto e = Create("glow");
  e->UnLoad();
  EXPECT_FALSE(e->IsLoaded());
  e->UnLoad();
  e->SetState(PARTICLES_PLAYING);  // a released emitter does nothing harmful
  e->Update(0.1);
}

TEST_F(ParticleDrawTest, AMissingFileLeavesTheSystemEmpty) {
  system->ClearPrototypes();
  system->mFolder = "nowhere/";
  system->Load("missing", &r);
  // Reset at once, because the folder would otherwise carry over into later tests through the
  // shared instance.
  system->mFolder.clear();
  EXPECT_EQ(system->GetPrototypeCount(), 0u);
  EXPECT_EQ(system->CreateEmitter("glow"), nullptr);
}

}  // namespace
}  // namespace render

namespace render {
namespace {

TEST_F(ParticleDrawTest, LoadsAFileThroughTheFileManager) {
  const std::filesystem::path dir = std::filesystem::current_path() / "particle_load_test";
  // The folder is made under the working directory because mFolder below is a relative path.
  std::filesystem::create_directories(dir);
  {
    // The inner block closes the stream, so the text is on disk before Load reads it.
    std::ofstream out(dir / "effects.ptc", std::ios::binary);
    out << kEffects;
  }
  system->ClearPrototypes();
  system->ReleaseAtlases();
  system->mFolder = "particle_load_test/";
  system->Load("effects", nullptr);  // ".ptc" is tried after the name itself
  system->mFolder.clear();
  EXPECT_EQ(system->GetPrototypeCount(), 2u);
  EXPECT_EQ(system->GetAtlasCount(), 2u);  // kept in index order even when not loaded
  // The slot exists but holds no image: no renderer was passed and no a0.png was written.
  EXPECT_EQ(system->GetAtlas(0), nullptr);
  std::unique_ptr<ParticleEmitter> e(system->CreateEmitter("smoke"));
  EXPECT_NE(e, nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace render
