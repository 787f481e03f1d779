#pragma once
// A level map installed as the game's map over a temporary data root (the current
// directory) and a temporary per-user folder with its own profiles store.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <tinyxml2.h>

#include "corvex/files/Profiles.h"
#include "corvex/files/UserDataFileContainer.h"
#include "game/model/BrimProgress.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "support/TempDir.h"
#include "support/Wiring.h"
#include "support/XmlPrint.h"

namespace worldtest {

// What the installed listener kept of the last test goes: the screens' tutorial, made on first
// use with the test's map and profile (ScreensListening.cpp), or what the world's recording
// listener heard (RecordingListener.cpp).
void ForgetHeard();

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.Enter();
    folder.SetRootPath(testutil::U16(user.path()));
    ForgetHeard();
    Game::setMap(&map);
  }
  void TearDown() override {
    ForgetHeard();
    Game::setMap(nullptr);
  }

  // The profiles file's text before the store reads it.
  void WriteProfiles(const std::string& xml) { user.Write("profiles.xml", xml); }
  std::string ProfilesFile() const { return user.Read("profiles.xml"); }

  // Loads the store and gives the map its progress store and score.
  BrimProgress* StartProgress() {
    store.Load();
    map.services().setProgress(std::make_unique<BrimProgress>(&store));
    map.economy().createScore();
    return map.services().progress();
  }

  // A level in mode 1 for the store's one profile "Ann": its progress and score, a wave
  // manager and an empty upgrade catalogue for the test to fill.
  void StartUpgradedLevel() {
    WriteProfiles("<Profiles currentProfile=\"Ann\"><Profile name=\"Ann\"/></Profiles>");
    StartProgress();
    map.selection().setMode(1);
    map.content().setWaves(std::make_unique<BrimWaveManager>());
    map.services().setUpgradeCatalogue(std::make_unique<UpgradeCatalogue>());
  }

  static std::string Print(const tinyxml2::XMLElement* e) { return testutil::PrintCompact(e); }

  testutil::TempDir data;
  testutil::TempDir user;
  file::UserDataFileContainerWin32 folder;
  file::ProfileStore store{&folder};
  BrimMap map{worldtest::Listener()};  // owns what the tests give it
};

}  // namespace worldtest
