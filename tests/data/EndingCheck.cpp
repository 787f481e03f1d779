// The campaign ends in the data: the last level of the last episode, played to its end, shows a
// hint when its last wave comes, the win ends that hint as it ends every hint, and the shop the
// result window leads to opens on a badge that says the land is saved, a plate the shop did not
// offer before that win.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DataRoot.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/scene/TextLayer.h"
#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDShopWindow.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "support/FlowStates.h"
#include "support/Wiring.h"

namespace datacheck {
namespace {

class Ending : public SampleGameTest {
 protected:
  void TearDown() override {
    SampleGameTest::TearDown();
    std::filesystem::remove_all(SampleUserFolder("ending"));
  }

  // The ids of the plates the shop's first tab shows, opened as a menu opens it.
  static std::vector<int32_t> firstTabPlates() {
    HUDShopWindow shop(0);
    std::vector<int32_t> ids;
    for (const auto& plate : shop.plates) ids.push_back(plate->upgradeId);
    return ids;
  }

  // The texts of the tutorial's shown step.
  static std::vector<std::u16string> shownTexts() {
    std::vector<std::u16string> out;
    if (!BrimTutorial::Exists()) return out;
    for (const auto& t : BrimTutorial::Instance()->textLayers)
      if (!t->GetText().empty()) out.push_back(t->GetText());
    return out;
  }
};

TEST_F(Ending, TheLastLevelPlayedToItsWinEndsTheCampaign) {
  Game* game = StartSampleGame("ending");
  ASSERT_NE(game, nullptr);
  BrimMap* map = Game::getMap();
  ASSERT_NE(map, nullptr);
  HUD* hud = hudOf(*map);
  BrimProgress* progress = map->services().progress();
  ASSERT_NE(progress, nullptr);
  hud->update(0.0f);
  for (int press = 0; press < 10 && map->uiState() == UiState::kSplash; ++press)
    worldtest::Input().onTouchDown(*map, 512, 384);
  ASSERT_EQ(map->uiState(), UiState::kMainMenu);
  hud->update(0.0f);

  // The last episode with levels, its last level, and a player who won every level before it.
  int32_t episode = 0;
  while (map->getEpisodeLevelCount(episode + 1) > 0) ++episode;
  const int32_t level = map->getEpisodeLevelCount(episode) - 1;
  ASSERT_GE(level, 0);
  map->selection().setMode(kModeNormal);
  progress->setMode(kModeNormal);
  for (int32_t e = 0; e <= episode; ++e)
    for (int32_t l = 0; l < map->getEpisodeLevelCount(e); ++l) {
      if (e == episode && l == level) continue;
      LevelRecord won;
      won.stars = 3;
      won.mode = kModeNormal;
      progress->saveLevelResult(e, l, kModeNormal, won);
    }
  ASSERT_TRUE(map->isEpisodeUnlocked(episode));
  const std::vector<int32_t> before = firstTabPlates();

  // The tutorial's step bound to that level, and the events that stand for its last wave.
  const TutorialStep* hint = nullptr;
  for (const TutorialStep* step : BrimTutorial::Instance()->steps)
    if (step->shop == -1 && step->episode == episode && step->level == level) hint = step;
  ASSERT_NE(hint, nullptr) << "no hint bound to the last level";
  ASSERT_FALSE(hint->texts.empty());
  const std::u16string said = hint->texts.begin()->second;

  map->selection().setEpisode(episode);
  map->selection().setLevel(level);
  map->loadLevel();
  // The new records' messages closed as a player closes them.
  worldtest::EnterState(*map, UiState::kPlaying);
  map->chooseSpeed(1.0f);
  BrimWaveManager* waves = map->content().waves();
  ASSERT_NE(waves, nullptr);
  const int32_t groups = waves->getWaveCount();
  ASSERT_GE(groups, 2);

  // Played with nothing built and lives enough for every leak, as the debug key gives them.
  map->economy().setStartLives(1000.0f);
  map->economy().setLives(1000.0f);
  int32_t shownAfterGroups = -1;
  float played = 0.0f;
  while (map->uiState() == UiState::kPlaying && played < 1200.0f) {
    map->update(0.1f);
    played += 0.1f;
    const std::vector<std::u16string> texts = shownTexts();
    if (shownAfterGroups < 0 && !texts.empty() && texts.front() == said) shownAfterGroups = waves->finishedGroups;
  }
  ASSERT_EQ(map->uiState(), UiState::kVictory) << "after " << played << " s";
  EXPECT_EQ(shownAfterGroups, groups - 1) << "the hint comes with the last wave";
  EXPECT_TRUE(shownTexts().empty()) << "the win ends the hint";

  // The result window's shop button, pressed as a player presses it.
  hud->update(0.0f);
  worldtest::Input().onTouchUp(*map, 707, 630);
  hud->update(0.0f);
  auto* shop = dynamic_cast<HUDShopWindow*>(hud->top());
  ASSERT_NE(shop, nullptr) << "the result window leads to the shop";
  ASSERT_FALSE(shop->plates.empty());
  const ShopItemPlate& badge = *shop->plates.front();
  EXPECT_EQ(badge.stepCount, 0) << "a badge, not a purchase";
  EXPECT_EQ(badge.complete, 1);
  const std::u16string id = base::ToWideString(std::to_string(badge.upgradeId));
  EXPECT_EQ(badge.name->GetText(), LocalStrings::Instance()->get(u"upgrade_" + id + u"_name"));
  EXPECT_EQ(badge.description->GetText(), LocalStrings::Instance()->get(u"upgrade_" + id + u"_complete"));
  for (int32_t earlier : before) EXPECT_NE(earlier, badge.upgradeId) << "offered before the win";
}

}  // namespace
}  // namespace datacheck
