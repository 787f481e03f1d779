// The upgrade shop: plates by stored level and balance, buying, the low-balance dialog,
// hardcore, scrolling, dragging, the tutorial's block, the reset and the shop's releases.
#include <gtest/gtest.h>
#include <algorithm>

#include <memory>
#include <string>

#include "ScreensFixture.h"
#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/BMFont.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/TextLayer.h"
#include "game/model/GameMode.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDShopWindow.h"
#include "game/screens/TabStrip.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/FeatureConfig.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "support/FlowStates.h"
#include "support/ServicesFixture.h"
#include "support/Wiring.h"

namespace {

using Journal = std::vector<std::string>;

// One step is written for each cost, so {10, 20, 30} makes three steps priced 10, 20 and 30 in
// cost_r. The icon "a" has to match the "icons/a" layer SetUp writes. The default target -1 stands
// for an upgrade that is available; upgrade 21 passes 123 to get one that is not.
std::string Upgrade(int id, int section, const std::vector<int>& costs, int target = -1) {
  std::string steps;
  for (int c : costs) steps += "<step cost_g=\"0\" cost_r=\"" + std::to_string(c) + "\"/>";
  return "<upgrade id=\"" + std::to_string(id) + "\" section=\"" + std::to_string(section) +
         "\" icon=\"a\"><targets><target id=\"" + std::to_string(target) + "\"/></targets><steps>" + steps +
         "</steps></upgrade>";
}

using screenstest::Answering;

// The shop is the real one; the rest are noted and stand in.
class Screens : public HUDScreenFactory {
 public:
  // The journal is borrowed. It belongs to the fixture and must stay alive as long as the HUD can
  // still ask for a window.
  explicit Screens(Journal* journal) : journal_(journal) {}
  HUDWindow* mainMenu() override { return Note("main menu"); }
  HUDWindow* levelSelect() override { return Note("levels"); }
  HUDWindow* episodeSelect() override { return Note("episodes"); }
  // Only the caption is noted, not the text. The window answers "ok" wherever it is clicked, so a
  // tap at any point confirms the dialog.
  HUDWindow* dialog(const std::u16string& caption, const std::u16string&) override {
    journal_->push_back("dialog " + base::ToNarrowString(caption, base::CODEPAGE_UTF8));
    return new Answering(u"ok");
  }

