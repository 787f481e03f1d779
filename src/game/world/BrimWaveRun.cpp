// The running of the waves: groups start one after another, due entries become units,
// finished units go, and the level is won once every wave has passed and no unit is left.
#include <algorithm>
#include <string>
#include <vector>

#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/WorldListener.h"

namespace {

// The event named for the tenth unit comes with the ninth, as it always did.
constexpr int32_t kTenthUnitEvent = 9;
// The time to the next wave when none is due.
constexpr float kNoWaveDue = 10000000.0f;

}  // namespace

BrimPoint* BrimWaveProto::spawnPoint(const BrimMap& map) const { return map.waveSpawn(spawn); }

void BrimWaveProto::update(BrimMap& map, float dt) {
  elapsed += dt;
  if (state_ == kRunning) spawnDue(map);
}

void BrimWaveProto::spawnDue(BrimMap& map) {
  if (elapsed < 1.0f) map.listener().tutorialEvent(u"wave_1_spawned_0");
  // By index: releasing must not be upset by entries joining the list. The entries are
  // scattered on the heap: those a few places ahead are fetched early (a hint only).
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i + kAhead < entries.size()) __builtin_prefetch(entries[i + kAhead]);
    BrimWaveUnitEntry* entry = entries[i];
    if (entry->released()) continue;
    if (elapsed < scale * (entry->x / kEntryPixelsPerSecond) + static_cast<float>(timeout)) continue;
    entry->markReleased();
    BrimPoint* point = spawnPoint(map);
    if (point == nullptr || map.spawnUnit(entry, point) == nullptr) {
      // Without a place to appear the entry counts as gone, so the wave can still finish.
      CX_LOG(u"A wave entry of record %d has no spawn point %d; it is skipped\n") << entry->id << spawn;
      entry->markGone(BrimWaveUnitEntry::Gone::kKilled);
      continue;
    }
    entry->markSpawned();
    ++spawned;
    if (spawned == 2) map.listener().tutorialEvent(u"wave_1_spawned_2");
    if (spawned == kTenthUnitEvent) map.listener().tutorialEvent(u"wave_1_spawned_10");
  }
}

void BrimWaveManager::update(BrimMap& map, float dt) {
  elapsed += dt;
  if (map.content().waveHints() != nullptr && !map.content().waveHints()->icons.empty() &&
      elapsed >= map.content().waveHints()->deadline)
    map.content().waveHints()->clear();

  // Finished units go, in list order.
  for (size_t i = 0; i < units.size();) {
    BrimUnit* unit = units[i];
    if (unit->alive()) {
      ++i;
      continue;
    }
    BrimWaveUnitEntry* entry = unit->entry();
    if (entry != nullptr) {
      entry->markGone(unit->reachedGoal() ? BrimWaveUnitEntry::Gone::kReachedGoal : BrimWaveUnitEntry::Gone::kKilled);
      BrimWaveProto* wave = entry->wave;
      if (entry->state() == BrimWaveUnitEntry::kKilled && wave != nullptr) {
        bool wiped = true;
        for (const BrimWaveUnitEntry* e : wave->entries) wiped = wiped && e->state() == BrimWaveUnitEntry::kKilled;
        if (wiped && map.economy().score() != nullptr) map.economy().score()->addGold(wave->wipeAward);
      }
    }
    map.mobRemoved(unit);
    units.erase(units.begin() + static_cast<std::ptrdiff_t>(i));
  }

  if (started.empty()) {
    if (counter < 0) counter = 0;
    if (static_cast<size_t>(counter) >= waves.size()) {
      // Units released into a finished wave (a summoning portal) still have to go.
      if (allStartedFinished() && units.empty()) map.showVictory();
      return;
    }
    while (waves[static_cast<size_t>(counter)]->linked != -1) {
      ++counter;
      map.listener().wavesChanged(map);
      if (static_cast<size_t>(counter) >= waves.size()) return;
    }
    BrimWaveProto* leading = waves[static_cast<size_t>(counter)];
    leading->start();
    started.push_back(leading);
    startLinkedWaves();
    if (map.content().waveHints() != nullptr) {
      // One hint per spawn point: linked waves coming out of the same point share its
      // countdown instead of stacking a second copy of it above the first.
      std::vector<const BrimPoint*> hinted;
      for (const BrimWaveProto* wave : started) {
        const BrimPoint* point = wave->spawnPoint(map);
        if (point == nullptr || std::find(hinted.begin(), hinted.end(), point) != hinted.end()) continue;
        hinted.push_back(point);
        map.content().waveHints()->addHint(point->x, point->y);
      }
      map.content().waveHints()->deadline = timeToNextWave();
    }
    return;
  }

  for (size_t i = 0; i < started.size(); ++i) started[i]->update(map, dt);
  if (!allStartedFinished()) return;
  elapsed = 0.0f;
  started.clear();
  map.listener().tutorialEvent(u"wave_vanish_" + base::ToWideString(std::to_string(counter + 1)));
  ++counter;
  ++finishedGroups;
  map.listener().wavesChanged(map);
}

void BrimWaveManager::startLinkedWaves() {
  for (BrimWaveProto* wave : waves) {
    if (wave->linked != counter) continue;
    wave->start();
    started.push_back(wave);
  }
}

float BrimWaveManager::timeToNextWave() const {
  float best = kNoWaveDue;
  for (const BrimWaveProto* wave : started) {
    float m = 0.0f;
    for (const BrimWaveUnitEntry* entry : wave->entries) {
      if (entry->x < m) m = entry->x;
    }
    const float t = static_cast<float>(wave->timeout) + m / kEntryPixelsPerSecond;
    if (t < best) best = t;
  }
  return best;
}

void BrimWaveManager::setElapsed(float t) {
  elapsed = t;
  for (BrimWaveProto* wave : started) wave->elapsed = t;
}

bool BrimWaveManager::allStartedFinished() const {
  for (const BrimWaveProto* wave : started) {
    if (!wave->isFinished()) return false;
  }
  return true;
}
