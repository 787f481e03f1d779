#pragma once

#include <cstdint>

class BrimMap;

// The root board's pointer, wheel and keys over the level map, in design pixels. The board
// is handed its input when it is made; the program's is the screens' (ScreenInput, wired in
// main.cpp): the HUD's windows above the map hear it first, and they call the map's operations
// for what falls through. This base gives the play field the map's own operations: a press
// calls waves early, marks units and acts on the tower menu, a move lights the menu's item, a
// release opens and closes the spot and tower menus.
class BoardInput {
 public:
  virtual ~BoardInput() = default;

  virtual void onTouchDown(BrimMap& map, int32_t x, int32_t y);
  virtual void onTouchMove(BrimMap& map, int32_t x, int32_t y);
  virtual void onTouchUp(BrimMap& map, int32_t x, int32_t y);
  virtual void onWheel(BrimMap& /*map*/, int32_t /*delta*/) {}
  virtual void onKeyDown(BrimMap& /*map*/, int32_t /*key*/) {}
  virtual void onChar(BrimMap& /*map*/, int32_t /*character*/) {}
};
