#pragma once

#include <cstdint>
#include <vector>

#include "corvex/foundation/OwnedList.h"
#include "game/world/UnitGrid.h"

namespace tinyxml2 {
class XMLElement;
}

class BrimMap;
class BrimPoint;
class BrimUnit;
class BrimWaveProto;

// A wave's entries come in at this pace: an entry x px behind the wave's start is due x / 45 s
// after it (times the wave's scale).
constexpr float kEntryPixelsPerSecond = 45.0f;

// One unit of a wave, placed on the wave's timeline. Its state moves only by its own
// operations: released (by the timeline, made or summoned in play), gone, and back to not
// released for a new attempt.
class BrimWaveUnitEntry {
 public:
  // The entry's state; the numbers are the game's own (tests and logs print them).
  static constexpr int32_t kNotReleased = -1;
  static constexpr int32_t kSummoned = 1;  // made by a portal in play
  static constexpr int32_t kKilled = 2;
  static constexpr int32_t kReachedGoal = 3;
  static constexpr int32_t kReleased = 7;  // by the timeline
  // Neither killed nor through to the goal: such a unit pays nothing, costs no lives and
  // keeps its wave from being wiped, and its wave still ends.
  static constexpr int32_t kNoRoute = 8;
  static constexpr int32_t kRemoving = 9;  // while its unit is being removed
  // How its unit went.
  enum class Gone { kKilled, kReachedGoal, kNoRoute };

  int32_t state() const { return state_; }
  // Its unit exists or existed.
  bool released() const { return released_; }

  // Its unit is being made: released, the state left to the maker.
  void markReleased() { released_ = true; }
  // Its unit is on the map: released by the timeline, or made in play (a child, a raised unit).
  void markSpawned() {
    released_ = true;
    state_ = kReleased;
  }
  // Made by a summoner's portal in play.
  void markSummoned() {
    released_ = true;
    state_ = kSummoned;
  }
  // Its unit went, or will never be: killed (or counted so), through to the goal, or without
  // a route. One gone without a route stays so: it pays nothing and costs no lives.
  void markGone(Gone reason);
  // Not released, for a new attempt.
  void rewind() {
    released_ = false;
    state_ = kNotReleased;
  }

  int32_t id = 0;
  int32_t upgrade = 0;
  float x = 0.0f;  // 45 per second on the timeline, times the wave's scale; -1 on entries made in play
  float y = 0.0f;  // lane across the path
  BrimWaveProto* wave = nullptr;

 private:
  int32_t state_ = kNotReleased;
  bool released_ = false;
};

// One wave of the level file with its entries.
class BrimWaveProto {
 public:
  BrimWaveProto() = default;
  virtual ~BrimWaveProto();
  BrimWaveProto(const BrimWaveProto&) = delete;
  BrimWaveProto& operator=(const BrimWaveProto&) = delete;

  // Moves the wave's clock; a running wave releases what has come due onto the map.
  virtual void update(BrimMap& map, float dt);
  // Every entry killed, through to the goal or gone without a route (true without entries).
  virtual bool isFinished() const;
  virtual void onUnitGone(int32_t unitId, BrimWaveUnitEntry* entry);

  // Reads the wave's attributes and one entry per child element; logs one line.
  void loadFromXML(const tinyxml2::XMLElement* element);
  // Releases, in list order, every entry whose time on the timeline has come.
  void spawnDue(BrimMap& map);
  // Where the wave's units appear: the first spawn point for -1, else the point of that id.
  BrimPoint* spawnPoint(const BrimMap& map) const;
  // A unit kind that appears during play (a child, a raised unit): a new entry at the end,
  // released. Null when the map has no record of the kind: then no unit is made, and the
  // entry counts as killed so that the wave can still end.
  BrimWaveUnitEntry* addEntryInPlay(const BrimMap& map, int32_t id, int32_t upgrade, float y);

  static constexpr int32_t kWaiting = 0;
  static constexpr int32_t kRunning = 1;
  int32_t state() const { return state_; }
  // Its group starts: it runs until the level restarts.
  void start() { state_ = kRunning; }
  // Waiting again for a new attempt, its clock and count at 0: the entries made in play go,
  // the others are not released.
  void restart();

  float elapsed = 0.0f;
  int32_t spawn = 0;  // point id; -1 the first spawn point
  int32_t timeout = 0;
  int32_t wipeAward = 0;
  int32_t linked = -1;  // -1 alone, else the index of the wave it starts with
  float scale = 1.0f;
  int32_t spawned = 0;
  base::OwnedList<BrimWaveUnitEntry> entries;

 private:
  int32_t state_ = kWaiting;
};

// The level's waves and the live units: starts one group of waves at a time (a wave and the
// waves linked to it), removes finished units, pays wipe awards and ends the level.
class BrimWaveManager {
 public:
  BrimWaveManager();  // out of line, where a unit is a complete type
  ~BrimWaveManager();
  BrimWaveManager(const BrimWaveManager&) = delete;
  BrimWaveManager& operator=(const BrimWaveManager&) = delete;

  // Replaces the loaded waves with those of the level file's waves element (null: none).
  void loadWaves(const tinyxml2::XMLElement* wavesElement);
  // Deletes the waves and, with them, the live units.
  void clearWaves();
  // Waves that stand on their own: the HUD's wave total.
  int32_t getWaveCount() const;
  // Back to the loaded state for a new attempt: entries made in play go.
  void restart();

  // The frame's step of the waves (already scaled by the game speed).
  void update(BrimMap& map, float dt);
  // Starts every wave linked to the wave at the counter.
  void startLinkedWaves();
  // Seconds on the manager's clock until the started waves' first entries are due.
  float timeToNextWave() const;
  // The manager's clock and every started wave's (the early call).
  void setElapsed(float t);
  // Every started wave finished (true when none is started).
  bool allStartedFinished() const;

  // A new unit of the entry at the spawn point, at the end of the unit list.
  BrimUnit* createUnit(BrimMap& map, BrimWaveUnitEntry* entry, BrimPoint* spawnPoint);
  // Deletes every live unit.
  void clearUnits();
  // Every modifier of every unit, with its unit; units made meanwhile included.
  void updateUnitModifiers(BrimMap& map, float dt);
  // Appends every unit whose drawn position lies within diameter / 2 of (x, y), in list
  // order, dying and invisible ones included.
  void findUnitsInCircle(float x, float y, float diameter, std::vector<BrimUnit*>& out) const;
  // While set, no unit moves: circle searches go through a grid of the drawn positions,
  // built at the first search (units made meanwhile are looked at where they stand).
  void setUnitsStill(bool still);
  // The first unit, in whatever state, whose drawn box holds the point, edges included.
  BrimUnit* findUnitAt(int32_t x, int32_t y) const;

  std::vector<BrimWaveProto*> started;   // not owned
  base::OwnedList<BrimWaveProto> waves;  // file order, empty waves left out
  base::OwnedList<BrimUnit> units;       // the live units
  int32_t counter = 0;
  int32_t finishedGroups = 0;
  float wavesTimeout = 0.0f;
  float elapsed = 0.0f;

 private:
  bool unitsStill_ = false;
  mutable UnitGrid circleGrid_{UnitGrid::Place::kDrawn, 32.0f};  // mostly burning grounds, 32 across
  mutable std::vector<uint32_t> circleFound_;                    // scratch of a search
};
