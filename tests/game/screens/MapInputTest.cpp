// Presses and moves on the level map: the early wave call, the tower menu's spot items, the
// hover that feeds the range preview, and the spot hit test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/render/Texture.h"
#include "game/model/GameMode.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimWaves.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapDebug.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "support/ActorAccess.h"
#include "support/FlowStates.h"
#include "support/ServicesFixture.h"
#include "support/Wiring.h"

namespace {

using Strings = std::vector<std::u16string>;

// Sends presses, moves and releases at fixed pixels to the board input and checks what they do to
// gold, towers, spots, the menu, the sounds and the tutorial's events. SetUp makes a map in play
// with a small tower sheet, Spot adds markers to its layer, and the menu helpers put an already
// open menu into the actors' slot. A test then sets the gold, sends an input and reads the shared
// state back. Sounds and events pile up until they are cleared, so a comparison covers everything
// since the last clear.
class MapInput : public worldtest::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    WriteProfiles("<Profiles currentProfile=\"Ann\"><Profile name=\"Ann\"/></Profiles>");
    StartProgress();
    map.services().setRunning(1);
    // The purchase test asks the progress for a spot owned in episode 1, level 2, so these two
    // values and that query have to agree.
    map.selection().setEpisode(1);
    map.selection().setLevel(2);
    map.services().setScreenData(std::make_unique<HUD>());
    worldtest::EnterState(map, UiState::kPlaying);
    map.content().setWaves(std::make_unique<BrimWaveManager>());
    map.content().setWaveHints(std::make_unique<BrimWaveHints>());
    map.services().setFloatingIcons(std::make_unique<FloatingIcons>());
    map.content().setMapLayer(std::make_unique<BrimMapLayer>("", nullptr));
    // A bought spot is expected to switch to this image, so comparing image pointers tells a freed
    // marker from a locked one.
    map.content().mapLayer()->spotImages[0] = &freeImage;
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* sheets = doc.NewElement("data");
    doc.InsertEndChild(sheets);
    tinyxml2::XMLElement* towers = doc.NewElement("towers");
    sheets->InsertEndChild(towers);
    // Later rows stand first: the tower 10000 with its tiers 1 and 2, and one with in-tier steps.
    loadSheetTextAsXml(
        "id;parent;type;levelid;require;cost;r;tierUpdates;tierCost\n"
        "20000;-1;1;0;0;50;200;2;30\n"
        "10000;-1;1;0;0;70;300;0;0\n"
        "10001;10000;0;1;0;100;320;0;0\n"
        "10002;10000;0;2;1;150;340;0;0\n",
        towers, doc);
    // The tests count on these prices: 20000 builds for 50 and has two in-tier steps at 30 each,
    // while 10000 builds for 70 and its tiers cost 100 and 150. The document is local to SetUp and
    // the database outlives it, so the rows have to be read during construction.
    map.services().setProtoDatabase(std::make_unique<ProtoDatabase>(sheets));
    map.selection().setMode(kModeHardcore);  // every tower allowed
    w9::SoundTags::Instance()->requested = &sounds;
  }
  void TearDown() override {
    // SoundTags outlives the fixture, so its pointer to the sounds member has to be taken back
    // before that member is destroyed.
    w9::SoundTags::Instance()->requested = nullptr;
    // The tutorial is a shared instance too: left alive, it would carry its recorded events into
    // the next test.
    BrimTutorial::Destroy();
    ServicesTest::TearDown();
  }

  // A 20 x 20 marker of the map layer centred on the point, priced in gold and crystals.
  BrimFrameEntry* Spot(float cx, float cy, int32_t gold, int32_t crystals) {
    tinyxml2::XMLDocument doc;
    doc.Parse("<spot x=\"0\" y=\"0\"/>");
    auto* def = new SpotDef(doc.RootElement());
    def->cost_gold = gold;
    def->cost_real = crystals;
    // A spot without any price starts free; a price in either currency makes it locked.
    def->free = gold == 0 && crystals == 0;
    map.content().addSpot(def);
    auto* marker = new BrimFrameEntry();
    // The name is made after addSpot, so the first spot is "#1". It has room for one digit, which
    // holds for up to nine spots in a test; a tenth would be named "#:".
    marker->name = u"#" + std::u16string(1, static_cast<char16_t>(u'0' + map.content().spots().size()));
    marker->image = &lockedImage;
    marker->x = cx - 10.0f;
    marker->y = cy - 10.0f;
    marker->width = marker->height = 20.0f;
    // The record ties the marker to its definition; tests cast it back to SpotDef to read the free
    // flag or move the coordinates.
    marker->record = def;
    map.content().mapLayer()->sprites.push_back(marker);
    map.content().mapLayer()->spots.push_back(marker);
    return marker;
  }
  // A menu as the release handler opens it, already open.
  BrimContextMenu* LockedMenu(BrimFrameEntry* spot) {
    auto* menu = new BrimContextMenu(map);
    menu->openForLockedSpot(spot);
    // The phase is set by hand because a press during kOpening closes the menu instead of reaching
    // an item.
    menu->phase = BrimContextMenu::kOpen;
    menu->arrange();
    // The slot takes ownership, so the returned pointer is good only until the slot is given
    // another menu or nullptr.
    map.actors().setContextMenu(std::unique_ptr<BrimContextMenu>(menu));
    return menu;
  }
  // A free-spot menu as the release handler opens it, already open.
  BrimContextMenu* FreeMenu(BrimFrameEntry* spot) {
    auto* menu = new BrimContextMenu(map);
    menu->openForSpot(spot);
    menu->phase = BrimContextMenu::kOpen;
    menu->arrange();
    map.actors().setContextMenu(std::unique_ptr<BrimContextMenu>(menu));
    return menu;
  }
  BrimContextMenu* TowerMenu(BrimTower* tower) {
    auto* menu = new BrimContextMenu(map);
    // This call also settles the menu's kind: kTierStep while the tower has in-tier steps left,
    // kTower otherwise.
    menu->openForTower(tower);
    menu->phase = BrimContextMenu::kOpen;
    menu->arrange();
    map.actors().setContextMenu(std::unique_ptr<BrimContextMenu>(menu));
    return menu;
  }
  // The press point of the menu's item of that value.
  static math::Point3 ItemPoint(const BrimContextMenu& menu, int32_t value) {
    for (const BrimContextMenuItem* item : menu.items) {
      // The point comes from the menu's own layout, so the tests need no pixel positions for the
      // items, but arrange has to have run first.
      if (item->value == value) return menu.pointAt(item->angle, menu.radius * menu.edgeFactor());
    }
    // A value that no item carries gives a point far off the board, so the press misses and the
    // caller's checks fail.
    return math::Point3(-1000.0f, -1000.0f, 0.0f);
  }
  void Press(const math::Point3& p) {
    // The casts drop the fraction, so the press lands less than a pixel from the computed point.
    worldtest::Input().onTouchDown(map, static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
  }
  void DropMenu() { map.actors().setContextMenu(nullptr); }
  Strings Events() const { return BrimTutorial::Instance()->events; }

  render::Image freeImage;
  render::Image lockedImage;
  Strings sounds;
};

