#pragma once
// The model alone: a progress store over a temporary profiles file, an upgrade catalogue, and
// a level map as the model sees it, every answer set by the test and every word kept.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <tinyxml2.h>

#include "corvex/files/Profiles.h"
#include "corvex/files/UserDataFileContainer.h"
#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/model/ModelHost.h"
#include "game/model/UpgradeCatalogue.h"
#include "support/TempDir.h"
#include "support/XmlPrint.h"

namespace modeltest {

class FakeModelHost final : public ModelHost {
 public:
  int32_t mode() const override { return mode_; }
  int32_t episodeCount() const override { return static_cast<int32_t>(levels.size()); }
  int32_t episodeLevelCount(int32_t episode, int32_t m) const override {
    const auto it = levels.find(episode);
    if (it == levels.end()) return -1;
    return m == kModeHardcore ? it->second.second : it->second.first;
  }
  bool isEpisodeUnlocked(int32_t episode) const override { return unlocked.count(episode) != 0; }
  bool isTowerAllowed(int32_t record) const override { return allowedHere.count(record) != 0; }
  bool isTowerUnlockedForProgress(int32_t record) const override { return unlockedByProgress.count(record) != 0; }
  BrimProgress* progress() const override { return progress_; }
  const UpgradeCatalogue* upgradeCatalogue() const override { return catalogue_; }
  void profileSelected(BrimProgress& p) override {
    selectedGems = p.getGems();
    mode_ = p.getMode();
    ++selections;
  }
  void reloadTutorial() override { ++tutorialReloads; }
  bool runsFullscreen() const override { return fullscreen; }

  int32_t mode_ = kModeNormal;
  std::map<int32_t, std::pair<int32_t, int32_t>> levels;  // episode -> normal, hardcore levels
  std::set<int32_t> unlocked;
  std::set<int32_t> allowedHere;
  std::set<int32_t> unlockedByProgress;
  BrimProgress* progress_ = nullptr;
  const UpgradeCatalogue* catalogue_ = nullptr;
  bool fullscreen = false;
  int32_t selectedGems = -1;
  int selections = 0;
  int tutorialReloads = 0;
};

// The data root (the current directory) and the per-user folder are temporary; the store
// reads the profiles file the test writes, and the host is the fake one.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.Enter();
    folder.SetRootPath(testutil::U16(user.path()));
  }

  // The profiles file's text before the store reads it.
  void WriteProfiles(const std::string& xml) { user.Write("profiles.xml", xml); }
  std::string ProfilesFile() const { return user.Read("profiles.xml"); }

  // A store over the given profiles, not yet told of a host.
  BrimProgress& Start(const std::string& profiles) {
    WriteProfiles(profiles);
    store.Load();
    progress = std::make_unique<BrimProgress>(&store);
    return *progress;
  }
  // The store and the catalogue hosted by the fake map, which holds both.
  void Host() {
    progress->setHost(&host);
    catalogue.setHost(&host);
    host.progress_ = progress.get();
    host.catalogue_ = &catalogue;
  }
  // A hosted store over the profiles file written last.
  BrimProgress* StartProgress() {
    store.Load();
    progress = std::make_unique<BrimProgress>(&store);
    Host();
    return progress.get();
  }

  static std::string Print(const tinyxml2::XMLElement* e) { return testutil::PrintCompact(e); }

  testutil::TempDir data;
  testutil::TempDir user;
  file::UserDataFileContainerWin32 folder;
  file::ProfileStore store{&folder};
  std::unique_ptr<BrimProgress> progress;
  UpgradeCatalogue catalogue;
  FakeModelHost host;
};

}  // namespace modeltest
