// Level start and the level file: path, lives, start gold, spot markers and their icons,
// bought spots, the art, and the files that cannot make a level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corvex/render/Texture.h"
#include "game/model/GameMode.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/BrimWaves.h"
#include "game/world/GameWindow.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SpriteSet.h"
#include "support/FlowStates.h"
#include "support/ServicesFixture.h"
#include "support/Wiring.h"

namespace {

// The defaults form a level that starts: spawn point 1, goal point 2, a link between them and one
// wave leaving from point 1. A test replaces or extends one string and leaves the rest alone, so a
// refused level can be put down to that edit.
struct LevelParts {
  std::string points =
      "<p id=\"1\" x=\"0\" y=\"100\"><param name=\"spawn\" value=\"1\"/></p>"
      "<p id=\"2\" x=\"500\" y=\"100\"><param name=\"goal\" value=\"1\"/></p>";
  std::string links = "<l sid=\"1\" eid=\"2\" anchor_x=\"250\" anchor_y=\"100\"/>";
  // The marker test depends on these two spots. The first has type 2 and gives only a radius
  // multiplier; the second has type 7, outside the three known images, and gives all three
  // multipliers as 1.
  std::string spots =
      "<spot x=\"100\" y=\"200\"><param name=\"type\" value=\"2\"/><param name=\"radius_mult\" value=\"1.5\"/></spot>"
      "<spot x=\"300\" y=\"400\"><param name=\"type\" value=\"7\"/><param name=\"radius_mult\" value=\"1\"/>"
      "<param name=\"damage_mult\" value=\"1\"/><param name=\"income_mult\" value=\"1\"/></spot>";
  // The wave's spawn must be the id of a point above, and the entry's id must be one of the units
  // written in SetUp, which are 1 and 2.
  std::string waves = "<wave timeout=\"0\" spawn=\"1\"><u id=\"1\" x=\"0\" y=\"0\"/></wave>";
  std::string budget = "100";
  // The text loses everything before brim/data/ when it is read, and the layers.xml written in
  // SetUp lies in the folder it leads to.
  std::string li = "/brim/data/levels/t/art";
};

// The parts are joined as they are, without escaping, so each must already be valid XML. That also
// lets a test put any text into an attribute.
std::string LevelFile(const LevelParts& p) {
  return "<map><li>" + p.li + "</li><budget>" + p.budget + "</budget><points>" + p.points + "</points><links>" +
         p.links + "</links><spots>" + p.spots + "</spots><waves timeout=\"5\">" + p.waves + "</waves></map>";
}

// The region has a null texture, so only the size means anything and nothing can be drawn from it.
// The image is allocated here and the receiver has to take ownership.
render::Image* FakeImage(int32_t w, int32_t h) {
  auto* image = new render::Image();
  image->SetTextureRegion(nullptr, w, h, render::AtlasRect());
  return image;
}

class LevelLoad : public worldtest::ServicesTest {
 protected:
  // The base SetUp has to run first, because the progress, the map's services and the data folder
  // used below belong to the base fixture.
  void SetUp() override {
    ServicesTest::SetUp();
    StartProgress();
    map.services().setScreenData(std::make_unique<HUD>());
    map.content().setWaves(std::make_unique<BrimWaveManager>());
    map.content().setRoutes(std::make_unique<BrimRoutes>());
    // Only units 1 and 2 exist, which is what makes the wave entry with id 99 below name no
    // record.
    data.Write("brim/units_sheet.csv", "id\n1\n2\n");
    // Two pictures and one fx layer: the pictures become sprites of the map layer, while fx/a
    // becomes an ambient emitter at its own x and y and is not counted among the sprites.
    data.Write("brim/data/levels/t/layers.xml",
               "<Layers>"
               "<Layer name=\"bg\" x=\"0\" y=\"0\" width=\"1024\" height=\"768\" opacity=\"255\" ind=\"0\"/>"
               "<Layer name=\"^canopy\" x=\"10\" y=\"20\" width=\"30\" height=\"40\" opacity=\"255\" ind=\"1\"/>"
               "<Layer name=\"fx/a\" x=\"30\" y=\"40\" width=\"5\" height=\"5\" opacity=\"255\" ind=\"2\"/>"
               "</Layers>");
    // The spot images of the three types, told apart by their widths.
    auto* spots = new SpriteSet();
    spots->psdPath = u"brim/spots";
    const char16_t* names[3] = {u"spots/s", u"spots/g", u"spots/p"};
    for (int i = 0; i < 3; ++i) {
      auto* sprite = new BrimFrameEntry();
      sprite->name = names[i];
      // The widths come out as 40, 50 and 60, the height as 30. The entry is marked as the image's
      // owner, so spotImages only borrows the pointer for identity checks.
      sprite->image = spotImages[i] = FakeImage(40 + 10 * i, 30);
      sprite->ownsImage = true;
      spots->groups[""].push_back(sprite);
    }
    BrimResources::Instance()->sets.push_back(spots);
  }
  // The resource sets and the tutorial are reached through global instances that outlive the
  // test's map. Without clearing them here, the next test would find this test's spot set and
  // tutorial events.
  void TearDown() override {
    BrimResources::Instance()->clear();
    BrimTutorial::Destroy();
    ServicesTest::TearDown();
  }
  void WriteLevel(const std::string& path, const LevelParts& parts) { data.Write(path, LevelFile(parts)); }
  // The file name is fixed, so the same level starts whatever mode, episode and level are
  // selected. A failed assertion in here only returns from this helper; the calling test carries
  // on.
  void Start(const LevelParts& parts = LevelParts()) {
    map.selection().setLevelPath(u"brim/levels_normal/level_01_01.xml");
    WriteLevel("brim/levels_normal/level_01_01.xml", parts);
    ASSERT_TRUE(map.startLevel());
  }