TEST_F(MapInput, LockedSpotIsBoughtOnlyWithBothPrices) {
  struct Case {
    const char* what;
    int32_t gold, crystals;
    bool bought;
  };
  // The price is 150 gold and 5 crystals. Each refused case is short by one in a single currency,
  // and the last has exactly enough, so both balances end at 0.
  const Case cases[] = {
      {"too few crystals", 200, 4, false},
      {"too little gold", 149, 9, false},
      {"enough of both", 150, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimFrameEntry* spot = Spot(512.0f, 384.0f, 150, 5);
    BrimContextMenu* menu = LockedMenu(spot);
    map.economy().score()->gold = c.gold;
    map.economy().score()->crystals = c.crystals;
    sounds.clear();
    BrimTutorial::Instance()->events.clear();
    // Taken before the press, so a refused purchase can be shown to leave the saved profile
    // untouched.
    const std::string before = ProfilesFile();
    worldtest::Input().onTouchDown(map, 512, 464);  // the item, below the spot
    // The menu closes whether or not the spot was bought, unlike the free-spot menu, which stays
    // open when a tower is too dear.
    EXPECT_EQ(menu->phase, BrimContextMenu::kClosing);
    const auto* def = static_cast<SpotDef*>(spot->record);
    EXPECT_EQ(def->free, c.bought);
    if (c.bought) {
      EXPECT_EQ(map.economy().score()->gold, 0);
      EXPECT_EQ(map.economy().score()->crystals, 0);
      EXPECT_EQ(spot->image, &freeImage);
      EXPECT_TRUE(map.services().progress()->isSpotOwned(spot->name, 1, 2));
      // The name holds only ASCII characters, so copying it unit by unit into a narrow string
      // loses nothing.
      EXPECT_NE(ProfilesFile().find("<spot name=\"" + std::string(spot->name.begin(), spot->name.end()) + "\""),
                std::string::npos);
      EXPECT_EQ(sounds, (Strings{u"buySpot", u"context_out"}));
      EXPECT_EQ(Events(), Strings{u"buildspot_bought"});
    } else {
      EXPECT_EQ(map.economy().score()->gold, c.gold);
      EXPECT_EQ(map.economy().score()->crystals, c.crystals);
      EXPECT_EQ(spot->image, &lockedImage);
      EXPECT_EQ(ProfilesFile(), before);
      EXPECT_EQ(sounds, Strings{u"context_out"});
    }
    map.actors().setContextMenu(nullptr);
  }
}

TEST_F(MapInput, APressWhileTheMenuOpensOrBesideItClosesIt) {
  struct Case {
    const char* what;
    int32_t phase;
    int32_t x, y;
  };
  const Case cases[] = {
      {"on the item while opening", BrimContextMenu::kOpening, 512, 464},
      {"on the empty area", BrimContextMenu::kOpen, 600, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimContextMenu* menu = LockedMenu(Spot(512.0f, 384.0f, 10, 0));
    menu->phase = c.phase;
    // This covers the price of 10, so an unchanged 100 means the press never reached the item, not
    // that the purchase was refused for lack of gold.
    map.economy().score()->gold = 100;
    worldtest::Input().onTouchDown(map, c.x, c.y);
    EXPECT_EQ(menu->phase, BrimContextMenu::kClosing);
    EXPECT_EQ(map.economy().score()->gold, 100);
    map.actors().setContextMenu(nullptr);
  }
}

TEST_F(MapInput, CallingTheWavesEarlyPaysTwoGoldASecond) {
  // The icon covers 100 to 140 across and 200 to 240 down, so the press at (120, 220) hits its
  // middle.
  auto* hint = new BrimFrameEntry();
  hint->x = 100.0f;
  hint->y = 200.0f;
  hint->width = hint->height = 40.0f;
  map.content().waveHints()->icons.push_back(hint);
  map.content().waveHints()->deadline = 10.0f;
  map.content().waves()->elapsed = 2.4f;
  map.economy().score()->gold = 5;
  struct Case {
    int32_t uiBlock;
    UiState uiState;
    bool called;
  };
  // The tutorial's blocks 1 and 2 swallow the press, as does any screen but play.
  for (const Case& c : {Case{1, UiState::kPlaying, false}, Case{2, UiState::kPlaying, false},
                        Case{0, UiState::kPauseMenu, false}, Case{3, UiState::kPlaying, true}}) {
    SCOPED_TRACE(c.uiBlock * 10 + stateCode(c.uiState));
    hudOf(map)->uiBlock = c.uiBlock;
    worldtest::EnterState(map, c.uiState);
    worldtest::Input().onTouchDown(map, 120, 220);
    // A swallowed press leaves gold, icons and sounds as they were, so the next case starts from
    // the same state. The paying case has to come last because it uses up the hint.
    if (!c.called) {
      EXPECT_EQ(map.economy().score()->gold, 5);
      EXPECT_EQ(map.content().waveHints()->icons.size(), 1u);
      EXPECT_TRUE(sounds.empty());
      continue;
    }
    // The deadline of 10.0 less the elapsed 2.4 leaves 7.6 s. At two gold a second that is 15.2,
    // paid as 15 on top of the 5 already there.
    EXPECT_EQ(map.economy().score()->gold, 20);  // 7.6 s early
    // The wave clock jumps to the deadline, so the waiting time that was paid for is really
    // skipped.
    EXPECT_FLOAT_EQ(map.content().waves()->elapsed, 10.0f);
    EXPECT_TRUE(map.content().waveHints()->icons.empty());
    ASSERT_EQ(map.services().floatingIcons()->icons.size(), 1u);
    const FloatingIcons::Icon* icon = map.services().floatingIcons()->icons[0];
    EXPECT_EQ(icon->text, u"+ 15");
    EXPECT_EQ(icon->kind, 4);
    EXPECT_EQ(icon->x, 120.0f);
    EXPECT_EQ(icon->y, 220.0f);
    EXPECT_EQ(sounds, Strings{u"simple"});
    EXPECT_EQ(Events(), Strings{u"wave_forced"});
  }
}

TEST_F(MapInput, MovesSetTheMenusHover) {
  BrimContextMenu* menu = LockedMenu(Spot(512.0f, 384.0f, 10, 0));
  worldtest::Input().onTouchMove(map, 512, 464);
  // This is the point where the purchase test presses the buy item, whose value is 1; -1 stands
  // for no item under the pointer.
  EXPECT_EQ(menu->hoverValue, 1);
  worldtest::Input().onTouchMove(map, 700, 700);
  EXPECT_EQ(menu->hoverValue, -1);
  // The move reaches the tutorial as well, even while a menu is open.
  EXPECT_EQ(BrimTutorial::Instance()->pointerX, 700);
}

TEST_F(MapInput, TheFreeSpotMenuBuildsWhatThePlayerCanAfford) {
  BrimFrameEntry* spot = Spot(512.0f, 384.0f, 0, 0);
  BrimContextMenu* menu = FreeMenu(spot);
  // The amount lies between the two prices, so one menu shows both a refusal and a purchase, and
  // 60 - 50 leaves 10.
  map.economy().score()->gold = 60;  // 10000 costs 70, 20000 costs 50
  sounds.clear();
  Press(ItemPoint(*menu, 10000));
  EXPECT_EQ(menu->phase, BrimContextMenu::kOpen);  // too dear: still open
  EXPECT_TRUE(map.actors().towers().empty());
  Press(ItemPoint(*menu, 20000));
  ASSERT_EQ(map.actors().towers().size(), 1u);
  EXPECT_EQ(map.actors().towers()[0]->spot(), spot);
  // The marker is hidden, not removed. The spot search passes over hidden markers, so the place
  // cannot be built on twice, and a sale can show it again.
  EXPECT_FALSE(spot->visible);
  EXPECT_EQ(map.economy().score()->gold, 10);
  EXPECT_EQ(menu->phase, BrimContextMenu::kClosing);
  EXPECT_EQ(sounds, (Strings{u"buildTower", u"context_out"}));
  EXPECT_EQ(Events(), (Strings{u"tower_select", u"tower_built"}));
}

TEST_F(MapInput, TheTowerMenuSellsStepsAndUpgrades) {
  BrimFrameEntry* spot = Spot(512.0f, 384.0f, 0, 0);
  map.economy().score()->gold = 1000;
  BrimTower* stepper = map.buildTower(map.services().protoDatabase()->findProto(20000), spot);
  ASSERT_NE(stepper, nullptr);
  // In-tier steps left: the item buys a step at the kind's step price.
  BrimContextMenu* menu = TowerMenu(stepper);
  EXPECT_EQ(menu->kind, BrimContextMenu::kTierStep);
  EXPECT_EQ(menu->priceOf(1), 30.0f);
  // Set anew so that the cost of building does not enter the sum: one step at 30 leaves 70.
  map.economy().score()->gold = 100;
  Press(ItemPoint(*menu, 1));
  EXPECT_EQ(stepper->tierSteps(), 1);
  EXPECT_EQ(map.economy().score()->gold, 70);
  EXPECT_EQ(menu->phase, BrimContextMenu::kClosing);
  DropMenu();
  // Selling refunds half and shows the spot again.
  menu = TowerMenu(stepper);
  Press(ItemPoint(*menu, 0));
  EXPECT_TRUE(map.actors().towers().empty());
  EXPECT_TRUE(spot->visible);
  // Half of the build price of 50 is 25, and 70 + 25 gives 95. The step bought for 30 does not
  // count towards the refund; half of 80 would have given 110.
  EXPECT_EQ(map.economy().score()->gold, 95);
  // The menu is still there while it closes, so it must let go of the tower that was just sold.
  EXPECT_EQ(menu->tower, nullptr);
  DropMenu();
  // Without steps left the item upgrades at the shown chain price and resets the count.
  map.economy().score()->gold = 1000;
  BrimTower* tower = map.buildTower(map.services().protoDatabase()->findProto(10000), spot);
  ASSERT_NE(tower, nullptr);
  // This kind has no in-tier steps of its own, so a count is planted to show that the upgrade sets
  // it back to 0.
  ActorAccess::tierSteps(*tower) = 3;
  menu = TowerMenu(tower);
  EXPECT_EQ(menu->kind, BrimContextMenu::kTower);
  // The tower still stands at its base, so choosing tier 2 pays for tier 1 as well: 100 + 150 =
  // 250. From 300 gold that leaves 50.
  EXPECT_EQ(menu->priceOf(2), 250.0f);
  map.economy().score()->gold = 300;
  Press(ItemPoint(*menu, 2));
  EXPECT_EQ(tower->chosenTier(), 2);
  EXPECT_EQ(tower->tierSteps(), 0);
  EXPECT_EQ(map.economy().score()->gold, 50);
}

TEST_F(MapInput, ReleasesOnSpotsAndTowersOpenCloseAndSwapTheMenu) {
  map.economy().score()->gold = 1000;
  BrimFrameEntry* free1 = Spot(200.0f, 200.0f, 0, 0);     // "#1"
  BrimFrameEntry* locked2 = Spot(500.0f, 200.0f, 40, 2);  // "#2"
  BrimFrameEntry* free3 = Spot(800.0f, 200.0f, 0, 0);     // "#3"
  BrimFrameEntry* under = Spot(300.0f, 500.0f, 0, 0);     // "#4", a tower on it
  // Building hides the marker "#4", so a release near (300, 500) finds the tower and not the spot.
  BrimTower* tower = map.buildTower(map.services().protoDatabase()->findProto(10000), under);
  ASSERT_NE(tower, nullptr);
  struct Case {
    const char* what;
    int32_t forced;
    bool menuBefore;           // a menu open on free1 before the release
    int32_t x, y;              // the release, 30 px beside the spot or tower
    int32_t kind;              // of the menu after, -1 none
    const BrimFrameEntry* on;  // its spot (the tower's for a tower menu)
    int32_t phase;
    bool finished;  // the release also reached the top window
  };
  // Releases 30 px off centre are still hits, since a spot reaches 40 px and a tower just under
  // 50. The point (650, 400) is out of reach of them all.
  const Case cases[] = {
      {"a free spot", -1, false, 230, 200, BrimContextMenu::kFreeSpot, free1, BrimContextMenu::kOpening, false},
      {"a locked spot", -1, false, 500, 230, BrimContextMenu::kLockedSpot, locked2, BrimContextMenu::kOpening, false},
      {"a tower", -1, false, 300, 470, BrimContextMenu::kTower, under, BrimContextMenu::kOpening, true},
      {"nothing", -1, false, 650, 400, -1, nullptr, 0, true},
      {"the open menu's own spot closes it", -1, true, 200, 200, BrimContextMenu::kFreeSpot, free1,
       BrimContextMenu::kClosing, false},
      {"another spot drops the open menu", -1, true, 800, 200, -1, nullptr, 0, false},
      {"a tower drops the open menu", -1, true, 300, 500, -1, nullptr, 0, false},
      {"nothing keeps the open menu", -1, true, 650, 400, BrimContextMenu::kFreeSpot, free1, BrimContextMenu::kOpen,
       true},
      {"a spot the tutorial does not point at", 3, false, 200, 200, -1, nullptr, 0, false},
      {"the spot the tutorial points at", 3, false, 800, 200, BrimContextMenu::kFreeSpot, free3,
       BrimContextMenu::kOpening, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropMenu();
    // With -1 the tutorial forces nothing; with 3 only the third spot, "#3", may open a menu.
    map.tutorialRules().setForcedSpot(c.forced);
    if (c.menuBefore) FreeMenu(free1);
    // Cleared after the earlier menu is set up, so the list holds only what the release itself
    // asks for.
    sounds.clear();
    worldtest::Input().onTouchUp(map, c.x, c.y);
    // A release on another spot or on a tower only takes the open menu away. Opening one there
    // needs a further release, made with no menu open.
    if (c.kind < 0) {
      EXPECT_EQ(map.actors().contextMenu(), nullptr);
      continue;
    }
    ASSERT_NE(map.actors().contextMenu(), nullptr);
    const BrimContextMenu& menu = *map.actors().contextMenu();
    EXPECT_EQ(menu.kind, c.kind);
    EXPECT_EQ(menu.spot, c.on);
    EXPECT_EQ(menu.phase, c.phase);
    if (c.kind == BrimContextMenu::kTower) {
      EXPECT_EQ(menu.tower, tower);
      EXPECT_EQ(menu.centreX, tower->x());
      EXPECT_EQ(menu.centreY, tower->y());
    } else {
      // Adding half of the marker's 20 px turns its top-left corner into its centre, where a
      // spot's menu has to sit; a tower's menu takes the tower's own position.
      EXPECT_EQ(menu.centreX, c.on->x + 10.0f);
      EXPECT_EQ(menu.centreY, c.on->y + 10.0f);
    }
    if (c.phase == BrimContextMenu::kOpening) {
      EXPECT_EQ(sounds, Strings{u"context_in"});
    } else if (c.phase == BrimContextMenu::kClosing) {
      EXPECT_EQ(sounds, Strings{u"context_out"});
    }
  }
}

TEST_F(MapInput, TheTowerMenuOpensAndClosesOnItsTower) {
  map.economy().score()->gold = 1000;
  BrimFrameEntry* spot = Spot(400.0f, 400.0f, 0, 0);
  BrimTower* tower = map.buildTower(map.services().protoDatabase()->findProto(10000), spot);
  ASSERT_NE(tower, nullptr);
  worldtest::Input().onTouchUp(map, 400, 400);
  ASSERT_NE(map.actors().contextMenu(), nullptr);
  EXPECT_EQ(map.actors().contextMenu()->tower, tower);
  EXPECT_EQ(Events(), (Strings{u"tower_select"}));  // not the tutorial's third spot
  // The tap is 10 px off the tower and still counts as the same one, so it closes the menu instead
  // of dropping it.
  worldtest::Input().onTouchUp(map, 410, 400);
  EXPECT_EQ(map.actors().contextMenu()->phase, BrimContextMenu::kClosing);
  // A menu that has closed, not yet deleted by the draw, stands for no menu: the tap opens one.
  map.actors().contextMenu()->active = 0;
  worldtest::Input().onTouchUp(map, 400, 400);
  ASSERT_NE(map.actors().contextMenu(), nullptr);
  EXPECT_EQ(map.actors().contextMenu()->phase, BrimContextMenu::kOpening);
  EXPECT_EQ(map.actors().contextMenu()->active, 1);
  DropMenu();
  // The tutorial's spot at (896, 563) tells it the tower there was chosen.
  auto* def = static_cast<SpotDef*>(spot->record);
  // Only the definition moves; marker and tower stay at (400, 400), so the tap goes there. The
  // extra event therefore depends on the record's coordinates, not on where the player tapped.
  def->x = 896.0f;
  def->y = 563.0f;
  BrimTutorial::Instance()->events.clear();
  worldtest::Input().onTouchUp(map, 400, 400);
  EXPECT_EQ(Events(), (Strings{u"tower_select", u"tower_select_3"}));
}

TEST_F(MapInput, TowersAreFoundCloserThanFiftyPixels) {
  map.economy().score()->gold = 1000;
  BrimTower* tower = map.buildTower(map.services().protoDatabase()->findProto(10000), Spot(300.0f, 300.0f, 0, 0));
  ASSERT_NE(tower, nullptr);
  // The limit itself is outside: 49 px away hits and 50 px does not. For spots the limit of 40 px
  // still counts.
  EXPECT_EQ(map.findTowerAt(349, 300), tower);
  EXPECT_EQ(map.findTowerAt(350, 300), nullptr);
}

TEST_F(MapInput, PendingIncomeIsPaidAndOpensNoMenu) {
  map.economy().score()->gold = 1000;
  BrimTower* tower = map.buildTower(map.services().protoDatabase()->findProto(10000), Spot(300.0f, 300.0f, 0, 0));
  ASSERT_NE(tower, nullptr);
  tower->baseRecord()->goldIncome = 5;  // the base record is the current tier
  ActorAccess::income(*tower) = 3;      // never set in play: the tower pays its income at once
  // Reset after building, which cost 70, so the balance afterwards is the income alone.
  map.economy().score()->gold = 0;
  BrimContextMenu menu{map};
  menu.openForTower(tower);
  // Three pending payments of 5 gold make 15. Opening the menu collects them and sets the count to
  // 0, and the menu goes straight to closing without any items.
  EXPECT_EQ(map.economy().score()->gold, 15);
  EXPECT_EQ(tower->income(), 0);
  EXPECT_TRUE(menu.items.empty());
  EXPECT_EQ(menu.phase, BrimContextMenu::kClosing);
}

TEST_F(MapInput, SpotsAreFoundWithinFortyPixels) {
  BrimFrameEntry* spot = Spot(300.0f, 300.0f, 0, 0);
  struct Case {
    float dx;
    bool found;
  };
  // Exactly 40 px is still a hit, and half a pixel more is a miss.
  for (const Case& c : {Case{40.0f, true}, Case{40.5f, false}}) {
    EXPECT_EQ(map.content().mapLayer()->findSpriteNear(300.0f + c.dx, 300.0f), c.found ? spot : nullptr) << c.dx;
  }
  spot->visible = false;  // a spot under a tower
  EXPECT_EQ(map.content().mapLayer()->findSpriteNear(300.0f, 300.0f), nullptr);
}

}  // namespace
