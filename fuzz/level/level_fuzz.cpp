// A level file through the level start: parse, the failure rules and the route build, on the
// sample data's record sheets. A level that starts must have what its waves name, a spawn of
// its waves with a way to the goal, and routes that can be walked; one that fails must leave
// nothing of itself behind, and be said to have failed.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "../LaneWalk.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/WorldScreens.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SpriteSet.h"
#include "game/world/WorldListener.h"

namespace {

constexpr size_t kMaxInput = 16 * 1024;
constexpr const char* kLevelPath = "brim/levels_normal/level_01_01.xml";

// A private data root holding the sample sheets; the level file is rewritten for each input,
// in memory where the system has a memory file system: on a disk, truncating the file and
// closing it again writes it out every time.
const std::filesystem::path& DataRoot() {
  static const std::filesystem::path root = [] {
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";
    const std::filesystem::path under =
        std::filesystem::is_directory(memory, error) && ::access(memory.c_str(), W_OK) == 0
            ? memory
            : std::filesystem::temp_directory_path();
    std::string folder = (under / "cxfuzz-level-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    std::filesystem::create_directories(std::filesystem::path(folder) / "brim/levels_normal");
    for (const char* sheet : {"towers_sheet.csv", "units_sheet.csv", "ammo_sheet.csv", "setup_sheet.csv"})
      std::filesystem::copy_file(std::filesystem::path(SAMPLE_SHEETS) / sheet,
                                 std::filesystem::path(folder) / "brim" / sheet);
    return std::filesystem::path(folder);
  }();
  static const int removed = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  });
  (void)removed;
  return root;
}

// The data root is the current folder only while an input runs: the fuzzer's own paths
// (corpus, artifacts) stay relative to where it was started.
struct InDataRoot {
  InDataRoot() : previous(std::filesystem::current_path()) { std::filesystem::current_path(DataRoot()); }
  ~InDataRoot() { std::filesystem::current_path(previous); }
  std::filesystem::path previous;
};

// The sample sheets' records and episodes, read once for the whole run: every input meets
// the same ones, and reading them anew (with the sprite sets they name) costs many times
// what a level does. Each input's fresh map takes them for its level start and gives them
// back after.
struct Sheets {
  std::unique_ptr<ProtoDatabase> records;
  std::map<int32_t, SetupRow> setup;
};

Sheets& SampleSheets() {
  static Sheets sheets = [] {
    InDataRoot inRoot;
    WorldListener nobody;  // only the sheets are read
    BrimMap map{nobody};
    map.loadSheets();
    return Sheets{map.services().takeProtoDatabase(), map.services().setupSheet()};
  }();
  return sheets;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// The program's screens, but a level that fails is only counted: the level select the
// program shows next is the same for every input, and building it costs a good part of a
// level start.
struct Screens : WorldScreens {
  void levelLoadFailed(BrimMap& /*map*/) override { ++failures; }
  int failures = 0;
};

Screens& TheScreens() {
  static Screens screens;
  return screens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  TheScreens().failures = 0;
  Sheets& sheets = SampleSheets();
  InDataRoot inRoot;
  std::ofstream(kLevelPath, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  {
    BrimMap map{TheScreens()};  // the map's HUD hears the level start, as in the program
    Game::setMap(&map);
    map.services().setScreenData(std::make_unique<HUD>());
    map.content().setWaves(std::make_unique<BrimWaveManager>());
    map.content().setRoutes(std::make_unique<BrimRoutes>());
    map.economy().createScore();
    map.selection().setLevelPath(u"brim/levels_normal/level_01_01.xml");
    map.services().setProtoDatabase(std::move(sheets.records));
    map.services().setSetupSheet(sheets.setup);
    // The level start of the game (startLevel) but for reading the sheets again.
    map.beginLevelStart();
    const bool started = map.finishLevelStart();
    // The player hears of a level that fails, once, and of no other.
    Check(TheScreens().failures == (started ? 0 : 1));
    if (started) {
      Check(map.uiState() == UiState::kPlaying && map.content().mapLayer() != nullptr);
      Check(map.content().waves()->waves.empty() || map.findGoal() != nullptr);
      bool reachable = map.content().waves()->waves.empty();
      for (const BrimWaveProto* wave : map.content().waves()->waves) {
        const BrimPoint* spawn = map.waveSpawn(wave->spawn);
        Check(spawn != nullptr);
        reachable = reachable || !map.findPath(spawn, map.findGoal()).empty();
        for (const BrimWaveUnitEntry* entry : wave->entries)
          Check(map.services().protoDatabase()->findProto(entry->id) != nullptr);
      }
      Check(reachable);
      for (const BrimLinkTrajectories* record : map.content().routes()->records()) WalkLanes(map, *record);
      (void)map.pathDotPositions();
    } else {
      Check(map.uiState() != UiState::kPlaying && map.content().mapLayer() == nullptr);
      Check(map.content().points().empty() && map.content().links().empty() && map.content().spots().empty() &&
            map.content().waves()->waves.empty());
      Check(map.content().routes()->records().empty());
    }
    // What the level made of the records goes before they go back.
    map.beginLevelStart();
    sheets.records = map.services().takeProtoDatabase();
    Game::setMap(nullptr);
  }
  BrimTutorial::Destroy();
  return 0;
}