  // Indexed by spot type. The pointers are valid until TearDown clears the resources.
  render::Image* spotImages[3] = {};
};

TEST_F(LevelLoad, FilePathsAndTheTutorialEvent) {
  struct Case {
    int32_t mode, episode, level;
    std::u16string path;
  };
  // The selection counts from zero and the file name from one, with two digits: episode 9, level
  // 11 gives level_10_12. Modes 0 and 1 share the folder levels_normal, and mode 3 has its own.
  const Case cases[] = {
      {1, 0, 4, u"brim/levels_normal/level_01_05.xml"},
      {0, 9, 11, u"brim/levels_normal/level_10_12.xml"},
      {3, 2, 1, u"brim/levels_hardcore/level_03_02.xml"},
  };
  for (const Case& c : cases) {
    map.selection().setMode(c.mode);
    map.selection().setEpisode(c.episode);
    map.selection().setLevel(c.level);
    EXPECT_EQ(map.levelFilePath(), c.path);
  }
  // The loop leaves mode 3, episode 2, level 1 selected, so this is the file loadLevel looks for.
  // The tutorial event also counts from one but without leading zeros: level_3_2_start.
  WriteLevel("brim/levels_hardcore/level_03_02.xml", LevelParts());
  map.loadLevel();
  EXPECT_EQ(map.uiState(), UiState::kPlaying);
  EXPECT_EQ(map.flow().speed(), 1.0f);
  EXPECT_EQ(map.economy().lives(), 1.0f);  // hardcore
  EXPECT_EQ(BrimTutorial::Instance()->events, (std::vector<std::u16string>{u"level_3_2_start"}));
  EXPECT_EQ(BrimTutorial::Instance()->rewinds, 1);
}

TEST_F(LevelLoad, LivesAndStartGold) {
  // The same file is started in each mode, so the difference in lives comes from the mode alone.
  for (int32_t mode : {0, 1, 2, 3}) {
    map.selection().setMode(mode);
    Start();
    EXPECT_EQ(map.economy().lives(), mode == 3 ? 1.0f : 25.0f);
    EXPECT_EQ(map.economy().startLives(), map.economy().lives());
  }
  struct Case {
    float bonus;
    int32_t gold;
  };
  // The gold is the budget of 100 raised by the bonus: 0.25 gives 125, and 0.333 gives 133.3, of
  // which 133 remains. The budget itself stays at 100.
  const Case cases[] = {{0.0f, 100}, {0.25f, 125}, {0.333f, 133}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bonus);
    // The score is reset so that the gold compared below comes from this pass. The file is then
    // parsed directly, from the path the last Start left, with the bonus set by hand.
    map.economy().score()->reset();
    map.economy().setStartBudgetBonus(c.bonus);
    ASSERT_TRUE(map.parseLevelXml(map.selection().levelPath()));
    EXPECT_EQ(map.economy().budget(), 100);
    EXPECT_EQ(map.economy().score()->gold, c.gold);
    EXPECT_EQ(map.economy().score()->startGold, c.gold);
    EXPECT_EQ(map.economy().score()->shownGold, c.gold);
  }
  // A bought map-wide upgrade adds lives and start gold, except in hardcore.
  map.services().setUpgradeCatalogue(std::make_unique<UpgradeCatalogue>());
  // Target -1 makes the upgrade map-wide. Its one step turns 25 lives into 30 and 100 gold into
  // 125.
  map.services().upgradeCatalogue()->loadFromText(
      "<upgrades><upgrade id=\"2\" section=\"1\"><targets><target id=\"-1\"/></targets><steps>"
      "<step cost_r=\"5\"><attributes><p name=\"maxHP\" value=\"5\"/><p name=\"startBudget\" value=\"25\"/>"
      "</attributes></step></steps></upgrade></upgrades>");
  // Upgrade levels count from zero, so level 0 means that the first step has been bought.
  map.services().progress()->setUpgradeLevel(2, 0);
  struct Bought {
    int32_t mode;
    float lives;
    int32_t gold;
  };
  // The bonus of 0.333 left by the loop above must not show here. Hardcore ends at exactly 100
  // gold, so starting a level does not carry over a bonus set earlier.
  for (const Bought& b : {Bought{1, 30.0f, 125}, Bought{3, 1.0f, 100}}) {
    SCOPED_TRACE(b.mode);
    map.selection().setMode(b.mode);
    Start();
    EXPECT_EQ(map.economy().lives(), b.lives);
    EXPECT_EQ(map.economy().score()->gold, b.gold);
  }
}