 private:
  // The empty answer means a click on one of these windows asks the HUD for nothing.
  HUDWindow* Note(const std::string& what) {
    journal_->push_back(what);
    return new Answering(u"");
  }
  Journal* journal_;
};

// A stored level counts from zero: -1 is nothing bought, 0 the first step, so the next price is
// the step at level + 1. The map comes from the base class and outlives the members declared here,
// which is why TearDown drops the HUD that points at the journal and the spy that points at the
// played list.
class Shop : public worldtest::ServicesTest, public screenstest::ScreenPieces {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    map.setBoard(&board);  // the board shows the map, as the one the game makes
    file::InstallImageContainerOpeners();
    // The points the tests tap come from these rectangles. buy_ac spans x 745 to 855 and y 197 to
    // 253, so its centre is (800, 225); down_in is centred on (887, 640), up_in on (887, 175),
    // back_ac on (100, 720), return_ac on (280, 720) and reset_premium_points on (800, 720). Move
    // a layer and the taps must move with it.
    std::string layers = Layer("back_header", 0, 0, 1024, 110) + Layer("back_footer", 0, 660, 1024, 108) +
                         Layer("text/caption", 312, 20, 400, 60) + Layer("text/gems", 760, 30, 220, 50) +
                         Layer("gem_icon", 930, 41, 28, 28) + Layer("tabs/up_button_ac", 300, 120, 180, 50) +
                         Layer("tabs/up_button_in", 300, 120, 180, 50) + Layer("item_plate/Layer_1", 25, 170, 820, 95) +
                         Layer("item_plate/stars/clear_star", 502, 201, 206, 28) +
                         Layer("item_plate/buy_ac", 745, 197, 110, 56) + Layer("item_plate/buy_in", 745, 197, 110, 56) +
                         Layer("item_plate/grem", 712, 212, 26, 26) + Layer("icons/a", 0, 0, 70, 70) +
                         Layer("scroll/bar", 865, 201, 44, 418) + Layer("scroll/slider_in", 867, 221, 40, 60) +
                         Layer("button/up_in", 865, 155, 44, 40) + Layer("button/down_in", 865, 625, 44, 30) +
                         Layer("button/back_ac", 20, 690, 160, 60) + Layer("button/return_ac", 200, 690, 160, 60) +
                         Layer("button/reset_premium_points", 700, 690, 200, 60);
    // Ten stars, enough for upgrade 5 with its ten steps, 20 apart from x 505 to 685. The zero is
    // part of the fixed prefix, so the tenth layer is named star_010.
    for (int k = 1; k <= 10; ++k)
      layers += Layer("item_plate/stars/star_0" + std::to_string(k), 505 + 20 * (k - 1), 205, 20, 20);
    data.Write("brim/shop/layers.xml", "<Layers>" + layers + "</Layers>");
    // The slot number becomes a single character, so the names stay digits only up to ten slots.
    for (int i = 0; i < GameWindow::kFontCount; ++i)
      board.fonts[i] = resource::ResourceManager::Instance()->Get<render::BMFont>(u"s" + std::u16string(1, u'0' + i));
    w9::SoundTags::Instance()->requested = &played;
    Switches(true, true);
    StartProgress();
    map.services().setUpgradeCatalogue(std::make_unique<UpgradeCatalogue>());
    // Section 0: five plates; section 1: four; section 2: none available.
    map.services().upgradeCatalogue()->loadFromText(
        "<upgrades>" + Upgrade(1, 0, {10}) + Upgrade(2, 0, {10, 20, 30}) + Upgrade(3, 0, {5, 50}) +
        Upgrade(4, 0, {40}) + Upgrade(5, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) + Upgrade(11, 1, {1}) +
        Upgrade(12, 1, {1}) + Upgrade(13, 1, {1}) + Upgrade(14, 1, {1}) + Upgrade(21, 2, {1}, 123) + "</upgrades>");
    // The HUD has to exist before hudOf(map) can take the factory, and the factory has to be in
    // place before a test opens a screen.
    map.services().setScreenData(std::make_unique<HUD>());
    hudOf(map)->setFactory(new Screens(&journal));
    map.selection().setMode(kModeNormal);
    worldtest::EnterState(map, UiState::kMainMenu);
    Balance(0);
  }
  // The HUD goes first, while the journal its factory writes to is still there. The sound tags and
  // the feature switches are shared by the whole program, so they are put back here or the next
  // test would inherit them.
  void TearDown() override {
    map.services().setScreenData(nullptr);
    w9::SoundTags::Instance()->requested = nullptr;
    FeatureConfig::Instance()->loadText("");
    BrimTutorial::Destroy();
    ServicesTest::TearDown();
  }
  // Both switches are written each time, so a test that changes one must also pass the value it
  // wants for the other. The tests call this before opening the shop.
  void Switches(bool reset, bool dialog) {
    FeatureConfig::Instance()->loadText(
        std::string("<config><features><feature name=\"reset_premium_points\" is_active=\"") + (reset ? "1" : "0") +
        "\"/><feature name=\"low_premium_points_dialog\" is_active=\"" + (dialog ? "1" : "0") +
        "\"/></features></config>");
  }
  // The balance is held twice, in the running score and in the stored progress. Setting both keeps
  // them equal, so a test can check that a purchase lowers the two together.
  void Balance(int gems) {
    map.economy().score()->crystals = gems;
    map.services().progress()->setGems(gems);
  }
  // The shop opened as the HUD opens it, on the stack: from the title screen with "back_ac"
  // (mode 0), after a level's end with "return_ac" (mode 1).
  HUDShopWindow* Open(int32_t returnMode) {
    // The state comes first because the screen flow refuses a move its table does not hold for the
    // current state. The update then lets the new window join the stack; without it top() would
    // not yet be the shop, and the cast does not check. The stack keeps the window, so the pointer
    // is good only until it is popped.
    worldtest::EnterState(map, returnMode == 0 ? UiState::kMainMenu : UiState::kVictory);
    hudOf(map)->showShop(returnMode);
    hudOf(map)->update(0.0f);
    return static_cast<HUDShopWindow*>(hudOf(map)->top());
  }
  // Press, move and release at one point, as the board passes them on.
  void Tap(int x, int y) {
    // The events go through the board's input rather than straight to the window, so state changes
    // and dialog answers run as they do in play. A purchase happens on the release, so both halves
    // are needed.
    worldtest::Input().onTouchDown(map, x, y);
    worldtest::Input().onTouchUp(map, x, y);
  }
  // One character for each star in plate order, 1 for a visible one: upgrade 2 at level 1 reads
  // "110".
  static std::string Stars(const ShopItemPlate& p) {
    std::string s;
    for (const std::unique_ptr<layer::ImageLayer>& star : p.stars) s += star->IsVisible() ? '1' : '0';
    return s;
  }
  // Only the second colour component is looked at, so the exact shade may change as long as it
  // stays below one half for a price out of reach.
  static bool Red(const ShopItemPlate& p) { return p.price->GetColor().y < 0.5f; }
  // A button the window does not have counts as not visible, so a false result does not tell a
  // hidden button from a missing one.
  static bool Visible(const HUDWindow& w, const std::u16string& button) {
    const BrimButtonFrame* b = w.findButton(button);
    return b != nullptr && b->visible;
  }
  // Buy-button centre of the n-th plate while the list stands at its top.
  static int BuyY(int n) { return 225 + 99 * n; }

