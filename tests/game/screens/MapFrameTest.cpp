// One frame of the level map: what moves with the game speed, what with the real frame time,
// and what stops outside play.
#include <gtest/gtest.h>

#include <memory>

#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapClock.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "platform/magic/Magic.h"
#include "support/EffectsFile.h"
#include "support/FlowStates.h"
#include "support/Wiring.h"

namespace {

const char kEffects[] = R"(<particles>
  <emitter name="long" duration_ms="100000" loop="1" update_ms="10">
    <type rate="1" life_ms="100"/>
  </emitter>
</particles>)";

class ProbeHUD : public HUD {
 public:
  void update(float dt) override { seen += dt; }
  float seen = 0.0f;
};

class ProbeMenu : public BrimContextMenu {
 public:
  ProbeMenu(BrimMap& map, bool* gone) : BrimContextMenu(map), gone_(gone) {}
  ~ProbeMenu() override { *gone_ = true; }
  void update(float dt) override { seen += dt; }
  float seen = 0.0f;

 private:
  bool* gone_;
};

// A running map with probes in every list that the frame reaches.
class MapFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    render::ParticleSystem* system = render::ParticleSystem::Instance();
    system->ClearPrototypes();
    ASSERT_NO_FATAL_FAILURE(drawtest::LoadEffects(kEffects));
    Game::setMap(&map);
    map.services().setRunning(1);
    hud = new ProbeHUD();
    map.services().setScreenData(std::unique_ptr<HUD>(hud));
    worldtest::EnterState(map, UiState::kPlaying);
    map.economy().createScore();
    level = new BrimEffect("long");
    level->emitter->SetState(1);
    map.actors().levelEffects().push_back(level);
    sprite = new BrimEffect("long");
    sprite->emitter->SetState(1);
    map.actors().spriteEffects().push_back(sprite);
    oneShot = system->CreateEmitter("long");
    oneShot->SetState(1);
    map.actors().addOneShotEmitter(OwnedEmitter(oneShot));
    ambient = new AmbientEmitter(0.0f, 0.0f, 5);  // an episode without ambience: nothing fires
    ambient->firstDelay = 1000.0f;
    map.content().addAmbientEmitter(ambient);
    // One wave whose only unit is due far in the future: its clock runs, nothing spawns.
    map.content().setWaves(std::make_unique<BrimWaveManager>());
    auto* wave = new BrimWaveProto();
    auto* entry = new BrimWaveUnitEntry();
    entry->x = 1.0e6f;
    entry->wave = wave;
    wave->entries.push_back(entry);
    map.content().waves()->waves.push_back(wave);
  }
  void TearDown() override {
    Game::setMap(nullptr);
    BrimTutorial::Destroy();
    render::ParticleSystem::Instance()->ClearPrototypes();
  }
  double oneShotMs() const { return magic::GetPosition(oneShot->GetHandle()); }

  BrimMap map{worldtest::Listener()};
  ProbeHUD* hud = nullptr;
  BrimEffect* level = nullptr;
  BrimEffect* sprite = nullptr;
  render::ParticleEmitter* oneShot = nullptr;
  AmbientEmitter* ambient = nullptr;
};

TEST_F(MapFrame, SpeedScalesTheWorldButNotTheScreens) {
  struct Case {
    float speed;
    float world;  // per 0.25 s frame
  };
  const Case cases[] = {{0.0f, 0.0f}, {1.0f, 0.25f}, {2.0f, 0.5f}};
  float hudSeen = 0.0f;
  float gameTime = 0.0f;
  float ambientTimer = 0.0f;
  float spriteTime = 0.0f;
  float levelTime = 0.0f;
  double oneShotTime = oneShotMs();
  float tutorialTime = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    map.chooseSpeed(c.speed);
    map.economy().score()->sinceKill = 0.0f;
    map.update(0.25f);
    hudSeen += 0.25f;
    tutorialTime += 0.25f;
    levelTime += 0.25f;
    gameTime += c.world;
    ambientTimer += c.world;
    spriteTime += c.world;
    oneShotTime += 250.0;
    // Real time: the HUD, the tutorial, the ambience effects, the one-shots, the gold counter.
    EXPECT_FLOAT_EQ(hud->seen, hudSeen);
    EXPECT_FLOAT_EQ(BrimTutorial::Instance()->time, tutorialTime);
    EXPECT_FLOAT_EQ(level->elapsed, levelTime);
    EXPECT_NEAR(oneShotMs(), oneShotTime, 1e-3);
    EXPECT_FLOAT_EQ(map.economy().score()->sinceKill, 0.25f);
    EXPECT_FLOAT_EQ(map.clock().frameDt(), 0.25f);
    // Game time: the world.
    EXPECT_FLOAT_EQ(map.clock().gameTime(), gameTime);
    EXPECT_FLOAT_EQ(ambient->timer, ambientTimer);
    EXPECT_FLOAT_EQ(sprite->elapsed, spriteTime);
    EXPECT_FLOAT_EQ(map.content().waves()->elapsed, gameTime);
  }
}

