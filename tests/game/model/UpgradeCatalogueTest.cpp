/*
 * Covers the arithmetic of upgrade steps and the catalogue that chooses which steps apply. The
 * rounding tests build a step by hand and apply it either to a tower record or to the boost of a
 * built tower, which round differently. The catalogue tests load five upgrades from text and
 * combine three inputs: the levels bought in the profile, the records the fake host allows, and
 * its mode. The last test loads from files in the temporary data folder, mostly broken ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelFixture.h"
#include "game/model/GameMode.h"
#include "game/model/ParamSet.h"
#include "game/model/UpgradeCatalogue.h"
#include "support/UpgradeCatalogueText.h"

namespace {

// A step whose parameters are the given name/value pairs.
std::unique_ptr<UpgradeStep> Step(const std::vector<std::pair<const char*, float>>& params) {
  // A local document is enough, because ParamSet keeps its own values once built.
  tinyxml2::XMLDocument doc;
  tinyxml2::XMLElement* attributes = doc.NewElement("attributes");
  doc.InsertEndChild(attributes);
  for (const auto& [name, value] : params) {
    tinyxml2::XMLElement* p = attributes->InsertNewChildElement("param");
    p->SetAttribute("name", name);
    p->SetAttribute("value", value);
  }
  auto step = std::make_unique<UpgradeStep>();
  step->attributes = new ParamSet(attributes);
  return step;
}

TEST(UpgradeRounding, RecordBonusesInSinglePrecision) {
  // The fields round differently: strength 10 + 2.5 gives 13, but speed 25 + 2.5 gives 27. A
  // cooldown percentage is taken off, not added, and stays unrounded.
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
    // Speed is the fallback, so a row with a new name needs its own branch here, or the wrong
    // field is set and checked.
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
  // The cooldown row repeats the float expression because it is compared exactly, and 1.6f might
  // differ in the last bit. This line ties that expression to 1.6.
  EXPECT_FLOAT_EQ(2.0f - 2.0f * (20.0f / 100.0f), 1.6f);
}

TEST(UpgradeRounding, BuiltTowersGetTheUnroundedCostAndNoSpeed) {
  const auto step = Step({{"cost", 10}, {"strength", 25}, {"speed", 50}, {"goldIncome", -50}});
  UpgradeTowerValues tier;
  tier.cost = 75;
  tier.strength = 10;
  tier.speed = 300;
  tier.goldIncome = 7;
  UpgradeTowerValues boost;
  // The boost receives only the increase, not the new total: 10 per cent of 75 is 7.5, and
  // strength's 2.5 is rounded to 3.
  addStepToBoost(*step, tier, boost);
  EXPECT_EQ(boost.cost, 7.5f);
  EXPECT_EQ(boost.strength, 3.0f);
  EXPECT_EQ(boost.speed, 0.0f);
  EXPECT_EQ(boost.goldIncome, -3);  // toward zero
  UpgradeTowerValues copy = tier;
  applyStepToRecord(*step, copy);
  // The same step on a record drops the fraction: 75 + 7.5 = 82.5 becomes 82.
  EXPECT_EQ(copy.cost, 82.0f);
  EXPECT_EQ(UpgradeStep().param("cost"), 0.0f);  // a step without parameters
}

// The unlock table of the level played opens record 100, here and for the player's progress.
class Catalogue : public modeltest::ModelTest {
 protected:
  // The base SetUp goes first, as it prepares the folders, and the profiles must be written before
  // StartProgress() loads them. The catalogue is filled before any level is asked for, because the
  // first query writes its whole list into the profile.
  void SetUp() override {
    ModelTest::SetUp();
    WriteProfiles("<Profiles currentProfile=\"Ann\"><Profile name=\"P\"/><Profile name=\"Ann\"/></Profiles>");
    StartProgress();
    host.mode_ = kModeNormal;
    host.allowedHere = {100};
    host.unlockedByProgress = {100};
    cat = &catalogue;
    cat->loadFromText(testutil::kFiveUpgrades);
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
  // -1 is also the level of an upgrade not bought, so looking up its step simply gives null.
  EXPECT_EQ(one->getStep(-1), nullptr);
  EXPECT_EQ(one->getStep(3), nullptr);
  EXPECT_EQ(cat->findById(2)->unlockEpisode, 1);
  EXPECT_EQ(cat->findById(2)->unlockLevel, 2);
  EXPECT_EQ(cat->findById(9), nullptr);
  std::vector<UpgradeDef*> section;
  cat->findBySection(1, section);
  ASSERT_EQ(section.size(), 2u);
  EXPECT_EQ(section[1]->id, 3);
  EXPECT_TRUE(cat->findById(5)->targets.empty());  // no targets element
  EXPECT_TRUE(one->isAvailable(false));
  EXPECT_TRUE(one->isAvailable(true));
  EXPECT_FALSE(cat->findById(4)->isAvailable(false));
  EXPECT_FALSE(cat->findById(5)->isAvailable(false));
}

TEST_F(Catalogue, OnlyTheBoughtStepOfAnAllowedUpgradeCounts) {
  EXPECT_TRUE(cat->stepsForRecord(100).empty());  // nothing bought
  // Level 1 means the second step. It replaces the first and is not added to it, so exactly one
  // step comes back, and it is the catalogue's own object.
  progress->setUpgradeLevel(1, 1);
  progress->setUpgradeLevel(4, 0);
  const auto steps = cat->stepsForRecord(100);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0], cat->findById(1)->getStep(1));
  // The first allowed target opens the upgrade for every record it names.
  EXPECT_EQ(cat->stepsForRecord(200).size(), 1u);
  EXPECT_TRUE(cat->stepsForRecord(300).empty());  // upgrade 4's target is not allowed here
  host.mode_ = kModeHardcore;
  EXPECT_TRUE(cat->stepsForRecord(100).empty());  // hardcore
}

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
    // The missing case has to stay first: later rows write this path and nothing removes the file.
    if (c.text != nullptr) data.Write("brim/upgrades.xml", c.text);
    UpgradeCatalogue loaded;
    loaded.loadFromXML(u"brim/upgrades.xml");
    EXPECT_TRUE(loaded.upgrades.empty()) << c.name;
  }
  // A good file at the same path does load, so the empty results above come from the contents and
  // not from a wrong path.
  data.Write("brim/upgrades.xml", "<upgrades><upgrade id=\"8\"/></upgrades>");
  UpgradeCatalogue one;
  one.loadFromXML(u"brim/upgrades.xml");
  ASSERT_EQ(one.upgrades.size(), 1u);
  EXPECT_TRUE(one.upgrades[0]->targets.empty());
}

}  // namespace
