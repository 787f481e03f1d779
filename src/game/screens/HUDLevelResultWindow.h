#pragma once

#include <cstdint>

#include "game/screens/HUDWindow.h"

// The window at the end of a level: it rates the level with up to three stars, pays the gems
// for newly earned stars and the once-per-episode bonus, stores the level's record and counts
// the score lines up. The map's UI state (victory or defeat) is set before it is made.
class HUDLevelResultWindow : public HUDWindow {
 public:
  HUDLevelResultWindow();

  // The count-ups by stage; state is the stage (0 pop-in .. 5 finished).
  void draw(render::Graphics* graphics) override;
  void update(float dt) override;

  // Stars for the lives left of the start lives: 3 only for all of them, 0 for none or more.
  static int32_t starsFor(float lives, float startLives);
  // Gems for the stars earned beyond the old ones: 3 for the first, 5 for each further one.
  static int32_t starReward(int32_t oldStars, int32_t newStars);
};
