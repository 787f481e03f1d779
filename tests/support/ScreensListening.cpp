// Linked into each test program of the game: the screens hear the world in every test, as
// they do in the program (main.cpp installs them there), and a move the screen flow refuses
// fails the test that made it (the program logs it as an error).
#include <gtest/gtest.h>

#include "game/screens/BrimTutorial.h"
#include "game/screens/ScreenFlow.h"
#include "game/screens/WorldScreens.h"

namespace worldtest {

void ForgetHeard() { BrimTutorial::Destroy(); }

}  // namespace worldtest

namespace {

class ScreensListening : public ::testing::Environment {
 public:
  void SetUp() override {
    WorldScreens::Install();
    ScreenFlow::setRefusalHandler([](ScreenMove move, UiState from) {
      ADD_FAILURE() << "the screen flow refused \"" << ScreenFlow::row(move).name << "\" from UI state " << from;
    });
  }
};

const ::testing::Environment* const kScreensListening = ::testing::AddGlobalTestEnvironment(new ScreensListening);

}  // namespace
