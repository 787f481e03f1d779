// Linked into each test program of the game: the screens hear the world in every test, as
// they do in the program (main.cpp hands them to the game), and a move the screen flow refuses
// fails the test that made it (the program logs it as an error).
#include <gtest/gtest.h>

#include <memory>

#include "game/screens/BrimTutorial.h"
#include "game/screens/ScreenFlow.h"
#include "game/screens/ScreenTouch.h"
#include "game/screens/WorldScreens.h"
#include "game/world/Game.h"
#include "support/Wiring.h"

namespace worldtest {

void ForgetHeard() { BrimTutorial::Destroy(); }

WorldListener& Listener() {
  static WorldScreens screens;
  return screens;
}

BoardInput& Input() {
  static ScreenInput input;
  return input;
}

Game* NewGame() { return new Game(std::make_unique<WorldScreens>(), std::make_unique<ScreenInput>()); }

}  // namespace worldtest

namespace {

class ScreensListening : public ::testing::Environment {
 public:
  void SetUp() override {
    ScreenFlow::setRefusalHandler([](ScreenMove move, UiState from) {
      ADD_FAILURE() << "the screen flow refused \"" << ScreenFlow::row(move).name << "\" from UI state " << from;
    });
  }
};

const ::testing::Environment* const kScreensListening = ::testing::AddGlobalTestEnvironment(new ScreensListening);

}  // namespace
