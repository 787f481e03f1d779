#pragma once
// A level map installed as the game's map with the world's managers, records from small
// sheets and a small path network; towers are built on spots made here and units placed
// where a test wants them.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <string>
#include <vector>

#include "PathFixture.h"
#include "RecordSheet.h"
#include "game/world/BrimBullet.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapServices.h"
#include "support/ActorAccess.h"
#include "support/RecordingListener.h"
#include "support/Wiring.h"

namespace worldtest {

// The records of the three sheets (each may be empty).
inline std::unique_ptr<ProtoDatabase> recordsOf(const std::string& units, const std::string& towers,
                                                const std::string& ammo) {
  tinyxml2::XMLDocument doc;
  tinyxml2::XMLElement* data = doc.NewElement("data");
  doc.InsertEndChild(data);
  loadSection(doc, data, "units", units);
  loadSection(doc, data, "towers", towers);
  loadSection(doc, data, "ammo", ammo);
  return std::make_unique<ProtoDatabase>(data);
}

class WorldTest : public ::testing::Test {
 protected:
  // The map with its managers, the records and the network; one empty wave.
  void SetUpWorld(const std::string& network, const std::string& units, const std::string& towers,
                  const std::string& ammo) {
    worldtest::RecordingListener::Installed().clear();
    map = std::make_unique<BrimMap>(worldtest::Listener());
    Game::setMap(map.get());
    map->content().setWaves(std::make_unique<BrimWaveManager>());
    map->actors().setBullets(std::make_unique<BrimBulletManager>());
    map->economy().createScore();
    map->content().setRoutes(std::make_unique<BrimRoutes>());
    map->services().setFloatingIcons(std::make_unique<FloatingIcons>());
    map->services().setProtoDatabase(recordsOf(units, towers, ammo));
    worldtest::ShowState(*map, UiState::kPlaying);
    map->economy().setLives(25.0f);
    map->services().setRunning(1);
    loadNetwork(*map, network);
    wave = new BrimWaveProto();
    map->content().waves()->waves.push_back(wave);
  }
  void TearDown() override {
    map.reset();
    Game::setMap(nullptr);
    for (BrimFrameEntry* s : spots) delete static_cast<SpotDef*>(s->record);
    for (BrimFrameEntry* s : spots) delete s;
    worldtest::RecordingListener::Installed().clear();
  }

  // A spot centred on (x, y) with its parameters.
  BrimFrameEntry* Spot(float x, float y, const std::string& params = "") {
    tinyxml2::XMLDocument doc;
    doc.Parse(("<spot>" + params + "</spot>").c_str());
    auto* marker = new BrimFrameEntry();
    marker->record = new SpotDef(doc.RootElement());
    marker->x = x - 10.0f;
    marker->y = y - 10.0f;
    marker->width = marker->height = 20.0f;
    spots.push_back(marker);
    return marker;
  }

  // A tower of the record, built for free and idle.
  BrimTower* Build(int id, float x = 0.0f, float y = 0.0f, const std::string& params = "") {
    const int32_t gold = map->economy().score()->gold;
    const int32_t spent = map->economy().score()->spentGold;
    map->economy().score()->gold = 100000;
    BrimTower* tower = map->buildTower(map->services().protoDatabase()->findProto(id), Spot(x, y, params));
    map->economy().score()->gold = gold;
    map->economy().score()->spentGold = spent;
    tower->clearTarget();  // idle from the start, not resting
    return tower;
  }

  // A walking unit of the record standing at (x, y), off any route.
  BrimUnit* Unit(int id, float x, float y, float health = 100.0f) {
    auto* entry = new BrimWaveUnitEntry();
    entry->id = id;
    entry->upgrade = 1;
    entry->y = -65.0f;
    entry->wave = wave;
    wave->entries.push_back(entry);
    BrimUnit* unit = map->content().waves()->createUnit(*map, entry, map->findSpawn());
    ActorAccess::x(*unit) = ActorAccess::drawX(*unit) = x;
    ActorAccess::y(*unit) = ActorAccess::drawY(*unit) = y;
    ActorAccess::health(*unit) = health;
    ActorAccess::route(*unit).clear();
    ActorAccess::state(*unit) = UnitState::kWalking;
    return unit;
  }

  std::unique_ptr<BrimMap> map;
  BrimWaveProto* wave = nullptr;
  std::vector<BrimFrameEntry*> spots;
};

}  // namespace worldtest
