/*
 * Settles a finished level and then presents the outcome. The constructor does all the accounting
 * in one pass: it rates the lives, reads the old record, works out the gems and saves the new
 * record. Afterwards update() and draw() only animate, sharing state and time. update() ends the
 * pop-in and skips stages that have nothing to count, while draw() ends the counting stages, so
 * those advance only while the window is drawn.
 */
#include "game/screens/HUDLevelResultWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleEmitter.h"
#include "game/model/BrimProgress.h"
#include "game/screens/HUD.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapActors.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/TextUtils.h"

HUDWindow* HUDScreenFactory::levelResult() { return new HUDLevelResultWindow(); }

namespace {

// The window pops in for kPopInTime, growing kPopInGrowth a second.
constexpr float kPopInTime = 0.25f;
// Over the 0.25 s pop-in this takes the scale from 0 to about 1; the next stage then sets it to
// exactly 1.
constexpr float kPopInGrowth = 4.0f;

std::u16string text(const char16_t* key) { return LocalStrings::Instance()->get(key); }

constexpr int32_t kEpisodeBonus = 100;

// The completion bonus of the episode, once: every normal level of it has stars as stored
// before this level's record is written.
int32_t episodeBonus(BrimMap& map) {
  // Not checked for null here, so the caller must do it first.
  BrimProgress* progress = map.services().progress();
  // Episode 0 uses flag 1. Flag 0 is taken by the level select, which marks its hardcore message
  // as shown with it.
  const int32_t flag = map.selection().episode() + 1;
  if (progress->getEventFlag(flag)) return 0;
  const int32_t count = map.getEpisodeLevelCount(map.selection().episode());
  // An episode without normal levels has nothing to complete.
  if (count <= 0) return 0;
  // One level without stars is enough to withhold the bonus, and the flag then stays unset so that
  // a later level end can try again.
  for (int32_t j = 0; j < count; ++j)
    if (progress->getLevelResult(map.selection().episode(), j, 1).stars <= 0) return 0;
  progress->setEventFlag(flag);
  return kEpisodeBonus;
}

}  // namespace

// With 20 start lives, 20 left give 3 stars, 10 give 2 and 9 give 1. With start lives of 0 the
// ratio is infinite or not a number; no comparison holds and the result is 0.
int32_t HUDLevelResultWindow::starsFor(float lives, float startLives) {
  const float r = lives / startLives;
  if (r == 1.0f) return 3;
  if (r >= 0.5f && r < 1.0f) return 2;
  if (r > 0.0f && r < 0.5f) return 1;
  return 0;
}

int32_t HUDLevelResultWindow::starReward(int32_t oldStars, int32_t newStars) {
  static constexpr int32_t kPerStar[3] = {3, 5, 5};
  int32_t reward = 0;
  // Going from 1 star to 3 pays 5 + 5 = 10, and from 0 to 3 pays 13. The two limits keep the index
  // within the table.
  for (int32_t star = std::max(oldStars, 0); star < std::min(newStars, 3); ++star) reward += kPerStar[star];
  return reward;
}

