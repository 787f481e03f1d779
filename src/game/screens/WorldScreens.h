#pragma once

#include "game/world/WorldListener.h"

// The screens' side of what the world tells them: the map's HUD and the tutorial singleton.
// The program hands one to the game with the screens' input (ScreenInput, main.cpp).
class WorldScreens : public WorldListener {
 public:
  void mapMade(BrimMap& map) override;
  void gameStarted(BrimMap& map) override;
  void goldChanged(BrimMap& map) override;
  void gemsChanged(BrimMap& map) override;
  void livesChanged(BrimMap& map) override;
  void wavesChanged(BrimMap& map) override;
  void speedChanged(BrimMap& map) override;
  void spellsReady(BrimMap& map) override;
  void spellsLoaded(BrimMap& map) override;
  void gamePaused(BrimMap& map) override;
  void messageBoxConfirmed(BrimMap& map, const std::u16string& action) override;

  void levelStateChanged(BrimMap& map) override;
  void levelStarting(BrimMap& map) override;
  void levelLoadFailed(BrimMap& map) override;
  void towersUnlocked(BrimMap& map, const std::vector<int32_t>& ids) override;
  void levelShown(BrimMap& map) override;
  void levelEnded(BrimMap& map, bool victory) override;

  void update(BrimMap& map, float dt) override;
  void drawHud(BrimMap& map, render::Graphics* graphics) override;
  void drawWindows(BrimMap& map, render::Graphics* graphics, int32_t pass) override;
  bool windowUp(const BrimMap& map) override;
  UiState uiState(const BrimMap& map) override;

  void tutorialEvent(const std::u16string& name) override;
  void hideTutorial() override;
  void rewindTutorial() override;
  void reloadTutorial() override;
};
