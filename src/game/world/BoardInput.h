#pragma once

#include <cstdint>

class BrimMap;

// The root board's pointer, wheel and keys over the level map, in design pixels. The screens
// install theirs at start-up: the HUD's windows above the map hear it first, and they call
// the map's operations for what falls through. Until then this base gives the play field the
// map's own operations: a press calls waves early, marks units and acts on the tower menu, a
// move lights the menu's item, a release opens and closes the spot and tower menus.
class BoardInput {
 public:
  virtual ~BoardInput() = default;

  // The installed input, or the base.
  static BoardInput& Current();
  // null installs the base again.
  static void Install(BoardInput* input);

  virtual void onTouchDown(BrimMap& map, int32_t x, int32_t y);
  virtual void onTouchMove(BrimMap& map, int32_t x, int32_t y);
  virtual void onTouchUp(BrimMap& map, int32_t x, int32_t y);
  virtual void onWheel(BrimMap& /*map*/, int32_t /*delta*/) {}
  virtual void onKeyDown(BrimMap& /*map*/, int32_t /*key*/) {}
  virtual void onChar(BrimMap& /*map*/, int32_t /*character*/) {}
};
