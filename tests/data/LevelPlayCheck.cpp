// The first level of the data set plays on the game's own level map: its paths are pre-drawn,
// the first group's hints stand at its spawn points, its waves release units there with a
// route to the goal, and a frame of it draws.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DataRoot.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Render.h"
#include "corvex/render/Texture.h"
#include "game/model/GameMode.h"
#include "game/screens/HUD.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapContent.h"
#include "game/world/MapDrawLists.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapView.h"
#include "platform/headless/RecordingDevice.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/CodePage.h"
#include "support/FlowStates.h"
#include "support/Wiring.h"

namespace datacheck {
namespace {

class LevelPlay : public SampleGameTest {};

TEST_F(LevelPlay, TheFirstLevelReleasesItsUnitsAndDraws) {
  Game* game = StartSampleGame("play");
  ASSERT_NE(game, nullptr);
  BrimMap* map = Game::getMap();
  ASSERT_NE(map, nullptr);
  // The start-up logos first, skipped by presses as a player would, and the main menu
  // that follows them up before the level is chosen.
  hudOf(*map)->update(0.0f);
  for (int press = 0; press < 10 && map->uiState() == UiState::kSplash; ++press)
    worldtest::Input().onTouchDown(*map, 512, 384);
  ASSERT_EQ(map->uiState(), UiState::kMainMenu);
  hudOf(*map)->update(0.0f);

  map->selection().setMode(kModeNormal);
  map->selection().setEpisode(0);
  map->selection().setLevel(0);
  map->loadLevel();
  ASSERT_TRUE(map->uiState() == UiState::kPlaying || map->uiState() == UiState::kUnlockMessage) << map->uiState();
  // Closing the message of the new towers goes back to play at normal speed.
  worldtest::EnterState(*map, UiState::kPlaying);
  map->chooseSpeed(1.0f);
  ASSERT_NE(map->drawLists().pathLayer(), nullptr);
  EXPECT_EQ(map->drawLists().pathLayer()->GetWidth(), static_cast<int32_t>(map->view().viewRect()[2]));

  map->update(0.1f);
  ASSERT_FALSE(map->content().waves()->started.empty());
  EXPECT_EQ(map->content().waveHints()->icons.size(), map->content().waves()->started.size());
  float played = 0.1f;
  while (map->content().waves()->units.empty() && played < 300.0f && map->uiState() == UiState::kPlaying) {
    map->update(0.1f);
    played += 0.1f;
  }
  ASSERT_FALSE(map->content().waves()->units.empty()) << "after " << played << " s";
  const BrimPoint* goal = map->findGoal();
  ASSERT_NE(goal, nullptr);
  for (const BrimUnit* unit : map->content().waves()->units) {
    ASSERT_NE(unit->entry(), nullptr);
    EXPECT_EQ(unit->spawnPoint(), unit->entry()->wave->spawnPoint(*map));
    EXPECT_NE(unit->getProto(), nullptr);
    EXPECT_GT(unit->health(), 0.0f);
    ASSERT_FALSE(unit->route().empty());
    EXPECT_EQ(unit->route().front(), unit->spawnPoint()->id);
    EXPECT_EQ(unit->route().back(), goal->id);
  }

  SampleDevice()->Clear();
  render::Render* render = game->GetRender();
  render->BeginScene();
  {
    render::Graphics g(render);
    map->draw(&g);
  }
  render->EndScene();
  render->ExecuteCommands();
  EXPECT_GT(SampleDevice()->Count("DrawIndexedPrimitive") + SampleDevice()->Count("DrawPrimitive"), 0u);
  EXPECT_TRUE(map->drawLists().drawList().empty());
  std::filesystem::remove_all(SampleUserFolder("play"));
}

}  // namespace
}  // namespace datacheck
