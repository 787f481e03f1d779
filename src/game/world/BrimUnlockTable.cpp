/*
 * Parses the unlock sheet once, at construction, into two tables keyed by episode and level: the
 * ids a row adds, and the ids gathered up to and including that row. The queries then look up
 * either the current map's selection or the player's last played level. Hardcore mode bypasses the
 * sheet for the map's own queries, and without a map nothing counts as unlocked.
 */
#include "game/world/BrimUnlockTable.h"

#include "corvex/files/ReadTextFile.h"
#include "corvex/foundation/Tokenizer.h"
#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/model/RecordIds.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/TextUtils.h"

namespace {}

BrimUnlockTable::BrimUnlockTable() { parse(base::ReadTextFile(u"brim/unlocks.csv")); }

BrimUnlockTable::BrimUnlockTable(const std::string& text) { parse(text); }

// A row reads episode;level;id,id. After "1;0;3,4" and "1;1;5", level 1 adds only 5 but holds 3, 4
// and 5, so the order of rows matters.
void BrimUnlockTable::parse(const std::string& text) {
  std::vector<int32_t> running;  // never resets: later rows inherit every earlier id
  base::Tokenizer lines(text, '\n', true);
  std::string line;
  while (lines.Next(line)) {
    line = stripChar(sheetLine(line), ' ');
    if (line.empty()) continue;
    base::Tokenizer fields(line, ';', false);
    std::string field;
    fields.Next(field);
    const int32_t episode = base::ParseInt(field);
    // Cleared so that a row without a second field cannot have its episode read again as the
    // level.
    field.clear();
    fields.Next(field);
    const int32_t level = base::ParseInt(field);
    std::vector<int32_t> ids;
    std::string list;
    if (fields.Next(list)) {
      base::Tokenizer pieces(list, ',', true);
      std::string piece;
      while (pieces.Next(piece)) ids.push_back(base::ParseInt(piece));
    }
    running.insert(running.end(), ids.begin(), ids.end());
    // A row without ids is still stored, with nothing new and everything inherited.
    newAt[episode][level] = ids;
    cumulative[episode][level] = running;
  }
}

// An id of -1 stands for every tower, and since lists are inherited it also opens all later rows.
bool BrimUnlockTable::holds(int32_t episode, int32_t level, int32_t id) {
  for (int32_t v : cumulativeAt(episode, level))
    if (v == id || v == -1) return true;
  return false;
}

bool BrimUnlockTable::isTowerAllowed(int32_t id) {
  BrimMap* map = Game::getMap();
  if (map == nullptr) return false;
  if (map->selection().mode() == kModeHardcore) return true;
  return holds(map->selection().episode(), map->selection().level(), id);
}

// Goes by the progress record instead of the map's selection, and makes no exception for hardcore
// mode.
bool BrimUnlockTable::isTowerUnlockedForProgress(int32_t id) {
  BrimMap* map = Game::getMap();
  if (map == nullptr || map->services().progress() == nullptr) return false;
  int32_t episode = 0;
  int32_t level = 0;
  map->services().progress()->findLastPlayed(episode, level);
  return holds(episode, level, id);
}

std::vector<int32_t> BrimUnlockTable::towersNewAt() {
  BrimMap* map = Game::getMap();
  if (map == nullptr) return {};
  if (map->selection().mode() == kModeHardcore) {
    // Hardcore presents its fixed set of towers once, at the very first level.
    if (map->selection().episode() == 0 && map->selection().level() == 0)
      return {ids::kHardcoreFirstTowers.begin(), ids::kHardcoreFirstTowers.end()};
    return {};
  }
  return newAtLevel(map->selection().episode(), map->selection().level());
}
