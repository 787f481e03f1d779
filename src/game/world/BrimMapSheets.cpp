// The level map's sheets: the record sheets, the setup sheet and the episode queries.
#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

#include "corvex/files/ReadTextFile.h"
#include "game/model/GameMode.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapServices.h"

// Loads the sheets the map runs on and answers questions about episodes from them. The record
// sheets are gathered as sections of one in-memory XML tree, from which the record database is
// filled; the setup sheet goes to the services, keyed by episode id. The episode queries look that
// sheet up on each call, so they need loadSheets to have run first.
void BrimMap::loadRecordSheets() {
  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* data = document.NewElement("data");
  document.InsertEndChild(data);
  const std::pair<const char*, const char16_t*> sheets[] = {
      {"towers", u"brim/towers_sheet.csv"},
      {"units", u"brim/units_sheet.csv"},
      {"ammo", u"brim/ammo_sheet.csv"},
  };
  for (const auto& [name, path] : sheets) {
    tinyxml2::XMLElement* section = document.NewElement(name);
    data->InsertEndChild(section);
    loadSheetAsXml(path, section, document);
  }
  if (services_.protoDatabase() == nullptr) {
    services_.setProtoDatabase(std::make_unique<ProtoDatabase>(data));
  } else {
    // Emptied and refilled in place, so the database object itself survives a reload, though its
    // former records do not.
    services_.protoDatabase()->clear();
    services_.protoDatabase()->load(data);
  }
}

void BrimMap::loadSheets() {
  loadRecordSheets();
  services_.readSetupSheet(base::ReadTextFile(u"brim/setup_sheet.csv"));
  // sellTower multiplies a tower's value by this and rounds down: 75 gives back 37.
  economy_.setSellFactor(0.5f);
}

int32_t BrimMap::getEpisodeCount() const { return static_cast<int32_t>(services_.setupSheet().size()); }

// An unknown episode gives -1, which isEpisodeUnlocked treats as locked, like 0 levels.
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

// The -1 for an unknown episode would pass any star check, so isEpisodeUnlocked asks for the level
// count first.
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
  // Ids are counted up from 0 to the first gap: with episodes 0, 1 and 3, the last is not summed.
  for (int32_t id = 0;; ++id) {
    auto it = services_.setupSheet().find(id);
    if (it == services_.setupSheet().end()) break;
    // Hardcore levels count only where there are normal ones: 20 + 5 and 0 + 7 total 25.
    if (it->second.levelCount > 0) total += static_cast<int64_t>(it->second.levelCount) + it->second.hardcoreLevelCount;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}
