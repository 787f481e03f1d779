#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/world/UiState.h"

class BrimMap;
namespace render {
class Graphics;
}

// What the level map tells the screens above it, which the world does not know: the events
// of the map and its level (a counter changed, the speed changed, the level ended, ...), the
// frame's update and drawing of the screens' windows, and the tutorial's events; and what it
// asks of them: the screen shown. The map is handed its listener when it is made (the
// program's is the screens', WorldScreens, wired in main.cpp); this base hears everything and
// does nothing, and answers that the level's own state is shown. The screens' input is not
// here: the root board hands it to them (BoardInput).
class WorldListener {
 public:
  virtual ~WorldListener() = default;

  // ---- the map ----
  // The map is made: the screens make their data beside it (MapServices::screenData).
  virtual void mapMade(BrimMap& /*map*/) {}
  // The game starts over the made map (its first screens).
  virtual void gameStarted(BrimMap& /*map*/) {}
  // The level's counters changed: gold, gems, lives, waves.
  virtual void goldChanged(BrimMap& /*map*/) {}
  virtual void gemsChanged(BrimMap& /*map*/) {}
  virtual void livesChanged(BrimMap& /*map*/) {}
  virtual void wavesChanged(BrimMap& /*map*/) {}
  // The game speed changed, or is to be shown again.
  virtual void speedChanged(BrimMap& /*map*/) {}
  // The level's spells are ready again; the level file gave the level its spells anew.
  virtual void spellsReady(BrimMap& /*map*/) {}
  virtual void spellsLoaded(BrimMap& /*map*/) {}
  // The level paused for the pause menu (the flow is in it already).
  virtual void gamePaused(BrimMap& /*map*/) {}
  // The engine's message box confirmed its action.
  virtual void messageBoxConfirmed(BrimMap& /*map*/, const std::u16string& /*action*/) {}

  // ---- the level ----
  // The level's own state changed (MapFlow::levelState: loading, in play, won or lost).
  virtual void levelStateChanged(BrimMap& /*map*/) {}
  // A level starts: nothing of the screens before it stays up.
  virtual void levelStarting(BrimMap& /*map*/) {}
  // A level that cannot be played.
  virtual void levelLoadFailed(BrimMap& /*map*/) {}
  // The level is in play: with towers new at this level, or with none (its title).
  virtual void towersUnlocked(BrimMap& /*map*/, const std::vector<int32_t>& /*ids*/) {}
  virtual void levelShown(BrimMap& /*map*/) {}
  // The level ended, won or lost (the flow says which already).
  virtual void levelEnded(BrimMap& /*map*/, bool /*victory*/) {}

  // ---- the frame ----
  // The screens' windows, then the tutorial.
  virtual void update(BrimMap& /*map*/, float /*dt*/) {}
  // The overlay, then the windows' first pass; the windows' later passes.
  virtual void drawHud(BrimMap& /*map*/, render::Graphics* /*graphics*/) {}
  virtual void drawWindows(BrimMap& /*map*/, render::Graphics* /*graphics*/, int32_t /*pass*/) {}
  // A window of the screens is up over the level, or pushed and waiting.
  virtual bool windowUp(const BrimMap& /*map*/) { return false; }
  // What the player sees (UiState.h): the world's update, drawing and input follow it.
  virtual UiState uiState(const BrimMap& map);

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