  GameWindow board{worldtest::Listener(), worldtest::Input()};
  Journal journal;
  std::vector<std::u16string> played;
};

TEST_F(Shop, PlateShowsTheStoredLevelAndTheBalance) {
  // Opened once and owned here, outside the loop, so that it outlives every plate built from it.
  std::unique_ptr<file::ImageContainer> layout(file::FileManager::Instance()->OpenImageContainer(u"brim/shop"));
  struct Case {
    int id, level, gems;
    std::string stars;
    std::u16string description;
    bool complete, red;
  } cases[] = {
      {1, -1, 10, "000000", u"upgrade_1_step0", false, false},  // one step: six stars, hidden until bought
      {1, 0, 10, "111111", u"upgrade_1_complete", true, false},
      {2, -1, 5, "000", u"upgrade_2_step0", false, true},
      {2, 0, 25, "100", u"upgrade_2_step1", false, false},
      {2, 1, 25, "110", u"upgrade_2_step2", false, true},
      {2, 2, 0, "111", u"upgrade_2_complete", true, false},
      {5, 3, 1, "1111000000", u"upgrade_5_step4", false, false},
  };
  // Upgrade 2 costs 10, 20 and 30. At level 0 the next price is 20, within 25; at level 1 it is
  // 30, so the price turns red; at level 2 nothing is left to buy, and price and button are
  // hidden. A balance equal to the price is enough, as upgrade 1 shows with 10 for 10.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id * 100 + c.level);
    map.services().progress()->setUpgradeLevel(c.id, c.level);
    map.services().progress()->setGems(c.gems);
    // The level and gems are set before the plate is built, because no refresh is asked for
    // afterwards.
    ShopItemPlate plate(layout.get(), *map.services().upgradeCatalogue()->findById(c.id));
    EXPECT_EQ(Stars(plate), c.stars);
    EXPECT_EQ(plate.description->GetText(), c.description);
    EXPECT_EQ(plate.complete, c.complete ? 1 : 0);
    EXPECT_EQ(plate.price->IsVisible(), !c.complete);
    EXPECT_EQ(plate.buyNormal->IsVisible(), !c.complete);
    if (!c.complete) {
      EXPECT_EQ(Red(plate), c.red);
      EXPECT_EQ(plate.affordable, c.red ? 0 : 1);
    }
  }
}

