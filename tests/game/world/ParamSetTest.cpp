/*
 * Checks how ParamSet turns the name/value children of an XML element into floats and texts, and
 * how FeatureConfig answers switch queries from brim/config.xml. The ParamSet tests parse literal
 * XML and query the set. The FeatureConfig tests write a file under a DataRoot, clear loaded on
 * the shared instance and call load, in that order, because the instance outlives a test and would
 * otherwise keep its earlier answers.
 */
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "game/model/ParamSet.h"
#include "game/world/FeatureConfig.h"
#include "support/DataRoot.h"

namespace {

// The document is destroyed on return, so tests query the set after its XML is gone. EXPECT is
// used because ASSERT does not compile in a function that returns a value; a failed parse is
// reported and the constructor still runs.
ParamSet ReadParams(const char* xml) {
  tinyxml2::XMLDocument doc;
  EXPECT_EQ(doc.Parse(xml), tinyxml2::XML_SUCCESS);
  return ParamSet(doc.RootElement());
}

TEST(ParamSet, ValuesAndTheirTextForms) {
  ParamSet p = ReadParams(
      "<point>"
      "<param name=\"radius_mult\" value=\"1.5\"/>"
      "<param name=\"radius_mult\" value=\"2\"/>"
      "<other name=\"speed\" value=\"3.50\"/>"
      "<param name=\"word\" value=\"fast\"/>"
      "<param name=\"lead\" value=\"7x\"/>"
      "<param value=\"4\"/>"
      "<param name=\"novalue\"/>"
      "</point>");
  struct Case {
    const char* name;
    float value;
    const char* text;
  };
  // Both results follow the parsed number: "7x" keeps its leading 7 and reads back as "7", while
  // "fast" has no leading digits and gives 0 and "0".
  const Case cases[] = {
      {"radius_mult", 2.0f, "2"},  // the later one wins
      {"speed", 3.5f, "3.5"},      // any tag; the float's text, not the attribute's
      {"word", 0.0f, "0"},        {"lead", 7.0f, "7"}, {"", 4.0f, "4"},  // no name: the empty name
      {"novalue", 0.0f, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.getFloat(c.name), c.value) << c.name;
    EXPECT_EQ(p.getString(c.name), c.text) << c.name;
  }
}

// Lookups are not read-only: asking for an unknown name adds an entry to the map behind it.
TEST(ParamSet, AbsentNameIsInsertedWithZero) {
  ParamSet p = ReadParams("<spot/>");
  EXPECT_EQ(p.values.count("missing"), 0u);
  EXPECT_EQ(p.getFloat("missing"), 0.0f);
  EXPECT_EQ(p.values.count("missing"), 1u);
  EXPECT_EQ(p.getFloat("missing"), 0.0f);
  // A name never seen has an empty text, unlike "novalue" above, which is present and reads "0".
  EXPECT_EQ(p.getString("absent"), "");
  EXPECT_EQ(p.texts.count("absent"), 1u);
}

// The repeated name has opposite values in both attributes, so reading its second entry would flip
// both of its cases. The short "spell" entry would turn "spell_re" on if names were matched by
// prefix.
const char kConfig[] =
    "<config><features>"
    "<feature name=\"spell_recharge\" is_active=\"1\"/>"
    "<feature name=\"reset_premium_points\" is_active=\"yes\"/>"
    "<feature name=\"low_premium_points_dialog\" is_active=\"true\" other=\"0\"/>"
    "<feature name=\"low_premium_points_dialog\" is_active=\"false\" other=\"1\"/>"
    "<feature name=\"spell\" is_active=\"true\"/>"
    "</features></config>";

TEST(FeatureConfig, SwitchesReadAsBooleans) {
  imagetest::DataRoot root;
  root.Write("brim/config.xml", kConfig);
  FeatureConfig* config = FeatureConfig::Instance();
  config->loaded = 0;  // an earlier test may have read another root's: read this one, as a fresh run would
  config->load();
  ASSERT_EQ(config->loaded, 1);
  struct Case {
    const char* feature;
    const char* attribute;
    bool enabled;
  };
  const Case cases[] = {
      {"spell_recharge", "is_active", true},
      {"reset_premium_points", "is_active", false},      // "yes" is no boolean text
      {"low_premium_points_dialog", "is_active", true},  // only the first of a name counts
      {"low_premium_points_dialog", "other", false},
      {"spell_recharge", "missing", false},
      {"spell_rechargeX", "is_active", false},
      {"spell_re", "is_active", false},
      {"unknown", "is_active", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config->isFeatureEnabled(c.feature, c.attribute), c.enabled) << c.feature << "/" << c.attribute;
  }
  // Read once per run: a changed file takes effect at the next start.
  root.Write("brim/config.xml", "<config/>");
  EXPECT_EQ(FeatureConfig::Instance(), config);
  EXPECT_TRUE(config->isFeatureEnabled("spell_recharge", "is_active"));
}

TEST(FeatureConfig, BadFilesTurnEverySwitchOff) {
  imagetest::DataRoot root;
  const char* files[] = {
      nullptr,                                                                // missing
      "<config><features><feature name=\"spell_recharge\" is_active=\"1\">",  // malformed
      "<settings><features><feature name=\"spell_recharge\" is_active=\"1\"/></features></settings>",
      "<config><feature name=\"spell_recharge\" is_active=\"1\"/></config>",  // no "features"
  };
  for (const char* file : files) {
    // Keeps the passes independent; where no file exists, remove just returns false.
    std::filesystem::remove(root.path() / "brim/config.xml");
    if (file != nullptr) root.Write("brim/config.xml", file);
    FeatureConfig* config = FeatureConfig::Instance();
    config->loaded = 0;  // read again, as a fresh run would
    config->load();
    EXPECT_FALSE(config->isFeatureEnabled("spell_recharge", "is_active")) << (file ? file : "missing");
    // A null entry says more than a false switch: nothing was kept, not even from the readable
    // start of the malformed file.
    EXPECT_EQ(config->findFeature("spell_recharge"), nullptr);
  }
}

}  // namespace
