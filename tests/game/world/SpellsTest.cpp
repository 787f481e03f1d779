// Spells: the sheet that lists them, the cast at a point and the strikes while they last.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimModifiers.h"
#include "game/world/BrimSpell.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapServices.h"
#include "game/world/SpellSheet.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/SpriteSet.h"
#include "support/ActorAccess.h"

namespace {

// Each text goes into a new sheet and is compared row by row, then a last sheet checks the lookup
// by spell id. Fields count by position: in "a;1;p;q;2;3" field 1 is the record id, field 4 the
// spell id and field 5 the gem price. A line that ends early takes the ids it lacks from the row
// before, but not the price: after that row, "b" gives 1, 2, 0 and "c;9;p" gives 9, 2, 0. A field
// that is there but empty gives 0 instead.
TEST(SpellSheetText, Rows) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::vector<int>> rows;  // record id, spell id, gem price
  } cases[] = {
      {"header skipped, fields trimmed", "#;id;a;b;button;gems\nfire; 3000 ;a;b;\t0;5\n", {{3000, 0, 5}}},
      {"a longer key is a row", "#x;7;a;b;1;2\n", {{7, 1, 2}}},
      {"byte-order mark, CRLF, empty lines",
       "\xEF\xBB\xBF"
       "a;1;p;q;2;3\r\n\r\n\nb;4;p;q;5;6\r\n",
       {{1, 2, 3}, {4, 5, 6}}},
      {"blank lines are no rows", "a;1;p;q;2;3\n   \n\t \r\nb;4;p;q;5;6\n", {{1, 2, 3}, {4, 5, 6}}},
      {"a short line keeps the ids before it", "a;1;p;q;2;3\nb\nc;9;p\n", {{1, 2, 3}, {1, 2, 0}, {9, 2, 0}}},
      {"an empty field reads 0", "a;1;p;q;2;3\nb;;p;q;;\n", {{1, 2, 3}, {0, 0, 0}}},
      {"a first short row has ids 0", "a\n", {{0, 0, 0}}},
      {"words read 0", "a;fire;p;q;x;y\n", {{0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SpellSheet sheet;
    sheet.loadText(c.text);
    // A wrong row count has to end the test here, because the loop below indexes the sheet by the
    // expected rows.
    ASSERT_EQ(sheet.rows.size(), c.rows.size()) << c.what;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(sheet.rows[i]->recordId, c.rows[i][0]) << c.what << " row " << i;
      EXPECT_EQ(sheet.rows[i]->spellId, c.rows[i][1]) << c.what << " row " << i;
      EXPECT_EQ(sheet.rows[i]->gemPrice, c.rows[i][2]) << c.what << " row " << i;
    }
  }
  SpellSheet sheet;
  sheet.loadText("a;1;p;q;2;3\nb;4;p;q;2;6\n");
  EXPECT_EQ(sheet.findById(2)->recordId, 1);  // the first row of the id
  EXPECT_EQ(sheet.findById(9), nullptr);
  EXPECT_EQ(sheet.rows[0]->imagePath1, u"p");
  EXPECT_EQ(sheet.rows[0]->image1, nullptr);  // nothing to load it from
}

const std::string kNetwork = network(point(1, 0, 0, kSpawn) + point(2, 1000, 0, kGoal), link(1, 2, 500, 0));
// With a health of 100 the expected values read directly as 100 less the damage: a strength of 30
// leaves 70.
const std::string kUnits = "id;parent;health;speed;cost;strength\n1;-1;100;100;10;1\n";
// 3000 strikes (splash), 3001 only later (no splash), 3002 lasts 0 s, 3003 stuns, 3004 shows
// its effect and animations.
// 3005 to 3008 leave areas and the boost on the map, 3009 all of them.
const std::string kSpells =
    "id;r;strength;speed;cooldown;splash;stun;onAmmo;firesplash;hold;dot;boostTower\n"
    "3000;100;30;2;10;1;0;;0;0;0;0\n"
    "3001;100;20;2;10;0;0;;0;0;0;0\n"
    "3002;100;30;0;10;1;0;;0;0;0;0\n"
    "3003;100;5;2;10;0;1;;0;0;0;0\n"
    "3004;100;5;4;10;0;0;spell_fx;0;0;0;0\n"
    "3005;120;7;6;10;0;0;;1;0;0;0\n"
    "3006;120;7;6;10;0;0;;0;1;0;0\n"
    "3007;120;7;6;10;0;0;;0;0;1;0\n"
    "3008;120;50;6;10;0;0;;0;0;0;1\n"
    "3009;120;50;6;10;0;0;;1;1;1;1\n";

// A cast spell is kept in the map's bullet list, so the tests find it and drive it there. The map
// as a whole is not updated: where a unit has to arrive in a spell, the test writes its position
// itself.
class Spells : public worldtest::WorldTest {
 protected:
  void SetUp() override { SetUpWorld(kNetwork, kUnits, "", kSpells); }

  // Hands back the newest entry of the bullet list, or null when the list is empty. The cast to
  // BrimSpell holds because these tests build no towers, whose shots would share the list. With an
  // older spell still running, a cast that fails would return that older one.
  BrimSpell* Cast(int id, float x = 0.0f, float y = 0.0f) {
    castSpell(id, x, y);
    return map->actors().bullets()->bullets.empty() ? nullptr
                                                    : static_cast<BrimSpell*>(map->actors().bullets()->bullets.back());
  }
  // Runs separate updates of dt each, not one long one: Step(0.5f, 2) is two frames of half a
  // second.
  void Step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) map->actors().bullets()->update(dt);
  }
};

