#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/HUDWindow.h"

class HUDSpellButton;

// The in-game overlay and the owner of the window stack. For now it keeps the stack and the
// UI block, and its show operations only switch the level map's UI state; the screens
// behind them come with their own windows.
class HUD : public HUDWindow {
 public:
  HUD() = default;
  ~HUD() override;

  // Refreshes of the overlay's texts.
  void updateCoins() {}
  void updateGems() {}
  void updateMana() {}
  void updateWaves() {}

  // Window stack: pushed windows join at once; popWindow deletes the top one.
  void pushWindow(HUDWindow* window);
  void popWindow();
  // Deletes every stacked window, front to back (level start).
  void clearWindows();
  void drawWindows(render::Graphics* /*graphics*/, int32_t /*pass*/) {}

  // Spell buttons.
  void resetSpellButtons() {}
  void addSpellButton(int32_t /*id*/) {}
  void deleteSpellButtons() {}

  // Frames of the overlay shown or hidden by name; false when there is no such frame.
  bool showFrame(const std::u16string& /*name*/, bool /*shown*/) { return false; }
  // The centre of a named frame; false when there is no such frame.
  bool frameCentre(const std::u16string& /*name*/, float& /*x*/, float& /*y*/) const { return false; }

  // Show operations (the UI state each one enters).
  void showMainMenu();          // 7
  void showEpisodeSelect();     // 5
  void showLevelSelect();       // 6
  void showShop(int32_t returnMode);  // 8
  void showProfiles();          // 13
  void showSplash();            // 12
  void showUnlockMessage(const std::vector<int32_t>& ids);  // 11, game speed 0
  void showMessage(const std::u16string& caption, const std::u16string& text, int32_t returnState);  // 16
  void showDialog(const std::u16string& caption, const std::u16string& text, int32_t dialogId);      // 16

  // Pointer input reaches only the top window; keys and the wheel every window.
  void onTouchMove(int32_t x, int32_t y) override;
  void onTouchUp(int32_t x, int32_t y) override;
  void onTouchDown(int32_t x, int32_t y) override;
  void onKeyDown(int32_t key) override;
  void onChar(int32_t character) override;
  void onWheel(int32_t delta) override;

  int32_t shopBlock = 0;
  int32_t uiBlock = 0;
  std::vector<HUDWindow*> stack;  // owned, bottom first
};