// The count carries the HUD's gem sign where the layout puts it, on the board after the header
// that would cover it, and leaves with the shop.
TEST_F(Shop, TheGemCountCarriesTheGemSignOverTheHeader) {
  HUDShopWindow* shop = Open(0);
  ASSERT_NE(shop->gemIcon, nullptr);
  EXPECT_EQ(shop->gemIcon->GetPosition().x, 930.0f);
  EXPECT_EQ(shop->gemIcon->GetPosition().y, 41.0f);
  // A reference to the board's live child list, not a copy, so the search after the pop sees the
  // change.
  const layer::Layer::ChildList& drawn = board.GetLayer()->GetChildren();
  const auto header = std::find(drawn.begin(), drawn.end(), shop->header.get());
  const auto sign = std::find(drawn.begin(), drawn.end(), shop->gemIcon.get());
  ASSERT_NE(sign, drawn.end());
  // Later children are drawn on top. A missing header would give end(), which is not before the
  // sign, so that case fails here too.
  EXPECT_LT(header, sign);
  // Kept only to compare addresses. The pop may destroy the layer, so this pointer must not be
  // followed afterwards.
  const layer::Layer* icon = shop->gemIcon.get();
  hudOf(map)->popWindow();
  EXPECT_EQ(std::find(drawn.begin(), drawn.end(), icon), drawn.end());
}

TEST_F(Shop, BuyingTheFirstStepSpendsTheWholeBalance) {
  Balance(10);
  HUDShopWindow* shop = Open(0);
  ASSERT_EQ(shop->plates.size(), 5u);
  // Drops whatever opening the shop has played, so that only the purchase is heard below.
  played.clear();
  Tap(800, BuyY(1));  // upgrade 2, first step for 10
  EXPECT_EQ(played, std::vector<std::u16string>{u"simple"});
  EXPECT_EQ(map.economy().score()->crystals, 0);
  EXPECT_EQ(map.services().progress()->getGems(), 0);
  EXPECT_EQ(map.services().progress()->getUpgradeLevel(2), 0);
  // The test never asks for a save: the purchase itself must have written the profile.
  EXPECT_NE(ProfilesFile().find("<upgrade id=\"2\" level=\"0\"/>"), std::string::npos);
  const ShopItemPlate& bought = *shop->plates[1];
  EXPECT_EQ(Stars(bought), "100");
  EXPECT_EQ(bought.description->GetText(), u"upgrade_2_step1");
  // One purchase must refresh all five plates, not just the one bought. With nothing left even the
  // next step of upgrade 5, priced 1, is out of reach.
  for (const std::unique_ptr<ShopItemPlate>& p : shop->plates) EXPECT_TRUE(Red(*p)) << p->upgradeId;
  // The crystal count follows at the next update.
  hudOf(map)->update(0.1f);
  EXPECT_EQ(shop->gemsText->GetText(), u"0");
}

TEST_F(Shop, TooFewCrystalsOpenTheDialogOnlyWithItsSwitch) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    Switches(true, on);
    // One short of the 10 that the first step of upgrade 1 costs.
    Balance(9);
    HUDShopWindow* shop = Open(0);
    journal.clear();
    shop->plates[0]->buy();
    EXPECT_EQ(journal, on ? Journal{"dialog gemShopDialogTitle"} : Journal{});
    EXPECT_EQ(map.uiState(), on ? UiState::kShopGemsDialog : UiState::kShop);
    EXPECT_EQ(map.economy().score()->crystals, 9);
    EXPECT_EQ(map.services().progress()->getUpgradeLevel(1), -1);
    // A dialog just shown may still be waiting to join the stack. The first clear removes what is
    // on it, the update lets the waiting window in, and the second clear removes that too, so the
    // next round starts empty.
    hudOf(map)->clearWindows();
    hudOf(map)->update(0.0f);
    hudOf(map)->clearWindows();
  }
}

