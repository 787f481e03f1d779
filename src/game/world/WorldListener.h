#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BrimMap;
namespace render {
class Graphics;
}

// What the level map tells the screens above it, which the world does not know: the map's
// HUD and its window stack, the level's result window and title banner, and the tutorial's
// events. The screens install their listener at start-up (WorldScreens); until then this
// base hears everything and does nothing. Each operation that names a map acts on that
// map's HUD and does nothing while it has none.
class WorldListener {
 public:
  virtual ~WorldListener() = default;

  // The installed listener, or the base that does nothing.
  static WorldListener& Current();
  // null installs the base again.
  static void Install(WorldListener* listener);

  // ---- the HUD ----
  // Makes the map's HUD (its speed and options highlights hidden).
  virtual void makeHud(BrimMap& /*map*/) {}
  // The overlay's texts follow the level's counters.
  virtual void updateCoins(BrimMap& /*map*/) {}
  virtual void updateGems(BrimMap& /*map*/) {}
  virtual void updateMana(BrimMap& /*map*/) {}
  virtual void updateWaves(BrimMap& /*map*/) {}
  // The overlay's frames and buttons of that name shown or hidden; false when none has it.
  virtual bool showHudFrame(BrimMap& /*map*/, const std::u16string& /*name*/, bool /*shown*/) { return false; }
  // The centre of the overlay's named frame or button; false when there is none.
  virtual bool hudFrameCentre(BrimMap& /*map*/, const std::u16string& /*name*/, float& /*x*/, float& /*y*/) {
    return false;
  }
  // The level's spell buttons: back to ready, all gone, or one more of the spell sheet.
  virtual void resetSpellButtons(BrimMap& /*map*/) {}
  virtual void deleteSpellButtons(BrimMap& /*map*/) {}
  virtual void addSpellButton(BrimMap& /*map*/, int32_t /*id*/) {}

  // ---- the frame ----
  // The HUD and its windows, then the tutorial.
  virtual void update(BrimMap& /*map*/, float /*dt*/) {}
  // The overlay, then the windows' first pass.
  virtual void drawHud(BrimMap& /*map*/, render::Graphics* /*graphics*/) {}
  virtual void drawWindows(BrimMap& /*map*/, render::Graphics* /*graphics*/, int32_t /*pass*/) {}
  // A window of the HUD's stack is up, or pushed and waiting.
  virtual bool windowUp(const BrimMap& /*map*/) { return false; }

  // ---- input ----
  // The HUD, then the tutorial.
  virtual void onTouchMove(BrimMap& /*map*/, int32_t /*x*/, int32_t /*y*/) {}
  // The release: the tutorial first, then what it means in the UI state (the touch-up
  // dispatcher, BrimMap::onTouchUp).
  virtual void onTouchUp(BrimMap& /*map*/, int32_t /*x*/, int32_t /*y*/) {}
  virtual void onTouchDown(BrimMap& /*map*/, int32_t /*x*/, int32_t /*y*/) {}
  // A press over the splash screens: its "done" button leaves them for the main menu.
  virtual void touchDownOnSplash(BrimMap& /*map*/, int32_t /*x*/, int32_t /*y*/) {}
  virtual void onWheel(BrimMap& /*map*/, int32_t /*delta*/) {}
  virtual void onKeyDown(BrimMap& /*map*/, int32_t /*key*/) {}
  virtual void onChar(BrimMap& /*map*/, int32_t /*character*/) {}
  // The tutorial holds the screen: the player may not call the next waves early.
  virtual bool tutorialBlocksWaveCall(const BrimMap& /*map*/) { return false; }

  // ---- screens ----
  // The pause menu over the level (BrimMap::pauseGame).
  virtual void pauseGame(BrimMap& /*map*/) {}
  // The confirmed action of the engine's message box (BrimMap::onMessageBoxAction).
  virtual void onMessageBoxAction(BrimMap& /*map*/, const std::u16string& /*action*/) {}
  virtual void showSplash(BrimMap& /*map*/) {}
  // The level's end: its result window, made (it rates and stores the level) and pushed.
  virtual void showLevelResult(BrimMap& /*map*/, bool /*victory*/) {}
  // The towers new at this level, or the level-title banner over the level.
  virtual void showUnlockMessage(BrimMap& /*map*/, const std::vector<int32_t>& /*ids*/) {}
  virtual void showLevelName() {}
  // Every window of the HUD's stack closed (a level starts).
  virtual void clearWindows(BrimMap& /*map*/) {}
  // A level that cannot be played: the level select under a message saying so.
  virtual void showLevelLoadFailure(BrimMap& /*map*/) {}

  // ---- the tutorial ----
  // A named game event ("tower_built", "wave_1_spawned_2", ...).
  virtual void tutorialEvent(const std::u16string& /*name*/) {}
  // Its hint down, when it has been made.
  virtual void hideTutorial() {}
  // The begun step of a level starts again with the level.
  virtual void rewindTutorial() {}
  // Another profile: a tutorial already made reads its progress again.
  virtual void reloadTutorial() {}
};
