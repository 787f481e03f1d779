// The level map's setup sheet: loading it and the episode queries.
#include <algorithm>
#include <climits>

#include "corvex/files/ReadTextFile.h"
#include "game/model/GameMode.h"
#include "game/world/BrimMap.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapServices.h"

void BrimMap::loadSheets() {
  loadRecordSheets();
  services_.readSetupSheet(base::ReadTextFile(u"brim/setup_sheet.csv"));
  economy_.setSellFactor(0.5f);
}

int32_t BrimMap::getEpisodeCount() const { return static_cast<int32_t>(services_.setupSheet().size()); }

int32_t BrimMap::getEpisodeLevelCount(int32_t episodeId) const {
  auto it = services_.setupSheet().find(episodeId);
  return it != services_.setupSheet().end() ? it->second.levelCount : -1;
}

int32_t BrimMap::getEpisodeHardcoreLevelCount(int32_t episodeId) const {
  auto it = services_.setupSheet().find(episodeId);
  return it != services_.setupSheet().end() ? it->second.hardcoreLevelCount : -1;
}

int32_t BrimMap::getEpisodeLevelCount(int32_t episode, int32_t mode) const {
  return mode == kModeHardcore ? getEpisodeHardcoreLevelCount(episode) : getEpisodeLevelCount(episode);
}

int32_t BrimMap::getEpisodeStarsRequired(int32_t episodeId) const {
  auto it = services_.setupSheet().find(episodeId);
  return it != services_.setupSheet().end() ? it->second.starsRequired : -1;
}

bool BrimMap::getEpisodeFlag(int32_t episodeId) const {
  auto it = services_.setupSheet().find(episodeId);
  return it != services_.setupSheet().end() && it->second.flag;
}

int32_t BrimMap::getLevelTotals() const {
  // Summed wide: a damaged sheet's counts must not overflow.
  int64_t total = 0;
  for (int32_t id = 0;; ++id) {
    auto it = services_.setupSheet().find(id);
    if (it == services_.setupSheet().end()) break;
    if (it->second.levelCount > 0) total += static_cast<int64_t>(it->second.levelCount) + it->second.hardcoreLevelCount;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}
