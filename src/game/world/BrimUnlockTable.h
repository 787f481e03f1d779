#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Which records (towers and spells) are available at which level of which episode, from
// "brim/unlocks.csv". The id -1 stands for every record.
class BrimUnlockTable {
 public:
  using Table = std::map<int32_t, std::map<int32_t, std::vector<int32_t>>>;

  // Reads "brim/unlocks.csv".
  BrimUnlockTable();
  // An empty table; parse fills it.
  explicit BrimUnlockTable(const std::string& text);

  void parse(const std::string& text);

  // In hardcore every record; otherwise the records opened up to the map's current level.
  bool isTowerAllowed(int32_t id);
  // The records opened up to the furthest level the player reached (no hardcore rule).
  bool isTowerUnlockedForProgress(int32_t id);
  // The records to announce at the map's current level.
  std::vector<int32_t> towersNewAt();

  // Lookups create the missing entries empty.
  std::vector<int32_t>& cumulativeAt(int32_t episode, int32_t level) { return cumulative[episode][level]; }
  std::vector<int32_t>& newAtLevel(int32_t episode, int32_t level) { return newAt[episode][level]; }

  // Every id read up to and including a row, in file order.
  Table cumulative;
  // The ids of that row only.
  Table newAt;

 private:
  bool holds(int32_t episode, int32_t level, int32_t id);
};
