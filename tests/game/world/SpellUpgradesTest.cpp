// Spells under the player's permanent upgrades: the cast reads the upgraded record, the
// strikes while the spell lasts the record as stored.
#include <gtest/gtest.h>

#include "PathFixture.h"
#include "WorldFixture.h"
#include "game/world/BrimBullet.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimModifiers.h"
#include "game/world/BrimSpell.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapServices.h"
#include "support/ActorAccess.h"
#include "support/ServicesFixture.h"

namespace {

class SpellUpgrades : public worldtest::ServicesTest {
 protected:
  // Spell 3000 is stored with strength 20 and speed 4, where speed serves as its duration in
  // seconds. Upgrade 7 targets it and adds 50 percent to both, giving 30 and 6, so the tests can
  // tell from a number which record was read. Level 0 in the progress selects the first step and
  // not the lack of an upgrade.
  void SetUp() override {
    ServicesTest::SetUp();
    StartUpgradedLevel();
    map.actors().setBullets(std::make_unique<BrimBulletManager>());
    map.services().setUnlockTable(std::make_unique<BrimUnlockTable>("0;0;3000\n"));
    map.services().setProtoDatabase(
        worldtest::recordsOf("id;parent;health;speed\n1;-1;100;100\n", "",
                             "id;r;strength;speed;splash;firesplash;onAmmo\n3000;100;20;4;1;1;spell_fx\n"));
    map.services().upgradeCatalogue()->loadFromText(
        R"(<upgrades><upgrade id="7" section="2"><targets><target id="3000"/></targets>
      <steps><step cost_r="1"><attributes><p name="strength" value="50"/><p name="speed" value="50"/>
      </attributes></step></steps></upgrade></upgrades>)");
    map.services().progress()->setUpgradeLevel(7, 0);
    wave = new BrimWaveProto();
    map.content().waves()->waves.push_back(wave);
  }

  // Places a unit at the given x, for both its logical and its drawn position, and sets its health
  // to 100 so that damage can be read off directly.
  BrimUnit* Unit(float x) {
    auto* entry = new BrimWaveUnitEntry();
    entry->id = 1;
    entry->upgrade = 1;
    entry->wave = wave;
    wave->entries.push_back(entry);
    BrimUnit* unit = map.content().waves()->createUnit(map, entry, nullptr);
    ActorAccess::x(*unit) = ActorAccess::drawX(*unit) = x;
    ActorAccess::health(*unit) = 100.0f;
    return unit;
  }

  BrimWaveProto* wave = nullptr;
};

TEST_F(SpellUpgrades, TheCastIsUpgradedTheLaterStrikesAreNot) {
  BrimUnit* inside = Unit(0.0f);
  // At 400 this unit is outside the spell's radius of 100 and escapes the cast. It is moved inside
  // later, so only the strikes that follow can hurt it.
  BrimUnit* later = Unit(400.0f);
  castSpell(3000, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(inside->health(), 70.0f);  // 20 and half again
  ASSERT_EQ(map.content().modifiers().size(), 1u);
  EXPECT_FLOAT_EQ(map.content().modifiers()[0]->value, 30.0f);
  EXPECT_FLOAT_EQ(map.content().modifiers()[0]->duration, 6.0f);
  ASSERT_EQ(map.actors().spriteEffects().size(), 1u);
  EXPECT_FLOAT_EQ(map.actors().spriteEffects()[0]->speed, 4.0f / 6.0f);  // stretched over the longer spell
  ActorAccess::x(*later) = ActorAccess::drawX(*later) = 10.0f;
  map.actors().bullets()->update(0.5f);
  // 100 - 20 = 80; the upgraded strength would leave 70, as it did for the unit hit by the cast.
  EXPECT_FLOAT_EQ(later->health(), 80.0f);  // the stored strength
  // Together with the first update 4.1 s have passed, so the spell's end follows the stored
  // duration, although the modifier was given 6 s.
  map.actors().bullets()->update(3.6f);     // past the stored 4 s, short of the upgraded 6
  EXPECT_TRUE(map.actors().bullets()->bullets.empty());
}

TEST_F(SpellUpgrades, ADurationOfNothingPlaysTheEffectAsItIs) {
  map.services().setProtoDatabase(nullptr);
  map.services().setProtoDatabase(worldtest::recordsOf("", "", "id;r;speed;onAmmo\n3000;100;0;spell_fx\n"));
  castSpell(3000, 0.0f, 0.0f);
  ASSERT_EQ(map.actors().spriteEffects().size(), 1u);
  // Half again of 0 is still 0, so the ratio of stored to upgraded duration would be 0 / 0. The
  // effect must fall back to its normal speed of 1.
  EXPECT_FLOAT_EQ(map.actors().spriteEffects()[0]->speed, 1.0f);
  // A single frame is enough to end a spell that has no duration.
  map.actors().bullets()->update(1.0f / 60.0f);
  EXPECT_TRUE(map.actors().bullets()->bullets.empty());
}

}  // namespace
