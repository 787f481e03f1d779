// The sample data set read through the game's own readers: the text keys, the feature
// switches and the sprite sets the code asks for by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/files/ReadTextFile.h"
#include "game/screens/BrimSplashScreens.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/FeatureConfig.h"
#include "game/world/LocalStrings.h"
#include "game/world/SpriteSet.h"

namespace {

// The working directory, the file manager and the singletons behind Instance() are shared by the
// whole process. SetUp therefore changes the first two for one test at a time, and TearDown puts
// them back.
class SampleData : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept before the move, because TearDown needs it to return. The names used from here on,
    // data.dat and logo/logo.ini, are relative and resolve against the new folder.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(SAMPLE_DATA_BIN);
    file::InstallImageContainerOpeners();
    // Comes after the move, since data.dat is a relative name, and after the openers, so that they
    // are in place when the pack is mounted. Names that begin with brim/ go through this mount.
    file::FileManager::Instance()->Mount(u"brim/", u"data.dat");
  }
  void TearDown() override {
    // The manager outlives the test, and the next SetUp mounts the same prefix again, so the mount
    // must not stay behind.
    file::FileManager::Instance()->Unmount(u"brim/");
    std::filesystem::current_path(previous_);
  }
  std::filesystem::path previous_;
};

TEST_F(SampleData, TextKeys) {
  LocalStrings* strings = LocalStrings::Instance();
  strings->load();
  const char16_t* keys[] = {
      u"game_caption",
      u"game_wave",
      u"game_incoming",
      u"game_nextwave",
      u"towerUpgradeInfoRange",
      u"towerUpgradeInfoDamage",
      u"towerUpgradeInfoRof",
      u"towerUpgradeInfoIncome",
      u"options_OptionsTitle",
      u"options_OptionsSounds",
      u"options_OptionsGameType",
      u"options_OptionsWindowType",
      u"options_OptionsOk",
      u"options_caption",
      u"options_window_add",
      u"options_fs",
      u"IllegalResolutionMessage",
      u"b1_ok",
      u"b1_cancel",
      u"progress_confirm_text",
      u"profile_corrupt",
      u"profile_not_saved",
      u"convertCristallToMoneyDialogTitle",
      u"gemShopDialogTitle",
      u"gemShopDialogText",
      u"reset_shop_title",
      u"reset_shop_message",
      u"HardcoreTitle",
      u"HardcoreUnlockMessage",
      u"HardcoreDescMessage",
      u"profiles_caption",
      u"profiles_select",
      u"profiles_error",
      u"profiles_maxcount",
      u"empty_profile",
      u"default_player",
      u"profile_edit_caption",
      u"profile_delete_caption",
      u"profile_delete_message",
      u"profile_reset_caption",
      u"profile_reset_message",
      u"tutorial_skip_caption",
      u"tutorial_skip_message",
      u"tutorial_skip_label",
      u"greet_1",
      u"greet_2",
      u"unnamed_player",
      u"ingame_caption",
      u"level_d",
      u"episodes_caption",
      u"episodeSelectNew",
      u"unlockEpisodeText",
      u"comingSoon",
      u"level_tab_0",
      u"level_tab_1",
      u"level_tab_2",
      u"shop",
      u"shop_tab_0",
      u"shop_tab_1",
      u"shop_tab_2",
      u"game_win",
      u"game_lose",
      u"diff_easy",
      u"diff_normal",
      u"diff_hard",
      u"game_kill_score",
      u"game_life_bonus",
      u"game_total_score",
      u"gems",
      u"game_best_score",
      u"",
      u"unlock_caption",
      u"unlock_button",
      u"level_load_caption",
      u"level_load_failed",
      u"episode0",
      u"episode1",
      u"episodeHardcore0",
      u"episodeHardcore1",
  };
  for (const char16_t* key : keys) {
    // count looks a key up without inserting it, so the check cannot create what it is looking
    // for. EXPECT lets the loop go on, and one run lists all missing keys. The message narrows
    // char by char, which suits these ASCII keys.
    EXPECT_EQ(strings->table.count(key), 1u) << std::string(key, key + std::char_traits<char16_t>::length(key));
  }
  // Being in the table is not enough: the text shown must also differ from the bare key.
  EXPECT_NE(strings->get(u"game_caption"), u"game_caption");
}

