#include "support/RecordingListener.h"

#include <gtest/gtest.h>

#include "game/world/BrimMap.h"
#include "game/world/MapFlow.h"

namespace worldtest {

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
void RecordingListener::levelStateChanged(BrimMap& map) {
  heard.push_back("levelStateChanged " + std::to_string(stateCode(levelScreen(map.flow().levelState()))));
}
void RecordingListener::levelStarting(BrimMap& /*map*/) { heard.push_back("levelStarting"); }
void RecordingListener::levelLoadFailed(BrimMap& /*map*/) { heard.push_back("levelLoadFailed"); }
void RecordingListener::towersUnlocked(BrimMap& /*map*/, const std::vector<int32_t>& /*ids*/) {
  heard.push_back("towersUnlocked");
}
void RecordingListener::levelShown() { heard.push_back("levelShown"); }
void RecordingListener::levelEnded(BrimMap& /*map*/, bool victory) {
  heard.push_back(victory ? "levelEnded victory" : "levelEnded defeat");
}
void RecordingListener::tutorialEvent(const std::u16string& name) { events.push_back(name); }
void RecordingListener::hideTutorial() { heard.push_back("hideTutorial"); }
void RecordingListener::rewindTutorial() { ++rewinds; }
void RecordingListener::reloadTutorial() { heard.push_back("reloadTutorial"); }

UiState RecordingListener::uiState(const BrimMap& map) { return shown ? *shown : WorldListener::uiState(map); }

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

namespace {

// Installed before the world's tests run, as the program installs the screens.
class WorldListening : public ::testing::Environment {
 public:
  void SetUp() override { WorldListener::Install(&RecordingListener::Installed()); }
};

const ::testing::Environment* const kWorldListening = ::testing::AddGlobalTestEnvironment(new WorldListening);

}  // namespace

}  // namespace worldtest
