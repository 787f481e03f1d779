/*
 * Checks how bought upgrades change the game: a step's percentages become rounded bonuses, and a
 * catalogue read from XML decides which steps count. The stored level of an upgrade is the
 * zero-based index of its bought step, with -1 for none, and that step alone applies, without the
 * ones below it. Which upgrades may apply also depends on the unlock table and the game mode. The
 * same bonuses reach unit records, built towers and the map by separate functions, each with its
 * own rounding. A refund, by contrast, adds up the price of every step bought.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/model/GameMode.h"
#include "game/model/ParamSet.h"
#include "game/world/BrimRecords.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapModelHost.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "support/ServicesFixture.h"

namespace {

// A step whose parameters are the given name/value pairs.
std::unique_ptr<UpgradeStep> Step(const std::vector<std::pair<const char*, float>>& params) {
  // The document ends with this function while the step lives on, so the parameter set has to have
  // taken its values by the time the step is returned.
  tinyxml2::XMLDocument doc;
  tinyxml2::XMLElement* attributes = doc.NewElement("attributes");
  doc.InsertEndChild(attributes);
  for (const auto& [name, value] : params) {
    // The element is called "param" here and "p" in the catalogue's text below; both are read, so
    // the attributes carry the meaning and not the tag.
    tinyxml2::XMLElement* p = attributes->InsertNewChildElement("param");
    p->SetAttribute("name", name);
    p->SetAttribute("value", value);
  }
  auto step = std::make_unique<UpgradeStep>();
  step->attributes = new ParamSet(attributes);
  return step;
}

// A bonus is a percentage of the old value, and each field rounds it in its own way. Cost goes
// down to the next whole number, so -15 % of 100, a hair below -15 in floats, becomes -16 and
// gives 84. Strength turns 2.5 into 3, and speed turns 2.5 into 2. Cooldown is shortened by its
// percentage and not rounded: 2.0 becomes 1.6.
TEST(UpgradeRounding, RecordBonusesInSinglePrecision) {
  const struct {
    const char* name;
    float percent;
    float before;
    float after;
  } cases[] = {
      {"cost", -25, 80, 60},    {"cost", 25, 80, 100},    {"cost", -15, 100, 84},  // the product is below -15
      {"strength", 25, 10, 13}, {"radius", 10, 100, 110}, {"cooldown", 20, 2.0f, 2.0f - 2.0f * (20.0f / 100.0f)},
      {"speed", 10, 300, 330},  {"speed", 10, 25, 27},
  };
  for (const auto& c : cases) {
    UpgradeTowerValues v;
    const std::string n = c.name;
    // Any name not listed falls through to speed, so a new field in the table needs a branch of
    // its own here.
    float* field = n == "cost"       ? &v.cost
                   : n == "strength" ? &v.strength
                   : n == "radius"   ? &v.r
                   : n == "cooldown" ? &v.cooldown
                                     : &v.speed;
    *field = c.before;
    applyStepToRecord(*Step({{c.name, c.percent}}), v);
    EXPECT_EQ(*field, c.after) << c.name << " " << c.percent;
  }
  UpgradeTowerValues gold;
  gold.goldIncome = 7;
  applyStepToRecord(*Step({{"goldIncome", 50}}), gold);
  EXPECT_EQ(gold.goldIncome, 10);  // 3.5 truncated
  EXPECT_FLOAT_EQ(2.0f - 2.0f * (20.0f / 100.0f), 1.6f);
}

// A boost collects the differences and not the new values. Ten percent of 75 stays 7.5 here, while
// the record further down takes 7 and ends at 82. Strength is rounded to 3 in both, speed is left
// out, and -3.5 gold becomes -3.
TEST(UpgradeRounding, BuiltTowersGetTheUnroundedCostAndNoSpeed) {
  const auto step = Step({{"cost", 10}, {"strength", 25}, {"speed", 50}, {"goldIncome", -50}});
  UpgradeTowerValues tier;
  tier.cost = 75;
  tier.strength = 10;
  tier.speed = 300;
  tier.goldIncome = 7;
  UpgradeTowerValues boost;
  addStepToBoost(*step, tier, boost);
  EXPECT_EQ(boost.cost, 7.5f);
  EXPECT_EQ(boost.strength, 3.0f);
  EXPECT_EQ(boost.speed, 0.0f);
  EXPECT_EQ(boost.goldIncome, -3);  // toward zero
  UpgradeTowerValues copy = tier;
  applyStepToRecord(*step, copy);
  EXPECT_EQ(copy.cost, 82.0f);
  EXPECT_EQ(UpgradeStep().param("cost"), 0.0f);  // a step without parameters
}

// Five upgrades cover the cases: one with three steps, two aimed at the whole map through target
// -1, one whose target the unlock table does not name, and one without targets.
class Catalogue : public worldtest::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    WriteProfiles("<Profiles currentProfile=\"Ann\"><Profile name=\"P\"/><Profile name=\"Ann\"/></Profiles>");
    StartProgress();
    map.selection().setMode(kModeNormal);
    // Record 100 is the one the table names. Upgrade 1 is open because 100 is among its targets,
    // while upgrade 4, aimed at 300, is not.
    map.services().setUnlockTable(std::make_unique<BrimUnlockTable>("0;0;100\n"));
    map.services().setUpgradeCatalogue(std::make_unique<UpgradeCatalogue>());
    // The services own the catalogue, so this is a borrowed pointer that is good as long as they
    // keep it.
    cat = map.services().upgradeCatalogue();
    cat->loadFromText(R"(<upgrades>
      <upgrade id="1" section="0" icon="cheap"><targets><target id="200"/><target id="100"/></targets>
        <steps>
          <step cost_g="1" cost_r="10"><attributes><p name="cost" value="-10"/></attributes></step>
          <step cost_r="20"><attributes><p name="cost" value="-20"/></attributes></step>
          <step cost_r="40"><attributes><p name="cost" value="-40"/></attributes></step>
        </steps></upgrade>
      <upgrade id="2" section="1"><unlock episode="1" level="2"/><targets><target id="-1"/></targets>
        <steps><step cost_r="5"><attributes><p name="maxHP" value="5.9"/><p name="enemyCost" value="0"/>
          <p name="startBudget" value="10"/></attributes></step></steps></upgrade>
      <upgrade id="3" section="1"><targets><target id="-1"/></targets>
        <steps><step cost_r="7"><attributes><p name="startBudget" value="30"/></attributes></step></steps></upgrade>
      <upgrade id="4" section="0"><targets><target id="300"/></targets>
        <steps><step cost_r="1"><attributes><p name="cost" value="-50"/></attributes></step></steps></upgrade>
      <upgrade id="5" section="2"><steps><step cost_r="3"/></steps></upgrade>
    </upgrades>)");
  }
  UpgradeCatalogue* cat = nullptr;
};

TEST_F(Catalogue, ReadsUpgradesInFileOrder) {
  ASSERT_EQ(cat->upgrades.size(), 5u);
  const UpgradeDef* one = cat->findById(1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->icon, u"cheap");
  EXPECT_EQ(one->targets, (std::vector<int32_t>{200, 100}));
  EXPECT_EQ(one->steps.size(), 3u);
  EXPECT_EQ(one->steps[0]->costG, 1);
  // A step index outside the range gives null instead of failing, on both sides: -1, which also
  // stands for "not bought", and 3, one past the last of three steps.
  EXPECT_EQ(one->getStep(-1), nullptr);
  EXPECT_EQ(one->getStep(3), nullptr);
  EXPECT_EQ(cat->findById(2)->unlockEpisode, 1);
  EXPECT_EQ(cat->findById(2)->unlockLevel, 2);
  EXPECT_EQ(cat->findById(9), nullptr);
  std::vector<UpgradeDef*> section;
  // The result is filled into the caller's vector in file order, so upgrade 2 comes before upgrade
  // 3.
  cat->findBySection(1, section);
  ASSERT_EQ(section.size(), 2u);
  EXPECT_EQ(section[1]->id, 3);
  EXPECT_TRUE(cat->findById(5)->targets.empty());  // no targets element
  EXPECT_TRUE(one->isAvailable(false));
  EXPECT_TRUE(one->isAvailable(true));
  EXPECT_FALSE(cat->findById(4)->isAvailable(false));
  // An upgrade without targets is loaded and can be found, but it counts as unavailable.
  EXPECT_FALSE(cat->findById(5)->isAvailable(false));
}

TEST_F(Catalogue, OnlyTheBoughtStepOfAnAllowedUpgradeCounts) {
  EXPECT_TRUE(cat->stepsForRecord(100).empty());  // nothing bought
  // Level 1 means the second step. The result holds that step alone, and step 0 below it is not
  // added.
  map.services().progress()->setUpgradeLevel(1, 1);
  map.services().progress()->setUpgradeLevel(4, 0);
  const auto steps = cat->stepsForRecord(100);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0], cat->findById(1)->getStep(1));
  // The first allowed target opens the upgrade for every record it names.
  EXPECT_EQ(cat->stepsForRecord(200).size(), 1u);
  EXPECT_TRUE(cat->stepsForRecord(300).empty());  // upgrade 4's target is not allowed here
  map.selection().setMode(kModeHardcore);
  EXPECT_TRUE(cat->stepsForRecord(100).empty());  // hardcore
}

TEST_F(Catalogue, TowerRecordsTakeTheirBonusesInPlace) {
  map.services().progress()->setUpgradeLevel(1, 1);
  map.services().progress()->setUpgradeLevel(4, 0);
  UnitProto tower;
  tower.id = 100;
  tower.cost = 80;
  applyUpgradesToRecord(*cat, tower);
  // The second step takes 20 % off 80, which gives 64. Adding the first step's 10 % would give 56.
  EXPECT_EQ(tower.cost, 64.0f);
  UnitProto other;
  other.id = 300;
  other.cost = 80;
  applyUpgradesToRecord(*cat, other);
  EXPECT_EQ(other.cost, 80.0f);  // named, but not allowed at this level
}

TEST_F(Catalogue, MapBonusesAreAssignedAndTheLaterUpgradeWins) {
  map.economy().setMaxLivesBonus(0);
  applyUpgradesToMap(*cat, map.economy());
  EXPECT_EQ(map.economy().maxLivesBonus(), 0);  // nothing bought
  map.services().progress()->setUpgradeLevel(2, 0);
  map.services().progress()->setUpgradeLevel(3, 0);
  map.services().progress()->setUpgradeLevel(5, 0);  // no targets: skipped
  applyUpgradesToMap(*cat, map.economy());
  EXPECT_EQ(map.economy().maxLivesBonus(), 5);
  EXPECT_EQ(map.economy().enemyCostBonus(), 0.0f);
  EXPECT_FLOAT_EQ(map.economy().startBudgetBonus(), 0.3f);
}

TEST_F(Catalogue, RefundGivesBackEveryBoughtStepInEveryMode) {
  // The shop shows the levels as bought in every mode, so its reset gives them back in
  // hardcore too, although no upgrade applies there.
  for (const int32_t mode : {1, 3}) {
    SCOPED_TRACE(mode);
    // The levels are stored in normal mode and the mode under test is chosen afterwards, so both
    // rounds start from the same purchases.
    map.selection().setMode(kModeNormal);
    map.services().progress()->setUpgradeLevel(1, 2);  // 10 + 20 + 40
    // A level past the end must not be priced beyond the existing steps. Upgrade 3 gives back 7
    // and upgrade 1 gives back 70, together 77.
    map.services().progress()->setUpgradeLevel(3, 5);  // past the last step: only the one step
    map.economy().score()->crystals = 4;
    map.economy().score()->crystalsEarned = 0;
    map.selection().setMode(mode);
    map.refundUpgrades();
    EXPECT_EQ(map.economy().score()->crystals, 4 + 77);
    EXPECT_EQ(map.economy().score()->crystalsEarned, 77);
    EXPECT_EQ(map.services().progress()->getGems(), 81);
    EXPECT_EQ(map.services().progress()->getStoredUpgradeLevel(1), -1);
    EXPECT_EQ(map.services().progress()->getStoredUpgradeLevel(3), -1);
    // The first refund set both levels to -1, so a second one must not pay out again.
    map.refundUpgrades();  // nothing is left to give back
    EXPECT_EQ(map.economy().score()->crystals, 81);
    // A second store reads the folder afresh, which proves that the reset reached the disk and not
    // just the running progress.
    file::ProfileStore saved(&folder);
    saved.Load();
    EXPECT_NE(Print(saved.GetCurrentProfile()).find("<upgrade id=\"1\" level=\"-1\"/>"), std::string::npos);
  }
}

// The missing file has to be the first case. The later ones write to the same path and leave their
// file there.
TEST_F(Catalogue, UnusableFilesGiveAnEmptyCatalogue) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"missing", nullptr},
      {"garbled", "<upgrades><upgrade id=\"1\">"},
      {"rootless", "<!-- nothing -->"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    if (c.text != nullptr) data.Write("brim/upgrades.xml", c.text);
    UpgradeCatalogue loaded;
    loaded.loadFromXML(u"brim/upgrades.xml");
    EXPECT_TRUE(loaded.upgrades.empty()) << c.name;
  }
  // An upgrade with nothing but an id is still accepted, so it is the unreadable file that empties
  // the catalogue and not a sparse entry.
  data.Write("brim/upgrades.xml", "<upgrades><upgrade id=\"8\"/></upgrades>");
  UpgradeCatalogue one;
  one.loadFromXML(u"brim/upgrades.xml");
  ASSERT_EQ(one.upgrades.size(), 1u);
  EXPECT_TRUE(one.upgrades[0]->targets.empty());
}

}  // namespace