TEST_F(Spells, StrikesEachUnitOnce) {
  BrimUnit* inside = Unit(1, 30, 40);  // 50 px: on the edge of the circle
  BrimUnit* outside = Unit(1, 51, 0);
  BrimUnit* later = Unit(1, 300, 0);
  BrimSpell* spell = Cast(3000);
  ASSERT_NE(spell, nullptr);
  EXPECT_FLOAT_EQ(inside->health(), 70.0f);  // the splash at the cast
  EXPECT_FLOAT_EQ(outside->health(), 100.0f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(inside->health(), 70.0f);  // not again
  // The place and the drawn place are written together, so that the unit stands at 10 px whichever
  // of the two is read.
  ActorAccess::x(*later) = ActorAccess::drawX(*later) = 10.0f;
  // Two frames: the first strikes the newcomer, the second must leave it at 70 and not take it
  // down to 40.
  Step(0.5f, 2);
  EXPECT_FLOAT_EQ(later->health(), 70.0f);  // once on arrival
  ActorAccess::x(*outside) = ActorAccess::drawX(*outside) = 0.0f;
  Step(0.5f);  // 2 s: over, nobody else struck
  EXPECT_FLOAT_EQ(outside->health(), 100.0f);
  EXPECT_TRUE(map->actors().bullets()->bullets.empty());
  // The whole list is compared, so the cast reports itself once and neither the strikes nor the
  // end add an event.
  EXPECT_EQ(worldtest::RecordingListener::Installed().events, std::vector<std::u16string>{u"spell_casted"});
}

// Spell 3001 has 0 in the splash column, so the cast leaves the unit at 100 and the first update
// strikes it. Three updates take 20 once, which gives 80 and not 40.
TEST_F(Spells, WithoutSplashOnlyTheUpdatesStrike) {
  BrimUnit* unit = Unit(1, 0, 0);
  Cast(3001);
  EXPECT_FLOAT_EQ(unit->health(), 100.0f);
  EXPECT_FLOAT_EQ(unit->healthBarTime(), 0.0f);
  Step(0.1f, 3);
  EXPECT_FLOAT_EQ(unit->health(), 80.0f);
  EXPECT_FLOAT_EQ(unit->healthBarTime(), 0.0f);  // struck directly: no hit feedback
}

// A duration of 0 still lets the splash at the cast do its 30 damage. The first update then ends
// the spell without a strike.
TEST_F(Spells, DurationZeroStillCasts) {
  BrimUnit* unit = Unit(1, 0, 0);
  Cast(3002);
  EXPECT_FLOAT_EQ(unit->health(), 70.0f);
  // Placed after the cast, so that only an update could harm it.
  BrimUnit* walker = Unit(1, 0, 0);
  Step(1.0f / 60.0f);
  EXPECT_TRUE(map->actors().bullets()->bullets.empty());
  EXPECT_FLOAT_EQ(walker->health(), 100.0f);
}

// No row has the id 4040. Such a cast must leave no entry in the bullet list and must not be
// reported as a cast either.
TEST_F(Spells, ARecordIdNamingNothingCastsNothing) {
  BrimUnit* unit = Unit(1, 0, 0);
  Cast(4040);
  Step(0.1f);
  EXPECT_TRUE(map->actors().bullets()->bullets.empty());
  EXPECT_FLOAT_EQ(unit->health(), 100.0f);
  EXPECT_TRUE(worldtest::RecordingListener::Installed().events.empty());
}

// The spell's row names an effect, and the test lends its record a sprite set for the cast
// animations. One animation starts at once on the cast point; two more wait 0.5 and 0.75 s and
// stand some way off.
TEST_F(Spells, EffectAndCastAnimations) {
  SpriteSet set;
  set.hasPsd = true;
  set.psdPath = u"brim/spell_cast";
  map->services().protoDatabase()->findProto(3004)->spriteSet = &set;
  Cast(3004, 200, 300);
  ASSERT_EQ(map->actors().spriteEffects().size(), 1u);
  EXPECT_FLOAT_EQ(map->actors().spriteEffects()[0]->speed, 1.0f);  // no upgrade: as long as the record says
  ASSERT_EQ(map->actors().animations().size(), 3u);
  const float delays[] = {0.0f, 0.5f, 0.75f};
  for (size_t i = 0; i < 3; ++i) {
    const auto* sprite = static_cast<BrimAnimatedSprite*>(map->actors().animations()[i]);
    EXPECT_FLOAT_EQ(sprite->delay, delays[i]);
    const float d = std::hypot(sprite->x - 200.0f, sprite->y - 300.0f);
    if (i == 0) {
      EXPECT_FLOAT_EQ(d, 0.0f);
    } else {
      // The later animations may stand anywhere in a ring 25 to 50 px from the cast point. The
      // bounds are 0.01 wider to allow for float rounding.
      EXPECT_GE(d, 24.99f);
      EXPECT_LE(d, 50.01f);
    }
  }
  map->actors().animations().clear();
  // The set is a local of this test while the record belongs to the map, so the pointer has to be
  // taken back before the set is destroyed.
  map->services().protoDatabase()->findProto(3004)->spriteSet = nullptr;
}

// Each cast is followed by a walk over the map's modifiers, which are told apart by their dynamic
// type. Spell 3009 sets all four columns and so fixes the order fire, hold, dot, boost; spell 3000
// sets none and must leave nothing.
TEST_F(Spells, AreasAndTheBoostJoinTheMap) {
  struct Case {
    int id;
    std::vector<std::string> kinds;  // in the map's list, in casting order
  } cases[] = {
      {3005, {"fire"}}, {3006, {"hold"}}, {3007, {"dot"}}, {3008, {"boost"}}, {3009, {"fire", "hold", "dot", "boost"}},
      {3000, {}},
  };
  for (const Case& c : cases) {
    Cast(c.id, 200, 300);
    std::vector<std::string> kinds;
    for (const BrimModifier* m : map->content().modifiers()) {
      // The boost has no place of its own to check, so the position and diameter below are
      // compared for the other kinds alone.
      const bool area = dynamic_cast<const TowersBoost*>(m) == nullptr;
      if (dynamic_cast<const FireSplashModifier*>(m) != nullptr) {
        kinds.push_back("fire");
        // The value is the strength of the row: 7 for 3005, 50 for 3009.
        EXPECT_FLOAT_EQ(m->value, c.id == 3005 ? 7.0f : 50.0f);
        EXPECT_FLOAT_EQ(m->period, 1.0f);
      } else if (dynamic_cast<const MapImpassableArea*>(m) != nullptr) {
        kinds.push_back("hold");
      } else if (dynamic_cast<const DotModifierArea*>(m) != nullptr) {
        kinds.push_back("dot");
        EXPECT_FLOAT_EQ(m->value, c.id == 3007 ? 7.0f : 50.0f);
      } else if (!area) {
        kinds.push_back("boost");
        EXPECT_FLOAT_EQ(m->value, 0.5f);  // strength 50 in percent
      }
      EXPECT_FLOAT_EQ(m->duration, 6.0f) << c.id;
      EXPECT_EQ(m->owner, nullptr);
      if (area) {
        EXPECT_FLOAT_EQ(m->areaX, 200.0f);
        EXPECT_FLOAT_EQ(m->areaY, 300.0f);
        // The 120 of the row is taken whole as a diameter, so the area reaches 60 px from its
        // centre.
        EXPECT_FLOAT_EQ(m->areaDiameter, 120.0f);
      }
    }
    EXPECT_EQ(kinds, c.kinds) << c.id;
    map->content().modifiers().clear();  // each out of the list first: a boost looks at the others
  }
}

// The spell has no splash, so its stun arrives with the first update. A unit that is stunned
// already gets a second modifier behind the first one; the two are not merged.
TEST_F(Spells, StunsAreGivenEvenToTheStunned) {
  BrimUnit* fresh = Unit(1, 0, 0);
  BrimUnit* stunned = Unit(1, 10, 0);
  // Its 3 s differ from the spell's 2 s, so the duration checked below tells the two stuns apart.
  stunned->giveModifier(new StunModifier("", 0.0f, 3.0f, nullptr));
  Cast(3003);
  Step(0.1f);
  ASSERT_EQ(fresh->modifiers().size(), 1u);
  ASSERT_EQ(stunned->modifiers().size(), 2u);
  for (const BrimModifier* m : {fresh->modifiers()[0], stunned->modifiers()[1]}) {
    EXPECT_NE(dynamic_cast<const StunModifier*>(m), nullptr);
    EXPECT_EQ(m->name, "");
    EXPECT_FLOAT_EQ(m->value, 0.0f);
    EXPECT_FLOAT_EQ(m->duration, 2.0f);  // the spell's own duration
    EXPECT_EQ(m->owner, nullptr);
  }
  Step(0.1f);
  EXPECT_EQ(stunned->modifiers().size(), 2u);  // struck once
}

// The splash puts the unit on the hit list during the cast, so no step is needed first. The list
// holds plain unit pointers, and forgetting a unit must take it out before the unit is deleted.
TEST_F(Spells, ARemovedUnitLeavesTheHitList) {
  BrimUnit* unit = Unit(1, 0, 0);
  BrimSpell* spell = Cast(3000);
  ASSERT_EQ(spell->hitList.size(), 1u);
  map->actors().bullets()->forgetUnit(unit);
  EXPECT_TRUE(spell->hitList.empty());
}

}  // namespace
