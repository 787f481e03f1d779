// Arbitrary bytes as brim/upgrades.xml: the catalogue's queries, every upgrade bought up
// to its last step, the map-wide bonuses and the tower bonuses of every target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "corvex/files/Profiles.h"
#include "corvex/files/UserDataFileContainer.h"
#include "game/model/BrimProgress.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/Game.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapModelHost.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/WorldListener.h"

namespace {

// A level map with a progress store over an empty profile in a folder of its own.
struct World {
  // Sets up the services once, so an input only has to replace the catalogue. The unlock table
  // gets a single row: episode 0, level 0, ids 1, 2 and 3.
  World() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "upgrades-fuzz-XXXXXX").string();
    // mkdtemp fills in the X characters inside tmpl, hence the writable buffer.
    folderPath = ::mkdtemp(tmpl.data());
    std::u16string root;
    for (char c : folderPath) root += static_cast<char16_t>(static_cast<unsigned char>(c));
    folder.SetRootPath(root);
    store.Select(u"fuzz");
    map.services().setProgress(std::make_unique<BrimProgress>(&store));
    map.services().setUnlockTable(std::make_unique<BrimUnlockTable>("0;0;1,2,3\n"));
    map.services().setUpgradeCatalogue(std::make_unique<UpgradeCatalogue>());
  }
  // The directory goes first, while the members are still alive; they are destroyed after this
  // body.
  ~World() {
    std::error_code error;
    std::filesystem::remove_all(folderPath, error);
  }
  std::string folderPath;
  file::UserDataFileContainerWin32 folder;
  file::ProfileStore store{&folder};
  WorldListener nobody;  // the world alone: nothing hears it
  // Declared last so that it is destroyed first: it owns the progress object, which points at
  // store, and store in turn points at folder.
  BrimMap map{nobody};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Shared by all inputs, so leftovers must be cleared by hand: the level cache, the bonuses and
  // the catalogue.
  static World world;
  BrimMap& map = world.map;
  Game::setMap(&map);
  UpgradeCatalogue& catalogue = *map.services().upgradeCatalogue();
  catalogue.loadFromText(std::string(reinterpret_cast<const char*>(data), size));
  // Bought through the cache only: no save per input.
  map.services().progress()->upgradeLevelCache.clear();
  std::vector<int32_t> targets;
  for (const UpgradeDef* def : catalogue.upgrades) {
    // Levels are step indexes, so three steps give 2 and an upgrade without steps gives -1. If an
    // id repeats, the later definition sets the level.
    map.services().progress()->upgradeLevelCache[def->id] = static_cast<int32_t>(def->steps.size()) - 1;
    // Checks only that something is found, since with repeated ids it may be another definition.
    if (catalogue.findById(def->id) == nullptr) std::abort();
    std::vector<UpgradeDef*> section;
    catalogue.findBySection(def->section, section);
    if (section.empty()) std::abort();
    def->isAvailable(false);
    targets.insert(targets.end(), def->targets.begin(), def->targets.end());
  }
  for (int32_t mode : {1, 3}) {
    map.selection().setMode(mode);
    // Without this the bonuses of mode 1 would still be there when mode 3 is applied.
    map.economy().clearBonuses();
    applyUpgradesToMap(catalogue, map.economy());
    for (int32_t id : targets) {
      // Made anew for each target, so bonuses added for one id do not carry over to the next.
      UnitProto record;
      record.id = id;
      record.r = 100.0f;
      record.strength = 10.0f;
      record.cost = 80.0f;
      record.cooldown = 2.0f;
      record.goldIncome = 7;
      record.speed = 300.0f;
      applyUpgradesToRecord(catalogue, record);
      // Same figures as the record except the fifth, which is the int32_t maximum instead of 7, to
      // try the bonus arithmetic at its limit.
      const UpgradeTowerValues tier{100.0f, 10.0f, 80.0f, 2.0f, 2147483647, 300.0f};
      UpgradeTowerValues boost;
      for (const UpgradeStep* step : catalogue.stepsForRecord(id)) addStepToBoost(*step, tier, boost);
    }
  }
  catalogue.clear();
  Game::setMap(nullptr);
  return 0;
}