TEST_F(Shop, HardcoreShowsAndRaisesTheStoredLevel) {
  map.services().progress()->setUpgradeLevel(2, 1);
  map.selection().setMode(kModeHardcore);
  Balance(100);
  HUDShopWindow* shop = Open(0);
  const ShopItemPlate& plate = *shop->plates[1];
  EXPECT_EQ(Stars(plate), "110");
  EXPECT_EQ(plate.description->GetText(), u"upgrade_2_step2");
  Tap(800, BuyY(1));
  // Level 1 is stored, so the step bought is the third one, for 30: 100 - 30 = 70. Had the plate
  // used the level hardcore reports, -1, it would have charged 10.
  EXPECT_EQ(map.economy().score()->crystals, 70);
  EXPECT_EQ(map.services().progress()->getStoredUpgradeLevel(2), 2);
  EXPECT_EQ(map.services().progress()->getUpgradeLevel(2), -1);  // the bonuses still ignore it
  EXPECT_EQ(Stars(plate), "111");
  EXPECT_EQ(plate.complete, 1);
}

TEST_F(Shop, ScrollingWithFiveAndFourPlates) {
  HUDShopWindow* shop = Open(0);
  ASSERT_EQ(shop->plates.size(), 5u);
  EXPECT_TRUE(shop->scrollBar->root->IsVisible());
  EXPECT_TRUE(Visible(*shop, u"down_in"));
  EXPECT_TRUE(Visible(*shop, u"up_in"));
  // Each arrow press moves a quarter, and the position is held between 0 and 1. The wheel moves
  // delta / 1024 with positive values going up: 120 takes 0.75 to about 0.633, while -4096 would
  // add 4 and stops at 1.
  struct Step {
    int x, y;  // an arrow; (0, delta) for the wheel
    float position;
  } steps[] = {{887, 640, 0.25f},
               {887, 640, 0.5f},
               {887, 640, 0.75f},
               {887, 640, 1.0f},
               {887, 640, 1.0f},
               {887, 175, 0.75f},
               {0, 120, 0.75f - 120.0f / 1024.0f},
               {0, -4096, 1.0f}};
  for (const Step& s : steps) {
    if (s.x == 0) {
      worldtest::Input().onWheel(map, s.y);
    } else {
      EXPECT_EQ(hudOf(map)->click(s.x, s.y), u"");
    }
    EXPECT_FLOAT_EQ(shop->scrollBar->position, s.position) << s.x << "," << s.y;
    // Position 1 lifts the list by 210, two rows of 105. The slider travels 243 down from 221, so
    // at 0.25 the list stands at -52.5 and the slider at 281.75.
    EXPECT_FLOAT_EQ(shop->list->GetPosition().y, -2.0f * s.position * 105.0f);
    EXPECT_FLOAT_EQ(shop->scrollBar->sliderY(), s.position * 243.0f + 221.0f);
  }
  // The second tab: four plates, nothing scrolls.
  worldtest::Input().onTouchDown(map, 500, 150);
  EXPECT_EQ(shop->state, 1);
  ASSERT_EQ(shop->plates.size(), 4u);
  // The first tab was left at position 1, so this also shows that changing tabs brings the list
  // back to its top.
  EXPECT_FLOAT_EQ(shop->scrollBar->position, 0.0f);
  EXPECT_FALSE(shop->scrollBar->root->IsVisible());
  EXPECT_FALSE(Visible(*shop, u"down_in"));
  worldtest::Input().onWheel(map, -120);
  EXPECT_FLOAT_EQ(shop->scrollBar->position, 0.0f);
  EXPECT_FLOAT_EQ(shop->list->GetPosition().y, 0.0f);
  EXPECT_EQ(hudOf(map)->click(887, 640), u"");
  EXPECT_FLOAT_EQ(shop->list->GetPosition().y, 0.0f);
  // The third tab is disabled (nothing in it is available) and stands on the second's spot.
  EXPECT_EQ(shop->tabs->items[2]->enabled, 0);
  worldtest::Input().onTouchDown(map, 500, 150);
  EXPECT_EQ(shop->state, 1);
}

