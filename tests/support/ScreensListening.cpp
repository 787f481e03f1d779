// Linked into each test program of the game: the screens hear the world in every test, as
// they do in the program (main.cpp installs them there).
#include <gtest/gtest.h>

#include "game/screens/BrimTutorial.h"
#include "game/screens/WorldScreens.h"

namespace worldtest {

void ForgetHeard() { BrimTutorial::Destroy(); }

}  // namespace worldtest

namespace {

class ScreensListening : public ::testing::Environment {
 public:
  void SetUp() override { WorldScreens::Install(); }
};

const ::testing::Environment* const kScreensListening = ::testing::AddGlobalTestEnvironment(new ScreensListening);

}  // namespace
