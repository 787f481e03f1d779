#pragma once

#include <cstdint>
#include <string>

#include "game/screens/HUDWindow.h"

// The level title that fades in when play begins: the episode's name over the level's
// number. It lives in the root board's banner slot, which updates it with the real frame
// time, draws it above everything and deletes it once it has closed.
class HUDLevelName : public HUDWindow {
 public:
  // Reads the level map's episode, level and mode.
  HUDLevelName();

  // Fades in over 0.5 s, holds for 2 s, fades out over 0.5 s, then closes.
  void update(float dt) override;
  void draw(render::Graphics* graphics) override;
  // Of the current phase: rising, full, falling; nothing once the time is up.
  float alpha() const;

  std::u16string episodeLine;
  std::u16string levelLine;
  float timer = 0.5f;
  static constexpr int32_t kFadingIn = 0;
  static constexpr int32_t kHolding = 1;
  static constexpr int32_t kFadingOut = 2;
  int32_t phase = kFadingIn;
};