TEST_F(Shop, ADragFromTheScrollColumnNeverBuys) {
  Balance(100);
  HUDShopWindow* shop = Open(0);
  // The press lands in the scroll column, x 865 to 909, and the drag belongs to the scroll bar
  // until the release, wherever the pointer goes. Letting go over a buy button therefore buys
  // nothing.
  worldtest::Input().onTouchDown(map, 880, 400);
  worldtest::Input().onTouchMove(map, 800, BuyY(0));
  EXPECT_EQ(shop->dragState, 2);
  worldtest::Input().onTouchUp(map, 800, BuyY(0));
  EXPECT_EQ(map.economy().score()->crystals, 100);
  EXPECT_EQ(shop->dragState, 0);
  // The counterpart: a press outside the column leaves the plates listening. The plate under the
  // pointer at the release is the one bought, not the one under the press, so upgrade 1 goes for
  // 10.
  worldtest::Input().onTouchDown(map, 100, 400);
  worldtest::Input().onTouchMove(map, 800, BuyY(0));
  EXPECT_EQ(shop->plates[0]->hovered, 1);
  worldtest::Input().onTouchUp(map, 800, BuyY(0));
  EXPECT_EQ(map.economy().score()->crystals, 90);
  EXPECT_EQ(map.services().progress()->getUpgradeLevel(1), 0);
}

TEST_F(Shop, ReturnModesShowOneWayOut) {
  for (int32_t mode : {0, 1}) {
    HUDShopWindow* shop = Open(mode);
    EXPECT_EQ(map.uiState(), UiState::kShop);
    EXPECT_EQ(Visible(*shop, u"back_ac"), mode == 0);
    EXPECT_EQ(Visible(*shop, u"return_ac"), mode == 1);
    EXPECT_TRUE(Visible(*shop, u"reset_premium_points"));
    hudOf(map)->popWindow();
  }
  // Set before the shop is opened again, so the new window is built with the switch off.
  Switches(false, true);
  EXPECT_FALSE(Visible(*Open(0), u"reset_premium_points"));
}

TEST_F(Shop, TheTutorialsBlockSilencesTabsAndButtonsNotPlates) {
  Balance(100);
  HUDShopWindow* shop = Open(0);
  hudOf(map)->shopBlock = 1;
  played.clear();
  // Called on the window itself, so the empty answer is the shop's own and not the HUD's.
  EXPECT_EQ(shop->click(100, 720), u"");  // back_ac
  EXPECT_EQ(shop->click(887, 640), u"");
  EXPECT_TRUE(played.empty());
  EXPECT_FLOAT_EQ(shop->scrollBar->position, 0.0f);
  worldtest::Input().onTouchDown(map, 500, 150);
  EXPECT_EQ(shop->state, 0);
  EXPECT_EQ(shop->plates.size(), 5u);
  // Plates still sell under the block: 100 - 10 = 90.
  Tap(800, BuyY(0));
  EXPECT_EQ(map.economy().score()->crystals, 90);
}

