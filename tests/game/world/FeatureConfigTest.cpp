#include <gtest/gtest.h>

#include <filesystem>

#include "game/world/FeatureConfig.h"
#include "support/DataRoot.h"

namespace {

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
    std::filesystem::remove(root.path() / "brim/config.xml");
    if (file != nullptr) root.Write("brim/config.xml", file);
    FeatureConfig* config = FeatureConfig::Instance();
    config->loaded = 0;  // read again, as a fresh run would
    config->load();
    EXPECT_FALSE(config->isFeatureEnabled("spell_recharge", "is_active")) << (file ? file : "missing");
    EXPECT_EQ(config->findFeature("spell_recharge"), nullptr);
  }
}

}  // namespace