TEST_F(MapFrame, OutsidePlayOnlyTheScreensRunAndTheTowerMenuGoes) {
  bool gone = false;
  auto* menu = new ProbeMenu(map, &gone);
  map.actors().setContextMenu(std::unique_ptr<BrimContextMenu>(menu));
  map.update(0.1f);
  EXPECT_FLOAT_EQ(menu->seen, 0.1f);  // advanced with the real frame time while playing
  EXPECT_FALSE(gone);
  worldtest::EnterState(map, UiState::kPauseMenu);  // the pause menu opened over the level
  map.update(0.1f);
  EXPECT_TRUE(gone);
  EXPECT_EQ(map.actors().contextMenu(), nullptr);
  EXPECT_FLOAT_EQ(hud->seen, 0.2f);
  EXPECT_FLOAT_EQ(ambient->timer, 0.1f);  // the world stood in the second frame
  EXPECT_FLOAT_EQ(map.economy().score()->sinceKill, 0.1f);
}

TEST_F(MapFrame, NotRunningUpdatesNothing) {
  map.services().setRunning(0);
  map.update(0.5f);
  EXPECT_EQ(hud->seen, 0.0f);
  EXPECT_EQ(map.clock().gameTime(), 0.0f);
  EXPECT_EQ(level->elapsed, 0.0f);
  EXPECT_EQ(map.clock().frameDt(), 0.0f);
  EXPECT_FALSE(BrimTutorial::Exists());
}

TEST_F(MapFrame, StoppedEffectsAndOneShotsGo) {
  level->emitter->SetState(0);
  auto* bare = new BrimEffect("missing");  // no emitter: goes at its next update
  map.actors().levelEffects().push_back(bare);
  oneShot->SetState(0);
  map.update(0.1f);
  EXPECT_TRUE(map.actors().levelEffects().empty());
  EXPECT_TRUE(map.actors().oneShotEmitters().empty());
  EXPECT_EQ(map.actors().spriteEffects().size(), 1u);
}

TEST_F(MapFrame, AmbienceFiresAfterItsDelayThenAgainOnTheNextTick) {
  // Episode 0: "tr1", not looping, 20 to 30 s between firings after the first two.
  map.selection().setEpisode(0);
  AmbientEmitter first(12.0f, 34.0f, 0);
  EXPECT_EQ(first.effectName, "tr1");
  EXPECT_EQ(first.looping, 0);
  EXPECT_GE(first.firstDelay, 3.0f);
  EXPECT_LT(first.firstDelay, 8.0f);
  first.firstDelay = 1.0f;
  const size_t before = map.actors().levelEffects().size();
  first.tick(0.6f, map);
  EXPECT_EQ(map.actors().levelEffects().size(), before);
  first.tick(0.6f, map);
  EXPECT_EQ(first.fired, 1);
  EXPECT_EQ(map.actors().levelEffects().size(), before + 1);
  first.tick(0.01f, map);  // the repeat delay starts at 0
  EXPECT_EQ(map.actors().levelEffects().size(), before + 2);
  EXPECT_GE(first.repeatDelay, 20.0f);
  EXPECT_LE(first.repeatDelay, 30.0f);
  // Other episodes name no effect: the record fires once and never shows anything.
  AmbientEmitter quiet(0.0f, 0.0f, 2);
  EXPECT_EQ(quiet.looping, 1);
  quiet.firstDelay = 0.0f;
  quiet.tick(0.1f, map);
  quiet.tick(100.0f, map);
  EXPECT_EQ(quiet.fired, 1);
  EXPECT_EQ(map.actors().levelEffects().size(), before + 2);
}

}  // namespace
