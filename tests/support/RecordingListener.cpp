/*
 * Implements the recording listener and the wiring functions that give maps and games their
 * listener and input. What a map raises ends up as text in heard, tutorial names go to events and
 * rewinds are only counted; uiState is the one call that answers back. ShowState and ForgetHeard
 * work on the single Installed() object that Listener() returns. ScreensListening.cpp defines the
 * same wiring functions, so a test program can link only one of the two.
 */
#include "support/RecordingListener.h"

#include <memory>

#include "game/world/BoardInput.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/MapFlow.h"
#include "support/Wiring.h"

namespace worldtest {

// Made on the first call and kept for the whole process, so its records carry over from test to
// test until clear() runs.
RecordingListener& RecordingListener::Installed() {
  static RecordingListener listener;
  return listener;
}

void RecordingListener::clear() {
  heard.clear();
  events.clear();
  rewinds = 0;
  shown.reset();
}

void RecordingListener::mapMade(BrimMap& /*map*/) { heard.push_back("mapMade"); }
void RecordingListener::gameStarted(BrimMap& /*map*/) { heard.push_back("gameStarted"); }
void RecordingListener::goldChanged(BrimMap& /*map*/) { heard.push_back("goldChanged"); }
void RecordingListener::gemsChanged(BrimMap& /*map*/) { heard.push_back("gemsChanged"); }
void RecordingListener::livesChanged(BrimMap& /*map*/) { heard.push_back("livesChanged"); }
void RecordingListener::wavesChanged(BrimMap& /*map*/) { heard.push_back("wavesChanged"); }
void RecordingListener::speedChanged(BrimMap& /*map*/) { heard.push_back("speedChanged"); }
void RecordingListener::spellsReady(BrimMap& /*map*/) { heard.push_back("spellsReady"); }
void RecordingListener::spellsLoaded(BrimMap& /*map*/) { heard.push_back("spellsLoaded"); }
void RecordingListener::gamePaused(BrimMap& /*map*/) { heard.push_back("gamePaused"); }
void RecordingListener::messageBoxConfirmed(BrimMap& /*map*/, const std::u16string& /*action*/) {
  heard.push_back("messageBoxConfirmed");
}
// The state is read from the map during the call, so the entry holds the state at that moment; a
// code of 3 gives "levelStateChanged 3".
void RecordingListener::levelStateChanged(BrimMap& map) {
  heard.push_back("levelStateChanged " + std::to_string(stateCode(levelScreen(map.flow().levelState()))));
}
void RecordingListener::levelStarting(BrimMap& /*map*/) { heard.push_back("levelStarting"); }
void RecordingListener::levelLoadFailed(BrimMap& /*map*/) { heard.push_back("levelLoadFailed"); }
void RecordingListener::towersUnlocked(BrimMap& /*map*/, const std::vector<int32_t>& /*ids*/) {
  heard.push_back("towersUnlocked");
}
void RecordingListener::levelShown(BrimMap& /*map*/) { heard.push_back("levelShown"); }
void RecordingListener::levelEnded(BrimMap& /*map*/, bool victory) {
  heard.push_back(victory ? "levelEnded victory" : "levelEnded defeat");
}
// Kept apart from heard, so the order between a tutorial event and a map event is not recorded.
void RecordingListener::tutorialEvent(const std::u16string& name) { events.push_back(name); }
void RecordingListener::hideTutorial() { heard.push_back("hideTutorial"); }
void RecordingListener::rewindTutorial() { ++rewinds; }
void RecordingListener::reloadTutorial() { heard.push_back("reloadTutorial"); }

UiState RecordingListener::uiState(const BrimMap& map) { return shown ? *shown : WorldListener::uiState(map); }

// For play the override goes first, since a screen left in shown would go on hiding the level's
// own state. Any other state leaves the level itself untouched.
void ShowState(BrimMap& map, UiState state) {
  RecordingListener& listener = RecordingListener::Installed();
  if (state == UiState::kPlaying) {
    listener.shown.reset();
    map.enterLevel();
  } else {
    listener.shown = state;
  }
}

void ForgetHeard() { RecordingListener::Installed().clear(); }

WorldListener& Listener() { return RecordingListener::Installed(); }

BoardInput& Input() {
  static BoardInput fieldOnly;
  return fieldOnly;
}

// This game gets a fresh listener, not Installed(): what it raises is missing from Listener()'s
// records, and ShowState's override does not reach it.
Game* NewGame() { return new Game(std::make_unique<RecordingListener>(), std::make_unique<BoardInput>()); }

}  // namespace worldtest
