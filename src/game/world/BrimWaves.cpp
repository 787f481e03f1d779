// Waves as the level file gives them: the wave list with its entries.
#include "game/world/BrimWaves.h"

#include <tinyxml2.h>

#include <climits>
#include <cmath>

#include "corvex/foundation/Log.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimUnit.h"
#include "game/world/MapServices.h"

namespace {

int32_t intAttr(const tinyxml2::XMLElement* e, const char* name, int32_t absent) {
  // A missing attribute and one that does not parse both come back as absent, because the query
  // writes value only on success.
  int value = absent;
  e->QueryIntAttribute(name, &value);
  return value;
}

float floatAttr(const tinyxml2::XMLElement* e, const char* name, float absent) {
  float value = absent;
  e->QueryFloatAttribute(name, &value);
  return value;
}

// The whole seconds of the waves element's delay; far-off values saturate.
int64_t wholeSeconds(float v) {
  // NaN would slip through both range checks below, as every comparison with it is false, and
  // casting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  // Rounds down, not towards zero: 2.7 gives 2 and -0.5 gives -1.
  const double f = std::floor(static_cast<double>(v));
  if (f >= INT32_MAX) return INT32_MAX;
  if (f <= INT32_MIN) return INT32_MIN;
  return static_cast<int64_t>(f);
}

int32_t saturated(int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

}  // namespace

void BrimWaveUnitEntry::markGone(Gone reason) {
  // The manager's update marks the entry again when its finished unit leaves the list. Without
  // this return that call would turn kNoRoute into kKilled, and the wave could then pass the wipe
  // check and pay its award.
  if (state_ == kNoRoute) return;
  switch (reason) {
    case Gone::kKilled:
      state_ = kKilled;
      break;
    case Gone::kReachedGoal:
      state_ = kReachedGoal;
      break;
    case Gone::kNoRoute:
      state_ = kNoRoute;
      break;
  }
}

BrimWaveProto::~BrimWaveProto() = default;

// An entry not yet released, or in state kSummoned, kReleased or kRemoving, holds the wave open,
// so a unit added in play delays the end of its group.
bool BrimWaveProto::isFinished() const {
  for (const BrimWaveUnitEntry* entry : entries) {
    const int32_t s = entry->state();
    if (s != BrimWaveUnitEntry::kKilled && s != BrimWaveUnitEntry::kReachedGoal && s != BrimWaveUnitEntry::kNoRoute)
      return false;
  }
  return true;
}

void BrimWaveProto::onUnitGone(int32_t /*unitId*/, BrimWaveUnitEntry* /*entry*/) {}

BrimWaveUnitEntry* BrimWaveProto::addEntryInPlay(const BrimMap& map, int32_t id, int32_t upgrade, float y) {
  auto* made = new BrimWaveUnitEntry();
  made->id = id;
  made->upgrade = upgrade;
  // Marks the entry as made in play; restart drops entries by this value.
  made->x = -1.0f;
  made->y = y;
  // spawnDue also reaches entries appended while it loops and skips released ones, so this one
  // does not get a second unit from the timeline.
  made->markReleased();
  made->wave = this;
  entries.push_back(made);
  if (map.services().protoDatabase() == nullptr || map.services().protoDatabase()->findProto(id) == nullptr) {
    CX_LOG(u"No unit record %d: the unit is not made\n") << id;
    made->markGone(BrimWaveUnitEntry::Gone::kKilled);  // counts as gone, so its wave can end
    return nullptr;
  }
  made->markSpawned();
  return made;
}

void BrimWaveProto::loadFromXML(const tinyxml2::XMLElement* element) {
  if (element == nullptr) return;
  timeout = intAttr(element, "timeout", 0);
  spawn = intAttr(element, "spawn", 0);
  wipeAward = intAttr(element, "wipeAward", 0);
  scale = floatAttr(element, "scale", 1.0f);
  // A scale of 0 would cancel every x offset and make all entries due together at the timeout.
  if (scale == 0.0f) scale = 1.0f;
  // Present but not a number links to the wave at position 0.
  if (element->Attribute("linked") != nullptr) linked = intAttr(element, "linked", 0);
  CX_LOG(u"LOADED ENEMY WAVE=(timeout=%d, spawner=%d)\n") << timeout << spawn;
  for (const auto* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
    auto* entry = new BrimWaveUnitEntry();
    entry->upgrade = intAttr(child, "upgrade", 0);
    entry->id = intAttr(child, "id", 0);
    entry->x = floatAttr(child, "x", 0.0f);
    entry->y = floatAttr(child, "y", 0.0f);
    entry->wave = this;
    entries.push_back(entry);
  }
}

BrimWaveManager::BrimWaveManager() = default;

BrimWaveManager::~BrimWaveManager() { clearWaves(); }

void BrimWaveManager::clearWaves() {
  // Units hold entries of the waves: they cannot outlive them.
  clearUnits();
  waves.clear();
  // These pointers are not owned and dangle once the waves are deleted, so nothing may read the
  // list between the two clears.
  started.clear();
}

void BrimWaveManager::loadWaves(const tinyxml2::XMLElement* wavesElement) {
  clearWaves();
  counter = 0;
  elapsed = 0.0f;
  wavesTimeout = 0.0f;
  if (wavesElement == nullptr) return;
  wavesTimeout = floatAttr(wavesElement, "timeout", 0.0f);
  const int64_t delay = wholeSeconds(wavesTimeout);
  for (const auto* e = wavesElement->FirstChildElement("wave"); e != nullptr; e = e->NextSiblingElement()) {
    auto wave = std::make_unique<BrimWaveProto>();
    wave->loadFromXML(e);
    // Each wave carries the common delay in its own timeout: 5 with a delay of 2.7 becomes 7. The
    // sum is made in 64 bits and clamped afterwards, so it cannot overflow.
    wave->timeout = saturated(static_cast<int64_t>(wave->timeout) + delay);
    // Left-out waves take no position, and linked is compared with positions in this list.
    if (wave->entries.empty()) continue;
    waves.push_back(std::move(wave));
  }
}

int32_t BrimWaveManager::getWaveCount() const {
  int32_t count = 0;
  for (const BrimWaveProto* wave : waves) {
    // A linked wave starts within another wave's group, so four waves with one linked count as
    // three.
    if (wave->linked == -1) ++count;
  }
  return count;
}

void BrimWaveManager::restart() {
  started.clear();
  finishedGroups = 0;
  for (BrimWaveProto* wave : waves) wave->restart();
}

void BrimWaveProto::restart() {
  state_ = kWaiting;
  elapsed = 0.0f;
  // spawnDue compares this count with exact numbers to send its tutorial events, so they come
  // again in the new attempt.
  spawned = 0;
  entries.keepIf([](BrimWaveUnitEntry* entry) {
    // The exact comparison works because addEntryInPlay stores this same constant and nothing is
    // computed from it.
    if (entry->x == -1.0f) return false;
    entry->rewind();
    return true;
  });
}
