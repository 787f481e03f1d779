#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/HUDWindow.h"
#include "game/screens/ScreenFlow.h"
#include "game/world/MapServices.h"
#include "game/world/UiState.h"

class BrimFrameEntry;
class BrimMap;
class HUDSpellButton;
class SpriteAnimator;

// Makes the windows behind the HUD's show operations. Tests put their own in.
class HUDScreenFactory {
 public:
  virtual ~HUDScreenFactory() = default;
  virtual HUDWindow* mainMenu();
  virtual HUDWindow* episodeSelect();
  virtual HUDWindow* levelSelect();
  virtual HUDWindow* shop(int32_t returnMode);
  virtual HUDWindow* profiles();
  virtual HUDWindow* splash();
  virtual HUDWindow* unlockMessage(const std::vector<int32_t>& ids);
  // The end-of-level window; the map's UI state (victory or defeat) is set before it is made.
  virtual HUDWindow* levelResult();
  virtual HUDWindow* message(const std::u16string& caption, const std::u16string& text, UiState returnState);
  virtual HUDWindow* dialog(const std::u16string& caption, const std::u16string& text);
  virtual HUDWindow* input();
  virtual HUDWindow* pauseMenu();
  // The three confirmations that sit in the root board's slot.
  virtual HUDWindow* profileDeleteConfirm();
  virtual HUDWindow* profileResetConfirm();
  virtual HUDWindow* tutorialCancelConfirm();
};

// The in-game overlay (gold, crystals, lives, waves, the speed and options buttons, the
// spell buttons) and the owner of what the player sees (ScreenFlow): the window stack that
// every other screen is shown on, with the UI state. The map holds it as the screens' data.
class HUD : public HUDWindow, public MapScreenData {
 public:
  // Reads "brim/ui"; a missing layout gives an empty overlay.
  HUD();
  ~HUD() override;

  // Replaces the factory of the show operations (null: the program's own).
  void setFactory(HUDScreenFactory* factory);

  // Texts of the overlay.
  void updateCoins();
  void updateGems();
  void updateMana();
  void updateWaves();

  // What the player sees: the window stack and the UI state, and the moves between screens.
  ScreenFlow& screenFlow() { return flow_; }
  const ScreenFlow& screenFlow() const { return flow_; }
  UiState uiState() const { return flow_.uiState(); }

  // Window stack (ScreenFlow). A pushed window waits and joins the stack at the end of the
  // next update.
  void pushWindow(HUDWindow* window) { flow_.pushWindow(window); }
  // Deletes the top window of the stack at once (pending ones are not on the stack).
  void popWindow() { flow_.popWindow(); }
  // Deletes every stacked window, front to back, then the pushed ones still waiting (level
  // start).
  void clearWindows() { flow_.clearWindows(); }
  void refreshTop();
  HUDWindow* top() const { return flow_.top(); }
  void drawWindows(render::Graphics* graphics, int32_t pass);

  // Spell buttons.
  void resetSpellButtons();
  void addSpellButton(int32_t id);
  void deleteSpellButtons();
  // The button the map's flow aims; null for none.
  HUDSpellButton* aimedSpellButton() const;
  // The button under the point that is recharging; null for none (or with a window up).
  HUDSpellButton* rechargingSpellButtonAt(int32_t x, int32_t y) const;

  // The overlay's frames and buttons of that name shown or hidden; false when none has it.
  bool showFrame(const std::u16string& name, bool shown);
  // The centre of the named frame or button; false when there is none.
  bool frameCentre(const std::u16string& name, float& x, float& y) const;

  // After a won level: the next level, or the episode select after the last one.
  void nextLevel();

  // Show operations and the UI state each enters: each one move of the screen flow, which
  // refuses it where its table does not allow it.
  void showMainMenu();       // kMainMenu
  void showEpisodeSelect();  // kEpisodeSelect
  void showLevelSelect();    // kLevelSelect
  // kShop; its "back_ac" returns to returnTo, or where it returned before.
  void showShop(int32_t returnMode);
  void showShop(int32_t returnMode, const std::u16string& returnTo);
  void showProfiles();                                      // kProfiles
  void showSplash();                                        // kSplash
  void showUnlockMessage(const std::vector<int32_t>& ids);  // kUnlockMessage, game speed 0
  void showMessage(const std::u16string& caption, const std::u16string& text, UiState returnState);  // kModal
  void showDialog(const std::u16string& caption, const std::u16string& text, UiState dialogId);      // kModal
  // The dialogs of too few crystals (the spell's stops time) and of the upgrade reset, over
  // the level and the shop: kSpellGemsDialog, kShopGemsDialog, kUpgradeReset.
  void showSpellGemsDialog(const std::u16string& caption, const std::u16string& text);
  void showShopGemsDialog(const std::u16string& caption, const std::u16string& text);
  void showUpgradeReset(const std::u16string& caption, const std::u16string& text);
  // The name entry: kNewProfileName (from the title screen with the screen it returns to) or
  // kRenameProfile.
  void showInput(UiState entry);
  void showInput(UiState entry, const std::u16string& returnTo);
  // Into the root board's confirmation slot; the UI state stays.
  void showProfileDeleteConfirm();
  void showProfileResetConfirm();
  void showTutorialCancelConfirm();

  void draw(render::Graphics* graphics) override;
  void update(float dt) override;
  // Pointer input reaches only the top window; keys, characters and the wheel every window.
  void onTouchMove(int32_t x, int32_t y) override;
  void onTouchUp(int32_t x, int32_t y) override;
  void onTouchDown(int32_t x, int32_t y) override;
  void onKeyDown(int32_t key) override;
  void onChar(int32_t character) override;
  void onWheel(int32_t delta) override;
  // With a window up only its answer; else the overlay's button index, a selectable spell
  // button's index, -2 for a spell button that cannot be selected, or -1.
  int32_t hitTest(int32_t x, int32_t y) override;
  // With a window up only its answer; else a selectable spell button's slot name, else the
  // overlay's button name.
  std::u16string click(int32_t x, int32_t y) override;

  std::vector<std::unique_ptr<BrimFrameEntry>> spellSlots;  // rectangles only
  std::unique_ptr<SpriteAnimator> castCursor;
  int32_t shopBlock = 0;
  int32_t uiBlock = 0;
  std::vector<std::unique_ptr<HUDSpellButton>> spellButtons;

  // The factory in use.
  HUDScreenFactory& screens();

 private:
  void place(HUDWindow* confirmation);

  std::unique_ptr<HUDScreenFactory> factory_;
  ScreenFlow flow_;
};

// The map's HUD, made by the screens when the map is ready; null before.
HUD* hudOf(const BrimMap& map);
