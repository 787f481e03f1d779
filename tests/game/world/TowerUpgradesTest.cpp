// Permanent upgrades on built towers: each frame's share of the bought steps in the boost.
#include <gtest/gtest.h>

#include "game/model/GameMode.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimWaves.h"
#include "game/world/MapActors.h"
#include "game/world/MapModelHost.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "support/ServicesFixture.h"

namespace {

class TowerUpgrades : public worldtest::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    StartUpgradedLevel();
    map.services().setUnlockTable(std::make_unique<BrimUnlockTable>("0;0;100\n"));
    map.services().upgradeCatalogue()->loadFromText(R"(<upgrades>
      <upgrade id="1" section="0"><targets><target id="100"/></targets><steps>
        <step cost_r="1"><attributes><p name="radius" value="10"/><p name="strength" value="25"/>
          <p name="cooldown" value="20"/><p name="cost" value="10"/><p name="goldIncome" value="50"/>
          <p name="speed" value="50"/></attributes></step></steps></upgrade>
      <upgrade id="2" section="0"><targets><target id="300"/></targets><steps>
        <step cost_r="1"><attributes><p name="radius" value="50"/></attributes></step></steps></upgrade>
    </upgrades>)");
    record.id = 100;
    record.r = 100;
    record.strength = 10;
    record.cooldown = 2;
    record.cost = 75;
    record.goldIncome = 7;
    record.speed = 300;
    tower = new BrimTower(map);
    map.actors().addTower(tower);
    tower->setRecord(&record);
  }

  UnitProto record;
  BrimTower* tower = nullptr;
};

TEST_F(TowerUpgrades, TheBoughtStepJoinsTheBoostEveryFrame) {
  // A second tower of the record: an upgrade asked once a frame serves every tower.
  auto* twin = new BrimTower(map);
  map.actors().addTower(twin);
  twin->setRecord(&record);
  map.updateTowers(0.0f);
  EXPECT_EQ(tower->boost()->r, 0.0f);  // nothing bought yet
  map.services().progress()->setUpgradeLevel(1, 0);
  map.services().progress()->setUpgradeLevel(2, 0);  // names another record, not allowed here
  for (int frame = 0; frame < 3; ++frame) map.updateTowers(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(twin->boost()->r, 10.0f);
  EXPECT_FLOAT_EQ(tower->boost()->r, 10.0f);        // rebuilt each frame, not piled up
  EXPECT_FLOAT_EQ(tower->boost()->strength, 3.0f);  // 2.5 rounded up
  EXPECT_FLOAT_EQ(tower->boost()->cooldown, 0.4f);  // fires every 1.6 s, as the shop says
  EXPECT_FLOAT_EQ(tower->getRange(), 55.0f);
  EXPECT_EQ(tower->boost()->speed, 0.0f);
  EXPECT_FLOAT_EQ(tower->boost()->cost, 7.5f);
  EXPECT_EQ(tower->boost()->goldIncome, 3);
  map.selection().setMode(kModeHardcore);  // hardcore: no upgrade applies
  map.updateTowers(1.0f / 60.0f);
  EXPECT_EQ(tower->boost()->r, 0.0f);
  EXPECT_EQ(tower->boost()->cost, 0.0f);
  EXPECT_EQ(tower->boost()->goldIncome, 0);
  map.selection().setMode(kModeNormal);
  map.updateTowers(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(twin->boost()->r, 10.0f);
  // The level's table no longer opens the record: the next frame asks again.
  map.services().setUnlockTable(std::make_unique<BrimUnlockTable>("0;0;300\n"));
  map.updateTowers(1.0f / 60.0f);
  EXPECT_EQ(tower->boost()->r, 0.0f);
  EXPECT_EQ(twin->boost()->r, 0.0f);
}

TEST_F(TowerUpgrades, CostAndIncomeShares) {
  map.services().progress()->setUpgradeLevel(1, 0);
  applyUpgradesToTower(*map.services().upgradeCatalogue(), *tower);
  EXPECT_FLOAT_EQ(tower->boost()->cost, 7.5f);  // not rounded on a built tower
  EXPECT_EQ(tower->boost()->goldIncome, 3);     // 3.5 toward zero
}

}  // namespace
