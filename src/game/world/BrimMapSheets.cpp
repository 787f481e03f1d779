// The level map's setup sheet: parsing and the episode queries.
#include <algorithm>
#include <climits>

#include "files/ReadTextFile.h"
#include "foundation/Tokenizer.h"
#include "game/world/BrimMap.h"
#include "game/world/TextUtils.h"

void parseSetupSheet(const std::string& text, std::map<int32_t, SetupRow>& rows) {
  base::Tokenizer lines(text, '\n', false);
  std::string line;
  while (lines.Next(line)) {
    line = stripChar(sheetLine(line), ' ');
    base::Tokenizer fields(line, ';', false);
    // Headers, comments and blank lines are anything but five fields.
    if (line.empty() || fields.Count() != 5) continue;
    int32_t values[5] = {};
    std::string field;
    for (int32_t& v : values) {
      fields.Next(field);
      v = base::ParseInt(field);
    }
    if (values[0] == -1) continue;
    rows[values[0]] = SetupRow{values[1], values[2], values[3], values[4] != 0};
  }
}

void BrimMap::loadSheets() {
  loadRecordSheets();
  parseSetupSheet(base::ReadTextFile(u"brim/setup_sheet.csv"), setupSheet);
  economy_.setSellFactor(0.5f);
}

int32_t BrimMap::getEpisodeCount() const { return static_cast<int32_t>(setupSheet.size()); }

int32_t BrimMap::getEpisodeLevelCount(int32_t episodeId) const {
  auto it = setupSheet.find(episodeId);
  return it != setupSheet.end() ? it->second.levelCount : -1;
}

int32_t BrimMap::getEpisodeHardcoreLevelCount(int32_t episodeId) const {
  auto it = setupSheet.find(episodeId);
  return it != setupSheet.end() ? it->second.hardcoreLevelCount : -1;
}

int32_t BrimMap::getEpisodeStarsRequired(int32_t episodeId) const {
  auto it = setupSheet.find(episodeId);
  return it != setupSheet.end() ? it->second.starsRequired : -1;
}

bool BrimMap::getEpisodeFlag(int32_t episodeId) const {
  auto it = setupSheet.find(episodeId);
  return it != setupSheet.end() && it->second.flag;
}

int32_t BrimMap::getLevelTotals() const {
  // Summed wide: a damaged sheet's counts must not overflow.
  int64_t total = 0;
  for (int32_t id = 0;; ++id) {
    auto it = setupSheet.find(id);
    if (it == setupSheet.end()) break;
    if (it->second.levelCount > 0) total += static_cast<int64_t>(it->second.levelCount) + it->second.hardcoreLevelCount;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}