HUDLevelResultWindow::HUDLevelResultWindow() : HUDWindow(u"brim/ui_levelresult") {
  offsetX = 0.0f;
  offsetY = 0.0f;
  scale = 0.0f;
  BrimMap* map = Game::getMap();
  if (map == nullptr) return;
  // The level's ambience stops making particles; what flies runs out.
  for (BrimEffect* effect : map->actors().levelEffects())
    if (effect->emitter != nullptr) effect->emitter->SetState(render::PARTICLES_FINISHING);

  // The frames add up: two stars show star0 and star1.
  const int32_t stars = starsFor(map->economy().lives(), map->economy().startLives());
  setFrameVisible(u"star0", stars >= 1);
  setFrameVisible(u"star1", stars >= 2);
  setFrameVisible(u"star2", stars >= 3);

  BrimProgress* progress = map->services().progress();
  // Read before the new record is saved below; otherwise the reward and the best score would be
  // compared with this very run.
  LevelRecord old;
  if (progress != nullptr)
    old = progress->getLevelResult(map->selection().episode(), map->selection().level(), map->selection().mode());
  LevelRecord result;
  if (map->economy().score() != nullptr) {
    map->economy().score()->getResult(result);
  } else {
    // Without a score object the record carries only the mode here, and its stars further down.
    result.mode = map->selection().mode();
  }

  int32_t total = stars > old.stars ? starReward(old.stars, stars) : 0;
  if (progress != nullptr) total += episodeBonus(*map);
  if (total > 0 && map->economy().score() != nullptr) map->economy().score()->addCrystals(total);

  // Only a victory stores stars; any other UI state writes 0 whatever the lives say.
  result.stars = map->uiState() == UiState::kVictory ? stars : 0;
  setText(u"gems", text(u"gems") + u": " + decimalText(total));
  const int32_t best = std::max(old.high, result.total());
  setText(u"bestScore", text(u"game_best_score") + decimalText(best));
  if (progress != nullptr)
    progress->saveLevelResult(map->selection().episode(), map->selection().level(), map->selection().mode(), result);
}

void HUDLevelResultWindow::update(float dt) {
  HUDWindow::update(dt);
  const BrimMap* map = Game::getMap();
  const BrimLevelScore* score = map != nullptr ? map->economy().score() : nullptr;
  switch (state) {
    case kPopIn:
      if (time > kPopInTime) {
        state = kKillScore;
        time = 0.0f;
      }
      scale += kPopInGrowth * dt;
      break;
    case kKillScore:
      // With no kill gold and no combo gold, two updates in a row lead through the gold bonus to
      // the life bonus.
      if (score == nullptr || score->killGold == 0) {
        state = kGoldBonus;
        time = 0.0f;
      }
      offsetY = 0.0f;
      scale = 1.0f;
      break;
    case kGoldBonus:
      if (score == nullptr || score->comboGold == 0) {
        state = kLifeBonus;
        time = 0.0f;
      }
      break;
    default:
      break;
  }
}

void HUDLevelResultWindow::draw(render::Graphics* graphics) {
  const BrimMap* map = Game::getMap();
  const int32_t killGold = map != nullptr && map->economy().score() != nullptr ? map->economy().score()->killGold : 0;
  const float lives = map != nullptr ? map->economy().livesLeft() : 0.0f;  // as the stored record
  const float p = std::min(time, 1.0f);
  // Rounds to the nearest whole number: 45 at half a second gives 22.5 + 0.5 = 23. From one second
  // on p stays 1, so the full value is shown.
  auto count = [p](float v) { return static_cast<int64_t>(v * p + 0.5f); };
  // Resetting time makes the next count start from 0 again.
  auto next = [this](int32_t stage) {
    if (time > 1.0f) {
      state = stage;
      time = 0.0f;
    }
  };
  // Each life is worth 100 points and fractions of a point are dropped: 12.5 lives give 1250.
  const float lifeBonus = std::floor(lives * 100.0f);
  switch (state) {
    case kPopIn:
      if (graphics != nullptr) graphics->SetColor(1.0f, 1.0f, 1.0f, 2.0f * time);
      break;
    case kKillScore:
      setText(u"killScore", text(u"game_kill_score") + decimalText(count(static_cast<float>(killGold))));
      if (graphics != nullptr) graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      next(kLifeBonus);
      break;
    case kGoldBonus:
      setText(u"goldBonus", u"");
      if (graphics != nullptr) graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      next(kLifeBonus);
      break;
    case kLifeBonus:
      setText(u"lifeBonus", text(u"game_life_bonus") + decimalText(count(lifeBonus)));
      if (graphics != nullptr) graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      next(kTotalScore);
      break;
    case kTotalScore:
      setText(u"totalScore", text(u"game_total_score") + decimalText(count(static_cast<float>(killGold) + lifeBonus)));
      if (graphics != nullptr) graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      next(kFinished);
      break;
    default:
      break;
  }
  // Comes last because the colour and the texts set above have to be in place when the base window
  // draws.
  HUDWindow::draw(graphics);
}
