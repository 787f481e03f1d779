// Arbitrary bytes as brim/unlocks.csv, and the unlock queries at every row it defines, in
// every mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "game/world/BrimMap.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/Game.h"
#include "game/world/MapSelection.h"
#include "game/world/WorldListener.h"

// Parses the input into an unlock table, then checks at its rows, in modes 1 and 3, that ids
// reported as new are also allowed. The queries take no episode, level or mode, so the map's
// selection is set first and Game points at that map.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static BrimMap* map = new BrimMap(*new WorldListener());
  Game::setMap(map);
  BrimUnlockTable table(std::string(reinterpret_cast<const char*>(data), size));
  // Keys are copied out so that no query runs while the table is being iterated.
  std::vector<std::pair<int32_t, int32_t>> rows;
  for (const auto& [episode, levels] : table.cumulative)
    for (const auto& [level, ids] : levels) rows.emplace_back(episode, level);
  for (const auto& [episode, level] : rows) {
    map->selection().setEpisode(episode);
    map->selection().setLevel(level);
    for (int32_t mode : {1, 3}) {
      map->selection().setMode(mode);
      const std::vector<int32_t> fresh = table.towersNewAt();
      for (int32_t id : fresh) {
        if (!table.isTowerAllowed(id)) std::abort();  // announced records are allowed
      }
    }
  }
  Game::setMap(nullptr);
  return 0;
}