TEST_F(LevelLoad, SpotMarkersIconsArtAndBoughtSpots) {
  Start();
  ASSERT_NE(map.content().mapLayer(), nullptr);
  // The markers follow the order of the level's spots and are named # plus the index. The same
  // name is the key under which a bought spot is stored.
  const std::vector<BrimFrameEntry*>& markers = map.content().mapLayer()->spots;
  ASSERT_EQ(markers.size(), 2u);
  // Type 2 shows its image, centred on the spot; a type outside 0-2 shows image 0.
  EXPECT_EQ(markers[0]->name, u"#0");
  EXPECT_EQ(markers[0]->image, spotImages[2]);
  EXPECT_EQ(markers[0]->record, map.content().spots()[0]);
  EXPECT_EQ(markers[0]->layerIndex, -1);
  // The corner is the spot less half the image: 100 - 60 / 2 = 70 and 200 - 30 / 2 = 185.
  EXPECT_EQ(markers[0]->x, 70.0f);
  EXPECT_EQ(markers[0]->y, 185.0f);
  EXPECT_EQ(markers[0]->width, 60.0f);
  EXPECT_EQ(markers[1]->name, u"#1");
  EXPECT_EQ(markers[1]->image, spotImages[0]);
  // Radius 1.5 and no damage or income parameters: three icons, 33 px apart, centred below.
  const std::vector<BrimFrameEntry*>& icons = map.content().spots()[0]->icons;
  ASSERT_EQ(icons.size(), 3u);
  // The middle icon keeps the spot's x of 100 and the others lie 33 to either side. Their y is the
  // spot's 200 plus 25.
  const float xs[3] = {67.0f, 100.0f, 133.0f};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(icons[k]->name, u"##");
    EXPECT_EQ(icons[k]->x, xs[k]);
    EXPECT_EQ(icons[k]->y, 225.0f);
    EXPECT_EQ(icons[k]->sortKey, 255.0f);
  }
  // This spot writes all three multipliers as 1 and gets no icons, while the first one leaves two
  // out and gets icons for them. A parameter left out is therefore not the same as a neutral 1.
  EXPECT_TRUE(map.content().spots()[1]->icons.empty());
  // The art's top-level pictures, the markers and icons, sorted by layer index; one ambience.
  int art = 0;
  for (const BrimFrameEntry* s : map.content().mapLayer()->sprites) art += s->name == u"bg" || s->name == u"^canopy";
  EXPECT_EQ(art, 2);
  // Two pictures, two markers and three icons. The fx layer is absent from this sum.
  EXPECT_EQ(map.content().mapLayer()->sprites.size(), 2u + 2u + 3u);
  // Markers have index -1, below the background's 0, so they come before it in the list. The
  // canopy has the highest index and comes last.
  EXPECT_EQ(map.content().mapLayer()->sprites.front()->layerIndex, -1);
  EXPECT_EQ(map.content().mapLayer()->sprites.back()->name, u"^canopy");
  ASSERT_EQ(map.content().ambientEmitters().size(), 1u);
  EXPECT_EQ(map.content().ambientEmitters()[0]->x, 30.0f);
  EXPECT_EQ(map.content().ambientEmitters()[0]->y, 40.0f);

  // Bought earlier: image 0 whatever the type, and built on without paying.
  map.services().progress()->addOwnedSpot(u"#0", map.selection().episode(), map.selection().level());
  // The ownership recorded above takes effect when the level is started again; the spots already
  // built are not looked at in between.
  Start();
  // Type 2 would show image 2, as it did before the purchase, so image 0 can only come from the
  // ownership.
  EXPECT_EQ(map.content().mapLayer()->spots[0]->image, spotImages[0]);
  EXPECT_TRUE(map.content().spots()[0]->free);
  EXPECT_EQ(map.content().ambientEmitters().size(), 1u);  // the old level's went
}

