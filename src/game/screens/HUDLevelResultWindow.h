#pragma once

#include <cstdint>

#include "game/screens/HUDWindow.h"

// The window at the end of a level: it rates the level with up to three stars, pays the gems
// for newly earned stars and the once-per-episode bonus, stores the level's record and counts
// the score lines up. The map's UI state (victory or defeat) is set before it is made.
class HUDLevelResultWindow : public HUDWindow {
 public:
  HUDLevelResultWindow();

  // The stages of the window, held in state: it pops in, then counts the kill score, the life
  // bonus and the total score up in turn, a second each. The gold bonus is only reached when
  // there is no kill score: its line stays empty, for a second if there is combo gold, else it
  // is passed at once.
  static constexpr int32_t kPopIn = 0;
  static constexpr int32_t kKillScore = 1;
  static constexpr int32_t kGoldBonus = 2;
  static constexpr int32_t kLifeBonus = 3;
  static constexpr int32_t kTotalScore = 4;
  static constexpr int32_t kFinished = 5;

  // The count-ups by stage.
  void draw(render::Graphics* graphics) override;
  void update(float dt) override;

  // Stars for the lives left of the start lives: 3 only for all of them, 0 for none or more.
  static int32_t starsFor(float lives, float startLives);
  // Gems for the stars earned beyond the old ones: 3 for the first, 5 for each further one.
  static int32_t starReward(int32_t oldStars, int32_t newStars);
};
