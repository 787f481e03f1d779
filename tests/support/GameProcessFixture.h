#pragma once
// Tests that start a whole game. The games stay until exit (they are singletons), so what a
// game leaves in the process is put back after each test: the current directory (its data
// root is removed), the per-user folder variable, the root board with its map, the game
// pointer and the sound tags' listener (the screens' tests drop their tutorial too).

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "corvex/scene/FrameManager.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/SoundTags.h"
#include "platform/headless/RecordingDevice.h"
#include "platform/headless/WindowTestDouble.h"
#include "support/DropBoard.h"
#include "support/TempDir.h"

namespace worldtest {

// A display of that size and an installed device double for the next game. They stay until
// exit, as the games do, kept where the leak check finds them.
inline std::pair<win32::WindowTestDouble*, d3d9::RecordingDirect3D*> InstallDoubles(int width, int height) {
  static auto* kept = new std::vector<std::pair<win32::WindowTestDouble*, d3d9::RecordingDirect3D*>>();
  kept->emplace_back(new win32::WindowTestDouble(width, height), new d3d9::RecordingDirect3D());
  kept->back().second->Install();
  return kept->back();
}

// The strings are read once per process: the next game reads those of its data root.
inline void ReadStringsOf(const std::filesystem::path& data) {
  std::filesystem::current_path(data);
  LocalStrings::Instance()->load();
}

class GameProcessTest : public ::testing::Test {
 protected:
  void TearDown() override {
    w9::SoundTags::Instance()->requested = nullptr;
    DropBoard(gGame);
    ::Game::setMap(nullptr);
    gGame = nullptr;
  }

  testutil::KeepCurrentDirectory directory;
  testutil::KeepEnvironment userData{"XDG_DATA_HOME"};
};

}  // namespace worldtest
