#pragma once

#include "game/world/WorldListener.h"

// The screens' side of what the world tells them: the map's HUD and the tutorial singleton.
class WorldScreens : public WorldListener {
 public:
  // Installs the one instance as the world's listener (the program at start-up, the tests
  // before they run).
  static void Install();

  void makeHud(BrimMap& map) override;
  void updateCoins(BrimMap& map) override;
  void updateGems(BrimMap& map) override;
  void updateMana(BrimMap& map) override;
  void updateWaves(BrimMap& map) override;
  bool showHudFrame(BrimMap& map, const std::u16string& name, bool shown) override;
  bool hudFrameCentre(BrimMap& map, const std::u16string& name, float& x, float& y) override;
  void resetSpellButtons(BrimMap& map) override;
  void deleteSpellButtons(BrimMap& map) override;
  void addSpellButton(BrimMap& map, int32_t id) override;

  void update(BrimMap& map, float dt) override;
  void drawHud(BrimMap& map, render::Graphics* graphics) override;
  void drawWindows(BrimMap& map, render::Graphics* graphics, int32_t pass) override;
  bool windowUp(const BrimMap& map) override;

  void onTouchMove(BrimMap& map, int32_t x, int32_t y) override;
  void onTouchDown(BrimMap& map, int32_t x, int32_t y) override;
  void onTouchUp(BrimMap& map, int32_t x, int32_t y) override;
  void touchDownOnSplash(BrimMap& map, int32_t x, int32_t y) override;
  void onWheel(BrimMap& map, int32_t delta) override;
  void onKeyDown(BrimMap& map, int32_t key) override;
  void onChar(BrimMap& map, int32_t character) override;
  bool tutorialBlocksWaveCall(const BrimMap& map) override;

  void pauseGame(BrimMap& map) override;
  void onMessageBoxAction(BrimMap& map, const std::u16string& action) override;
  void showSplash(BrimMap& map) override;
  void showLevelResult(BrimMap& map, bool victory) override;
  void showUnlockMessage(BrimMap& map, const std::vector<int32_t>& ids) override;
  void showLevelName() override;
  void clearWindows(BrimMap& map) override;
  void showLevelLoadFailure(BrimMap& map) override;

  void tutorialEvent(const std::u16string& name) override;
  void hideTutorial() override;
  void rewindTutorial() override;
  void reloadTutorial() override;
};