TEST_F(Shop, ResetRefundsAndRefreshesInEveryMode) {
  for (const int32_t mode : {1, 3}) {
    SCOPED_TRACE(mode);
    map.selection().setMode(mode);
    worldtest::EnterState(map, UiState::kMainMenu);
    Balance(100);
    HUDShopWindow* shop = Open(0);
    // The two taps buy the steps for 10 and 20, which leaves 70 and level 1. The reset has to give
    // back those 30 and return the level to -1, so the second mode starts from the same numbers.
    Tap(800, BuyY(1));
    Tap(800, BuyY(1));
    EXPECT_EQ(map.economy().score()->crystals, 70);
    EXPECT_EQ(Stars(*shop->plates[1]), "110");
    journal.clear();
    Tap(800, 720);  // reset_premium_points
    EXPECT_EQ(journal, Journal{"dialog reset_shop_title"});
    EXPECT_EQ(map.uiState(), UiState::kUpgradeReset);
    // Lets the dialog join the stack; otherwise the next tap would reach the shop beneath it.
    hudOf(map)->update(0.0f);
    Tap(10, 10);  // the dialog answers "ok"
    EXPECT_EQ(map.uiState(), UiState::kShop);
    // Only the dialog is popped. The same shop window stays and refreshes its plates, so the
    // pointer taken before the reset is still good.
    EXPECT_EQ(hudOf(map)->top(), shop);
    EXPECT_EQ(map.economy().score()->crystals, 100);
    EXPECT_EQ(map.services().progress()->getGems(), 100);
    EXPECT_EQ(map.services().progress()->getStoredUpgradeLevel(2), -1);
    EXPECT_EQ(Stars(*shop->plates[1]), "000");
    EXPECT_EQ(shop->plates[1]->description->GetText(), u"upgrade_2_step0");
    hudOf(map)->clearWindows();
    hudOf(map)->update(0.0f);
    hudOf(map)->clearWindows();
  }
}

TEST_F(Shop, LeavingTheShop) {
  struct Case {
    std::u16string name;  // the button released
    std::u16string target;
    AfterShopAction afterShop;
    Journal shown;
    bool popped;
  } cases[] = {
      {u"back_ac", u"mmenu", AfterShopAction::kNextLevel, {"main menu"}, true},
      {u"back_ac", u"levels", AfterShopAction::kNextLevel, {"levels"}, true},
      {u"back_ac", u"episodes", AfterShopAction::kNextLevel, {"episodes"}, true},
      {u"back_ac", u"game", AfterShopAction::kNextLevel, {}, false},
      {u"return_ac", u"game", AfterShopAction::kNextLevel, {"episodes"}, true},  // after the episode's last level
      {u"return_ac", u"game", AfterShopAction::kNothing, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::ToNarrowString(c.name + u" " + c.target, base::CODEPAGE_UTF8));
    worldtest::EnterState(map, UiState::kPlaying);
    // Ending a level as won leaves the next level as the action after the shop; the other branch
    // clears it. Both start from the playing state, before Open moves on to the state the shop is
    // entered from.
    if (c.afterShop == AfterShopAction::kNextLevel) map.endLevel(true);
    else map.leaveShopAfterLevel();
    HUDShopWindow* shop = Open(c.name == u"back_ac" ? 0 : 1);
    // Set after Open, so that the case's target is the one in force when the button is tapped.
    ScreenFlowProbe::setShopReturn(hudOf(map)->screenFlow(), c.target);
    journal.clear();
    Tap(c.name == u"back_ac" ? 100 : 280, 720);
    EXPECT_EQ(journal, c.shown);
    // The shop pointer is only compared, never followed, since the tap may have popped the window.
    EXPECT_EQ(hudOf(map)->top() == shop, !c.popped);
    if (c.name == u"return_ac") {
      // Holds for both return rows: the waiting action is used up on the way out, so it cannot run
      // a second time.
      EXPECT_EQ(map.flow().afterShopAction(), AfterShopAction::kNothing);
    }
    hudOf(map)->clearWindows();
    hudOf(map)->update(0.0f);
    hudOf(map)->clearWindows();
  }
}

}  // namespace