// The splash list lies beside the pack, loose, and names pictures that are there.
TEST_F(SampleData, SplashLogos) {
  // No brim/ prefix here, as the list is read from the working directory and not from the mounted
  // pack.
  const std::vector<std::u16string> paths = parseSplashList(base::ReadTextFile(u"logo/logo.ini"));
  // Has to stop the test: with an empty list the loop below would pass without checking a file.
  ASSERT_EQ(paths.size(), 2u);
  for (const std::u16string& path : paths) {
    // List entries carry no extension, so .png is added before the file is looked for. The
    // narrowing copy holds for ASCII paths.
    std::filesystem::path file(std::string(path.begin(), path.end()) + ".png");
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
  }
}

TEST_F(SampleData, FeatureSwitches) {
  FeatureConfig* config = FeatureConfig::Instance();
  // The test makes no load call of its own, so the switches must already be read when Instance()
  // returns.
  ASSERT_EQ(config->loaded, 1);
  for (const char* feature : {"spell_recharge", "reset_premium_points", "low_premium_points_dialog"}) {
    EXPECT_TRUE(config->isFeatureEnabled(feature, "is_active")) << feature;
  }
}

TEST_F(SampleData, SpriteSetsOfTheUiParts) {
  BrimResources* resources = BrimResources::Instance();
  // Starts from nothing, so a sprite left by earlier use of the singleton cannot satisfy a lookup
  // below.
  resources->clear();
  resources->loadFolder(u"brim/data/ui_parts");
  std::vector<std::u16string> ui = {u"ui/brush",
                                    u"ui/bar",
                                    u"ui/radius",
                                    u"ui/power_buff",
                                    u"ui/l1",
                                    u"ui/l2",
                                    u"ui/l3",
                                    u"ui/sell",
                                    u"ui/buy",
                                    u"ui/context_gem",
                                    u"ui/context_money",
                                    u"ui/lvl2",
                                    u"ui/lvl3",
                                    u"ui/acid_01",
                                    u"ui/beam_01",
                                    u"ui/aoe_01",
                                    u"ui/burn_01",
                                    u"ui/dazed_01",
                                    u"ui/hammer_01",
                                    u"ui/money_01",
                                    u"ui/portal_01",
                                    u"ui/wing_01",
                                    u"ui/might_01",
                                    u"ui/might_02",
                                    u"ui/radius_boost",
                                    u"ui/power_boost",
                                    u"ui/wave_hint",
                                    u"ui/immune",
                                    u"ui/money"};
  // Builds two-digit names from the quotient and the remainder: 7 gives '0' and '7', so
  // ui/tower_07, and 12 gives '1' and '2', so ui/tower_12. The scheme holds up to 99.
  for (int i = 1; i <= 12; ++i) {
    ui.push_back(u"ui/tower_" + std::u16string(1, static_cast<char16_t>(u'0' + i / 10)) +
                 std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
  }
  for (const std::u16string& name : ui) {
    EXPECT_NE(resources->getSprite(u"brim/ui", name, ""), nullptr) << std::string(name.begin(), name.end());
  }
  const BrimFrameEntry* radius = resources->getSprite(u"brim/ui", u"ui/radius", "");
  // The loop above only notes a missing sprite and goes on, so the pointer is checked again before
  // its width is read.
  ASSERT_NE(radius, nullptr);
  // A whole number of this size is exact in a float, so plain equality is enough.
  EXPECT_EQ(radius->width, 336.0f);
  for (const char16_t* spot : {u"spots/s", u"spots/g", u"spots/p"}) {
    EXPECT_NE(resources->getSprite(u"brim/spots", spot, ""), nullptr);
  }
  // These are looked up as whole sets, not as single sprites inside a set, and a set that exists
  // but has no frames fails too.
  for (const char16_t* animation : {u"brim/enemy_spot", u"brim/spell_cast", u"brim/mob_dot", u"brim/mob_heal",
                                    u"brim/disabletower", u"brim/tower_debuff"}) {
    SpriteSet* set = resources->findSpriteSet(animation);
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(set->groups[""].empty());
  }
  // Empties the singleton while the pack is still mounted, as TearDown takes the mount away next.
  resources->clear();
}

}  // namespace
