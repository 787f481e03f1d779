// Map effects: beams that follow their unit, particle objects, wave hints and floating icons.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimUnit.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapServices.h"
#include "platform/magic/Magic.h"
#include "support/ActorAccess.h"
#include "support/EffectsFile.h"
#include "support/RecordingListener.h"
#include "support/TestRender.h"
#include "support/Wiring.h"

namespace {

// The emitter loops, so an object using it keeps playing until it is told to finish.
const char kEffects[] = R"(<particles><folder name="fx">
  <emitter name="beam" duration_ms="1000" loop="1" update_ms="10">
    <type rate="20" life_ms="200" size0="4" size1="4"/>
  </emitter>
</folder></particles>)";

// The particle system is a shared instance. Its prototypes are cleared before and after each test,
// so only the effect above can be found by name and nothing reaches other tests.
class MapEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(render.Init(), CX_OK);
    system = render::ParticleSystem::Instance();
    system->ClearPrototypes();
    // A fatal failure inside the helper would only leave the helper; this macro stops the setup as
    // well.
    ASSERT_NO_FATAL_FAILURE(drawtest::LoadEffects(kEffects));
  }
  void TearDown() override { system->ClearPrototypes(); }

  drawtest::TestRender render;
  render::ParticleSystem* system = nullptr;
};

// Emitters stand every 30 px from the start, with one more held back from the end. A beam of 95 px
// has them at 0, 30 and 60, and the last at 95 - 30 = 65.
TEST_F(MapEffects, BeamFollowsItsTarget) {
  BrimMap map{worldtest::Listener()};
  BrimUnit target(map, nullptr, nullptr);
  ActorAccess::drawX(target) = 100.0f;
  ActorAccess::drawY(target) = 95.0f;
  BrimBeamParticle beam(100.0f, 0.0f, &target, "beam");
  ASSERT_EQ(beam.emitters.size(), 4u);
  EXPECT_TRUE(beam.isPlaying());
  // Nothing of it shows before its first update.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(beam.emitterPosition(i).x, 100.0f);
    EXPECT_EQ(beam.emitterPosition(i).y, 0.0f);
  }
  beam.update(0.1f);
  EXPECT_EQ(beam.grow, 1.0f);
  const float along[] = {0.0f, 30.0f, 60.0f, 65.0f};  // the last one 30 px short of the end
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(beam.emitterPosition(i).x, 100.0f, 1e-4f);
    EXPECT_NEAR(beam.emitterPosition(i).y, along[i], 1e-4f);
  }

  struct Step {
    float targetY;
    size_t emitters;
  };
  // A longer beam gets its missing emitters at once: 155 px needs 6. A shorter one gives up a
  // single emitter per update, so going back to 95 px passes through 5 before it settles at 4.
  const Step steps[] = {{155.0f, 6}, {95.0f, 5}, {95.0f, 4}, {95.0f, 4}};
  for (const Step& s : steps) {
    ActorAccess::drawY(target) = s.targetY;
    beam.update(0.01f);
    EXPECT_EQ(beam.emitters.size(), s.emitters) << "at " << s.targetY;
  }

  // A unit that leaves is let go; the beam keeps its last end.
  beam.forgetUnit(&target);
  EXPECT_EQ(beam.target, nullptr);
  beam.update(0.01f);
  EXPECT_EQ(beam.emitters.size(), 4u);
  beam.finish();
  EXPECT_FALSE(beam.isPlaying());
}

TEST_F(MapEffects, ParticleObjectsWithoutEmittersGoAtTheNextUpdate) {
  BrimMap map{worldtest::Listener()};
  map.services().setRunning(1);
  worldtest::ShowState(map, UiState::kPlaying);
  map.chooseSpeed(2.0f);
  auto* playing = new BrimParticle("beam");
  auto* finished = new BrimParticle("beam");
  // Finishing does not take the object out of the map's list; the next map update does, as it does
  // for the two whose names yield no emitters.
  finished->finish();
  for (BrimParticle* p : {new BrimParticle(""), new BrimParticle("no such effect"), playing, finished})
    map.actors().particles().push_back(p);
  EXPECT_TRUE(playing->isPlaying());
  map.update(0.1f);
  ASSERT_EQ(map.actors().particles().size(), 1u);
  EXPECT_EQ(map.actors().particles()[0], playing);
  worldtest::RecordingListener::Installed().clear();
}

TEST_F(MapEffects, WaveHintsStayOnScreen) {
  BrimWaveHints hints;
  hints.image = render.MakeImage(48, 48);
  struct Case {
    float x, y;
    float left, top;
  };
  // With a 48 px icon the left edge stops at 1024 - 48 = 976. The top stays between 100 and 620,
  // which keeps 100 px free above and below on a height of 768.
  const Case cases[] = {
      {1010.0f, 40.0f, 976.0f, 100.0f},  // pushed in from the right and down to 100
      {-20.0f, 700.0f, 0.0f, 620.0f},    // up from the bottom edge
      {300.7f, 400.9f, 300.0f, 400.0f},  // whole pixels
  };
  for (const Case& c : cases) {
    hints.addHint(c.x, c.y);
    const BrimFrameEntry* icon = hints.icons.back();
    EXPECT_EQ(icon->x, c.left) << c.x << "," << c.y;
    EXPECT_EQ(icon->y, c.top) << c.x << "," << c.y;
    EXPECT_EQ(icon->width, 48.0f);
    EXPECT_EQ(icon->image, hints.image);
  }
  struct Hit {
    float x, y;
    bool hit;
  };
  // These points probe the first icon, which covers 976 to 1024 across and 100 to 148 down. All
  // four edges count as outside, so a point must lie strictly within.
  const Hit hits[] = {
      {1000.0f, 120.0f, true},  {976.0f, 120.0f, false},  {1024.0f, 120.0f, false},
      {1000.0f, 100.0f, false}, {1000.0f, 148.0f, false}, {977.0f, 147.0f, true},
  };
  for (const Hit& h : hits) EXPECT_EQ(hints.hitTest(h.x, h.y), h.hit) << h.x << "," << h.y;
  hints.clear();
  EXPECT_FALSE(hints.hitTest(1000.0f, 120.0f));
}

TEST_F(MapEffects, FloatingIconRisesAndFades) {
  FloatingIcons icons;
  FloatingIcons::Icon* icon = icons.add(50.0f, 300.0f, 4);
  icon->text = u"+ 12";
  struct Step {
    float dt;
    float y;
    float alpha;
  };
  // The icon rises 15 px per second: 0.25 s lifts it by 3.75. It stays opaque for the first 0.5 s
  // and fades over the next 0.25 s, so at 0.625 s the alpha is one half.
  const Step steps[] = {
      {0.25f, 296.25f, 1.0f}, {0.25f, 292.5f, 1.0f}, {0.125f, 290.625f, 0.5f}, {0.1249f, 288.7515f, 0.0004f}};
  for (const Step& s : steps) {
    icons.update(s.dt);
    // The icon belongs to the list, so its presence is asserted before the pointer is read again;
    // after the last update the pointer must not be used.
    ASSERT_EQ(icons.icons.size(), 1u);
    EXPECT_NEAR(icon->y, s.y, 1e-3f);
    EXPECT_EQ(icon->x, 50.0f);
    EXPECT_NEAR(FloatingIcons::alphaOf(*icon), s.alpha, 1e-3f);
  }
  icons.update(0.0001f);  // 0.75 s: gone
  EXPECT_TRUE(icons.icons.empty());
}

}  // namespace
