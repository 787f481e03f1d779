#pragma once

#include <cstdint>
#include <string>

#include "game/world/BoardInput.h"

class BrimMap;

// The root board's input as the screens take it: the HUD and its windows, the tutorial and
// the splash screens first, then the map's play field (ScreenTouch.cpp). The program hands
// it to the game with the screens' listener (WorldScreens, main.cpp).
class ScreenInput : public BoardInput {
 public:
  // The HUD's move, the tutorial's; over the splash its "done" button leaves it for the main
  // menu; in play the field, unless the press stops there; then the HUD's press.
  void onTouchDown(BrimMap& map, int32_t x, int32_t y) override;
  // The open tower menu's hover, the HUD's, the tutorial's.
  void onTouchMove(BrimMap& map, int32_t x, int32_t y) override;
  // dispatchTouchUp.
  void onTouchUp(BrimMap& map, int32_t x, int32_t y) override;
  // The HUD's windows.
  void onWheel(BrimMap& map, int32_t delta) override;
  void onKeyDown(BrimMap& map, int32_t key) override;
  void onChar(BrimMap& map, int32_t character) override;
};

// The release: the tutorial gets the touch first, then the UI state decides what the button
// the top window names (or the spot under it) means: screens opened, closed or chained.
void dispatchTouchUp(BrimMap& map, int32_t x, int32_t y);
// The release in play, over the HUD and the field; false when the release stops there.
bool touchUpInPlay(BrimMap& map, int32_t x, int32_t y, float mx, float my);
// The release over each menu screen (true: the top window gets the release as well).
bool touchUpEpisodes(BrimMap& map, int32_t x, int32_t y);   // ScreenTouchLevels.cpp
bool touchUpLevels(BrimMap& map, int32_t x, int32_t y);     // ScreenTouchLevels.cpp
bool touchUpMainMenu(BrimMap& map, int32_t x, int32_t y);   // ScreenTouchMenus.cpp
bool touchUpShop(BrimMap& map, int32_t x, int32_t y);       // ScreenTouchShop.cpp
bool touchUpProfiles(BrimMap& map, int32_t x, int32_t y);   // ScreenTouchMenus.cpp
bool touchUpNameEntry(BrimMap& map, int32_t x, int32_t y);  // ScreenTouchMenus.cpp
// The confirmed action of the pause menu's confirmation box.
void onMessageBoxAction(BrimMap& map, const std::u16string& action);
