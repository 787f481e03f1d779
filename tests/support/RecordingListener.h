#pragma once
// The world's listener in the world's own tests: it records what the map raises, so that the
// tests link the world alone (no screens).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/world/UiState.h"
#include "game/world/WorldListener.h"

namespace worldtest {

class RecordingListener : public WorldListener {
 public:
  // The one the world's test program hands its maps (Listener(), Wiring.h).
  static RecordingListener& Installed();

  // Everything heard forgotten and no screen shown (a test's set-up).
  void clear();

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
  void tutorialEvent(const std::u16string& name) override;
  void hideTutorial() override;
  void rewindTutorial() override;
  void reloadTutorial() override;
  // The screen shown when a test names one, else the level's own state.
  UiState uiState(const BrimMap& map) override;

  // The map's events in order, by name ("levelEnded victory", "goldChanged", ...).
  std::vector<std::string> heard;
  // The tutorial's named events and the level-start rewinds.
  std::vector<std::u16string> events;
  int32_t rewinds = 0;
  // The screen the test puts over the level; none: the level's own state is shown.
  std::optional<UiState> shown;
};

// A world test that starts in a UI state: in play through the level's own move (the level's
// state is shown again), any other state as a screen the listener answers.
void ShowState(BrimMap& map, UiState state);

}  // namespace worldtest
