// Every level of the data set starts on the game's own level map, as the running game does:
// the application over the window and device doubles, then each level loaded in turn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DataRoot.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/resource/TextureResource.h"
#include "corvex/scene/AnimData.h"
#include "corvex/sound/ResourceSound.h"
#include "game/model/GameMode.h"
#include "game/screens/BrimTutorial.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapImages.h"
#include "game/world/MapSelection.h"
#include "game/world/SpriteSet.h"
#include "game/world/TMobShader.h"
#include "platform/headless/RecordingDevice.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/CodePage.h"
#include "support/FlowStates.h"
#include "support/LiveHeap.h"

namespace datacheck {
namespace {

class LevelStart : public SampleGameTest {};

TEST_F(LevelStart, EveryLevelStartsOnTheMap) {
  Game* game = StartSampleGame("levels");
  ASSERT_NE(game, nullptr);
  BrimMap* map = Game::getMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->uiState(), UiState::kSplash);
  // The mob shader with its tint, and the HUD pictures of "brim/ui".
  ASSERT_TRUE(game->getMobShader());
  auto* mob = game->getMobShader().Get<TMobShader>();
  EXPECT_NE(mob->GetColor2(), nullptr);
  EXPECT_NE(mob->GetTextureVariable(), nullptr);
  EXPECT_EQ(resource::ResourceManager::Instance()->Get<TMobShader>(u"brim/Shaders/MobShader/DX/").Get(), mob);
  for (render::Image* image :
       {map->images().pathDotImage(), map->images().powerBuffImage(), map->images().barImage(),
        map->images().radiusImage(), map->images().starImage(0), map->images().starImage(1), map->images().starImage(2),
        map->images().sellImage(), map->images().buyImage(), map->images().contextGemImage(),
        map->images().levelImage(0), map->images().levelImage(1)})
    EXPECT_NE(image, nullptr);
  for (const auto& [id, image] : map->images().towerIcons()) EXPECT_NE(image, nullptr) << id;
  for (const auto& [name, image] : map->images().abilityIcons()) EXPECT_NE(image, nullptr) << name;
  EXPECT_EQ(map->images().towerIcons().size(), 20u);
  EXPECT_EQ(map->images().abilityIcons().size(), 11u);

  int started = 0;
  for (const std::string& line : Lines(ReadOrFail("brim/setup_sheet.csv"))) {
    const std::vector<std::string> f = Fields(Strip(line), ';');
    if (f.size() != 5) continue;
    for (int mode : {1, 3}) {
      const int count = std::atoi(f[mode == 3 ? 2 : 1].c_str());
      for (int l = 0; l < count; ++l) {
        map->selection().setMode(mode);
        map->selection().setEpisode(std::atoi(f[0].c_str()));
        map->selection().setLevel(l);
        SCOPED_TRACE(base::ToNarrowString(map->levelFilePath(), base::CODEPAGE_UTF8));
        map->loadLevel();
        // Playing, or paused under the message of the towers new here.
        EXPECT_TRUE(map->uiState() == UiState::kPlaying || map->uiState() == UiState::kUnlockMessage) << map->uiState();
        ASSERT_NE(map->content().mapLayer(), nullptr);
        EXPECT_FALSE(map->content().mapLayer()->sprites.empty());
        EXPECT_FALSE(map->content().mapLayer()->spots.empty());
        for (const BrimFrameEntry* spot : map->content().mapLayer()->spots) EXPECT_NE(spot->image, nullptr);
        EXPECT_FALSE(map->content().waves()->waves.empty());
        EXPECT_FALSE(map->content().routes()->records().empty());
        EXPECT_GT(map->economy().score()->gold, 0);
        ++started;
      }
    }
  }
  EXPECT_EQ(started, 12);
  std::filesystem::remove_all(SampleUserFolder("levels"));
}

// Replaying a level ("Again") must not make the caches or the heap grow: after the first
// replays every table of pictures, sounds, animations and sprite sets holds what it held
// before, and the heap in use at each level start stays where it was. The records kept for
// checks (the device double's calls, the tutorial's latest events) are emptied first.
TEST_F(LevelStart, ThirtyReplaysOfTheFirstLevelGrowNeitherCachesNorHeap) {
  Game* game = StartSampleGame("replays");
  ASSERT_NE(game, nullptr);
  BrimMap* map = Game::getMap();
  ASSERT_NE(map, nullptr);
  resource::ResourceManager* resources = resource::ResourceManager::Instance();
  auto tables = [&] {
    return std::vector<size_t>{resources->GetMap<resource::ResourceTexture>().size(),
                               resources->GetMap<resource::ResourceSound>().size(),
                               resources->GetMap<animation::AnimData>().size(), BrimResources::Instance()->sets.size()};
  };
  std::vector<size_t> afterFirst;
  int64_t heapAfterWarmUp = 0;
  for (int replay = 1; replay <= 30; ++replay) {
    map->selection().setMode(kModeNormal);
    map->selection().setEpisode(0);
    map->selection().setLevel(0);
    map->loadLevel();
    ASSERT_NE(map->content().mapLayer(), nullptr);
    SampleDevice()->Clear();
    BrimTutorial::Instance()->events.clear();
    // A few hundred bytes kept per replay (its pictures are decoded anew) come to several KB
    // over 25 replays.
    if (replay == 5) heapAfterWarmUp = testutil::LiveHeapBytes();
    if (replay == 30) {
      EXPECT_LT(testutil::LiveHeapBytes() - heapAfterWarmUp, 1024 + testutil::kLiveHeapWander)
          << "bytes kept over 25 replays";
    }
    worldtest::EnterState(*map, UiState::kPlaying);
    for (int frame = 0; frame < 60; ++frame) map->update(0.1f);  // waves under way
    if (replay == 2) afterFirst = tables();
    if (replay > 2) {
      EXPECT_EQ(tables(), afterFirst) << "replay " << replay;
    }
  }
  std::filesystem::remove_all(SampleUserFolder("replays"));
}

}  // namespace
}  // namespace datacheck
