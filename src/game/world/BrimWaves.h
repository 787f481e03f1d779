#pragma once

#include <cstdint>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

class BrimWaveProto;

// One unit of a wave, placed on the wave's timeline.
struct BrimWaveUnitEntry {
  // -1 not released, 7 released by the timeline, 2 killed, 3 reached the goal, 9 while its
  // unit is being removed.
  int32_t state = -1;
  int32_t id = 0;
  int32_t upgrade = 0;
  float x = 0.0f;  // 45 per second on the timeline, times the wave's scale; -1 on entries made in play
  float y = 0.0f;  // lane across the path
  bool released = false;
  BrimWaveProto* wave = nullptr;
};

// One wave of the level file with its entries.
class BrimWaveProto {
 public:
  BrimWaveProto() = default;
  virtual ~BrimWaveProto();
  BrimWaveProto(const BrimWaveProto&) = delete;
  BrimWaveProto& operator=(const BrimWaveProto&) = delete;

  // Every entry killed or through to the goal (true without entries).
  virtual bool isFinished() const;
  virtual void onUnitGone(int32_t unitId, BrimWaveUnitEntry* entry);

  // Reads the wave's attributes and one entry per child element; logs one line.
  void loadFromXML(const tinyxml2::XMLElement* element);

  float elapsed = 0.0f;
  int32_t state = 0;  // 0 waiting, 1 running
  int32_t spawn = 0;  // point id; -1 the first spawn point
  int32_t timeout = 0;
  int32_t wipeAward = 0;
  int32_t linked = -1;  // -1 alone, else the index of the wave it starts with
  float scale = 1.0f;
  int32_t spawned = 0;
  std::vector<BrimWaveUnitEntry*> entries;  // owned
};

// The level's waves as loaded; the running of groups, units and hints builds on it.
class BrimWaveManager {
 public:
  BrimWaveManager() = default;
  ~BrimWaveManager();
  BrimWaveManager(const BrimWaveManager&) = delete;
  BrimWaveManager& operator=(const BrimWaveManager&) = delete;

  // Replaces the loaded waves with those of the level file's waves element (null: none).
  void loadWaves(const tinyxml2::XMLElement* wavesElement);
  void clearWaves();
  // Waves that stand on their own: the HUD's wave total.
  int32_t getWaveCount() const;
  // Back to the loaded state for a new attempt: entries made in play go.
  void restart();

  std::vector<BrimWaveProto*> started;  // not owned
  std::vector<BrimWaveProto*> waves;    // owned, file order, empty waves left out
  int32_t counter = 0;
  int32_t finishedGroups = 0;
  float wavesTimeout = 0.0f;
  float elapsed = 0.0f;
};