TEST_F(LevelLoad, AFileThatCannotMakeALevelNeverStarts) {
  using Edit = std::function<void(LevelParts&)>;
  // A file of "-" removes the level, any other text replaces it whole, and an empty string applies
  // the edit to the default parts. The edit is null for the first two kinds and must not be called
  // there.
  struct Case {
    const char* what;
    std::string file;  // the whole file when not empty
    Edit edit;
  };
  const Case cases[] = {
      {"missing file", "-", nullptr},
      {"not well-formed", "<map><li>", nullptr},
      {"no map root", "<level><budget>5</budget></level>", nullptr},
      {"a coordinate that is not a number", "", [](LevelParts& p) { p.points += "<p id=\"3\" x=\"nan\" y=\"1\"/>"; }},
      {"an infinite anchor", "", [](LevelParts& p) { p.links = "<l sid=\"1\" eid=\"2\" anchor_x=\"inf\"/>"; }},
      {"a link to a missing point", "", [](LevelParts& p) { p.links += "<l sid=\"2\" eid=\"9\"/>"; }},
      {"a wave from a missing point", "", [](LevelParts& p) { p.waves = "<wave spawn=\"9\"><u id=\"1\"/></wave>"; }},
      {"spawn -1 without a spawn point", "",
       [](LevelParts& p) {
         // Neither point is marked as a spawn, but the goal and the link stay intact, so the
         // wave's spawn of -1 has nothing to resolve to.
         p.points = "<p id=\"1\" x=\"0\" y=\"0\"/><p id=\"2\" x=\"9\" y=\"0\"><param name=\"goal\" value=\"1\"/></p>";
         p.waves = "<wave spawn=\"-1\"><u id=\"1\"/></wave>";
       }},
      {"an entry naming no record", "", [](LevelParts& p) { p.waves = "<wave spawn=\"1\"><u id=\"99\"/></wave>"; }},
      {"waves without a goal", "",
       [](LevelParts& p) {
         // The default link ends at point 2, which is gone here. It has to be emptied in the next
         // step, or the level would be refused for the link instead of the lack of a goal.
         p.points = "<p id=\"1\" x=\"0\" y=\"0\"><param name=\"spawn\" value=\"1\"/></p>";
         p.links = "";
       }},
      {"a goal no spawn can reach", "", [](LevelParts& p) { p.links = ""; }},
      {"a goal only a spawn without waves can reach", "",
       [](LevelParts& p) {
         // Point 3 is a spawn linked to the goal, but the only wave still leaves from point 1,
         // which now has no link. Only spawns that waves use count towards reaching the goal.
         p.points += "<p id=\"3\" x=\"9\" y=\"9\"><param name=\"spawn\" value=\"1\"/></p>";
         p.links = "<l sid=\"3\" eid=\"2\"/>";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start();  // a good level first: nothing of it may stay
    // A failure inside Start does not stop this test, so this check does. Without a filled level,
    // the emptiness checks below would prove nothing.
    ASSERT_FALSE(map.content().points().empty());
    // The tutorial instance lives on from case to case. Its events are emptied and its rewinds
    // remembered, so that only what the failed load adds is measured.
    BrimTutorial::Instance()->events.clear();
    const int32_t rewinds = BrimTutorial::Instance()->rewinds;
    if (c.file == "-") {
      std::filesystem::remove(data.path() / "brim/levels_normal/level_01_01.xml");
    } else if (!c.file.empty()) {
      data.Write("brim/levels_normal/level_01_01.xml", c.file);
    } else {
      LevelParts parts;
      c.edit(parts);
      WriteLevel("brim/levels_normal/level_01_01.xml", parts);
    }
    // Start insists on success, so the failing load goes through loadLevel, which finds the file
    // from the selection and handles the failure itself.
    map.loadLevel();
    // The level select under a message that returns to it; never play, never a victory.
    EXPECT_EQ(map.uiState(), UiState::kModal);
    EXPECT_EQ(hudOf(map)->screenFlow().modalReturnState(), UiState::kLevelSelect);
    EXPECT_EQ(map.flow().speed(), 0.0f);
    EXPECT_EQ(map.content().mapLayer(), nullptr);
    EXPECT_TRUE(map.content().points().empty());
    EXPECT_TRUE(map.content().links().empty());
    EXPECT_TRUE(map.content().spots().empty());
    // The wave manager and the routes stay in place after a failure and only their contents go,
    // whereas the map layer becomes null.
    EXPECT_TRUE(map.content().waves()->waves.empty());
    EXPECT_TRUE(map.content().ambientEmitters().empty());
    EXPECT_TRUE(map.content().routes()->records().empty());
    EXPECT_TRUE(BrimTutorial::Instance()->events.empty());
    EXPECT_EQ(BrimTutorial::Instance()->rewinds, rewinds);
    // The empty level is never played, so it is never won either.
    map.services().setRunning(1);
    map.update(0.5f);
    map.services().setRunning(0);
    EXPECT_EQ(map.uiState(), UiState::kModal);
  }
  // A spot naming a tower record that does not exist starts empty; the level plays.
  LevelParts unknownTower;
  // The spot is added to the two default ones and is kept despite its unknown tower, hence three
  // spots below.
  unknownTower.spots += "<spot x=\"5\" y=\"5\"><param name=\"tower_id\" value=\"999\"/></spot>";
  Start(unknownTower);
  EXPECT_EQ(map.uiState(), UiState::kPlaying);
  EXPECT_EQ(map.content().spots().size(), 3u);
  // A spawn that cannot reach the goal is only logged while another can.
  LevelParts apart;
  // Point 3 has a wave but no link, while point 1 still leads to the goal. One spawn with waves
  // that gets through is enough to start.
  apart.points += "<p id=\"3\" x=\"9\" y=\"9\"><param name=\"spawn\" value=\"1\"/></p>";
  apart.waves += "<wave spawn=\"3\"><u id=\"2\"/></wave>";
  Start(apart);
  EXPECT_EQ(map.uiState(), UiState::kPlaying);
}

TEST_F(LevelLoad, NewTowersOrTheLevelBanner) {
  struct Case {
    const char* table;
    UiState state;
    bool banner;
  };
  // The third field decides the outcome. The second row ends in a carriage return, which must not
  // be read as an entry.
  const Case cases[] = {
      {"0;0;10000,20000\n", UiState::kUnlockMessage, false},  // the unlock message pauses the level
      {"0;0;\r\n", UiState::kPlaying, true},                  // nothing new: the level's title
      {"0;0;-1\n", UiState::kPlaying, false},                 // every record from here on: nothing shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    // A new board for each case keeps the banner of one case from being seen in the next.
    GameWindow board{worldtest::Listener(), worldtest::Input()};
    map.setBoard(&board);
    map.services().setUnlockTable(std::make_unique<BrimUnlockTable>(std::string(c.table)));
    map.selection().setMode(kModeNormal);
    Start();
    EXPECT_EQ(map.uiState(), c.state);
    EXPECT_EQ(map.flow().speed(), c.state == UiState::kUnlockMessage ? 0.0f : 1.0f);
    EXPECT_EQ(board.getBanner() != nullptr, c.banner);
    map.services().setUnlockTable(nullptr);
    // The map holds only a pointer to the board, which is destroyed at the end of this pass, so it
    // has to be detached first.
    map.setBoard(nullptr);
  }
}

TEST_F(LevelLoad, DefeatStoresTheGemsAndVictoryDoesNot) {
  Start();
  map.economy().score()->crystals = 7;
  map.economy().setLives(0.0f);  // no stars: the result window pays nothing that it would store
  map.showVictory();
  EXPECT_EQ(map.uiState(), UiState::kVictory);
  EXPECT_EQ(map.flow().afterShopAction(), AfterShopAction::kNextLevel);
  EXPECT_EQ(map.flow().speed(), 0.0f);
  EXPECT_EQ(map.services().progress()->getGems(), 0);
  // The score still holds the seven crystals, so the defeat below works on the same amount the
  // victory left unstored.
  worldtest::EnterState(map, UiState::kPlaying);  // another level, lost
  map.showDefeat();
  EXPECT_EQ(map.uiState(), UiState::kDefeat);
  EXPECT_EQ(map.flow().afterShopAction(), AfterShopAction::kRestartLevel);
  EXPECT_EQ(map.services().progress()->getGems(), 7);
}

TEST_F(LevelLoad, ArtPathFromTheLiText) {
  struct Case {
    std::string li, art;
  };
  // The path is cut at the last brim/data/ in the text, as the third case with two of them shows.
  // Text without it gives an empty path.
  const Case cases[] = {
      {"/brim/data/levels/t/art", "brim/data/levels/t/art"},
      {"C:/work/brim/data/levels/t/art", "brim/data/levels/t/art"},
      {"/brim/data/old/brim/data/levels/t/art", "brim/data/levels/t/art"},
      {"brim/data/levels/t/art", "brim/data/levels/t/art"},
      {"levels/t/art", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(levelArtPath(c.li), c.art) << c.li;
  // No art: the markers are still built.
  LevelParts parts;
  parts.li = "levels/t/art";
  Start(parts);
  // Only the two markers and three icons are left. Pictures and emitters both come from the art's
  // layers, so both are absent.
  EXPECT_EQ(map.content().mapLayer()->sprites.size(), 2u + 3u);
  EXPECT_TRUE(map.content().ambientEmitters().empty());
}

}  // namespace
