// Arbitrary bytes as brim/setup_sheet.csv, and every episode query over the rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/world/BrimMap.h"
#include "game/world/MapServices.h"
#include "game/world/WorldListener.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static BrimMap* map = new BrimMap(*new WorldListener());  // kept: only its sheet is used
  map->services().setSetupSheet({});
  map->services().readSetupSheet(std::string(reinterpret_cast<const char*>(data), size));
  for (const auto& [id, row] : map->services().setupSheet()) {
    // The bounds the screens and the progress store rely on.
    if (id < 0 || id >= kMaxEpisodes || row.levelCount > kMaxEpisodeLevels ||
        row.hardcoreLevelCount > kMaxEpisodeLevels)
      std::abort();
    if (map->getEpisodeLevelCount(id) != row.levelCount) std::abort();
    map->getEpisodeHardcoreLevelCount(id);
    map->getEpisodeStarsRequired(id);
    map->getEpisodeFlag(id);
  }
  map->getEpisodeCount();
  map->getLevelTotals();
  return 0;
}
