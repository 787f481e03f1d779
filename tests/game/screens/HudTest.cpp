// The HUD: its window stack, the routing of input, the overlay's texts, the show operations
// through a factory of fakes, and the spell buttons.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ScreensFixture.h"
#include "corvex/render/Texture.h"
#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDSpellButton.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/BrimWaves.h"
#include "game/world/FeatureConfig.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SpellSheet.h"
#include "support/FlowStates.h"
#include "support/ServicesFixture.h"
#include "support/Wiring.h"

namespace {

using Journal = std::vector<std::string>;

// A window that writes what reaches it and answers a fixed name where it has a button.
class FakeWindow : public HUDWindow {
 public:
  // The journal is borrowed and the destructor still writes to it, so it has to outlive each
  // window that was given it.
  FakeWindow(Journal* journal, std::string name) : journal_(journal), name_(std::move(name)) {}
  ~FakeWindow() override { journal_->push_back(name_ + " deleted"); }
  // The hook runs after the base update, so whatever it changes, such as clearing alive, comes
  // after the window's own step in the same call.
  void update(float dt) override {
    HUDWindow::update(dt);
    if (onUpdate) onUpdate();
  }
  // The entry is written before the hook, so anything the hook causes is journaled after the close
  // that caused it.
  void onClose() override {
    journal_->push_back(name_ + " close");
    if (whenClosing) whenClosing();
  }
  void onTouchMove(int32_t, int32_t) override { journal_->push_back(name_ + " move"); }
  void onTouchUp(int32_t, int32_t) override { journal_->push_back(name_ + " up"); }
  void onTouchDown(int32_t, int32_t) override { journal_->push_back(name_ + " down"); }
  void onWheel(int32_t) override { journal_->push_back(name_ + " wheel"); }
  void onChar(int32_t) override { journal_->push_back(name_ + " char"); }
  void onKeyDown(int32_t) override { journal_->push_back(name_ + " key"); }
  // No fake has a button under any point. A HUD that reports -1 over a spell button has therefore
  // asked the window and not its own buttons.
  int32_t hitTest(int32_t, int32_t) override { return -1; }
  std::u16string click(int32_t, int32_t) override { return answer; }

  std::function<void()> onUpdate;
  std::function<void()> whenClosing;
  std::u16string answer;

 private:
  Journal* journal_;
  std::string name_;
};

// Fixture for tests that drive a HUD of their own. It remembers each window by name, so a stack
// can be compared as a list of strings, bottom first.
class HudStack : public screenstest::ScreensTest {
 public:
  // Only windows that have joined the stack are listed. Those still pending are left out until an
  // update brings them in.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const std::unique_ptr<HUDWindow>& w : hud->screenFlow().stack()) names.push_back(Name(w.get()));
    return names;
  }
  // Pointers are compared and never followed, so entries for windows already deleted do no harm
  // here.
  std::string Name(HUDWindow* w) const {
    for (const auto& entry : made)
      if (entry.second == w) return entry.first;
    return "?";
  }
  // The caller passes the raw pointer on to the HUD, whose stack holds its windows in unique_ptr.
  // The entry in made owns nothing.
  FakeWindow* Make(const std::string& name) {
    auto* w = new FakeWindow(&journal, name);
    made.emplace_back(name, w);
    return w;
  }

  Journal journal;
  std::vector<std::pair<std::string, HUDWindow*>> made;
  // Declared after the journal so that it is destroyed first: the windows it deletes then still
  // write their last entry into a living journal.
  std::unique_ptr<HUD> hud = std::make_unique<HUD>();
};

TEST_F(HudStack, Scenarios) {
  struct Case {
    const char* what;
    std::function<void(HudStack&)> act;
    // The stack, bottom to top, after act and one further update. The journal below covers the
    // same span.
    std::vector<std::string> stackAfterUpdate;
    Journal journal;
  };
  const Case cases[] = {
      {"two pushes in one frame join in order",
       [](HudStack& t) {
         // A push only queues the window. The size checked before the update is still 1, for the
         // base alone.
         t.hud->pushWindow(t.Make("a"));
         t.hud->pushWindow(t.Make("b"));
         EXPECT_EQ(t.hud->screenFlow().stack().size(), 1u);
       },
       {"base", "a", "b"},
       {}},
      {"a window closing in its update pushes from its close",
       [](HudStack& t) {
         FakeWindow* closer = static_cast<FakeWindow*>(t.hud->screenFlow().stack().back().get());
         // The update sees the cleared flag, calls onClose and deletes the window. What onClose
         // pushes joins the stack within that same update, so "next" stands there with no second
         // one.
         closer->onUpdate = [closer] { closer->alive = 0; };
         closer->whenClosing = [&t] { t.hud->pushWindow(t.Make("next")); };
       },
       {"next"},
       {"base close", "base deleted"}},
      {"a pop right after a push takes the window below",
       [](HudStack& t) {
         t.hud->pushWindow(t.Make("pushed"));
         // A pop looks at the stack and not at the queue, so the base goes at once and "pushed"
         // joins at the next update. The journal shows a deletion without a close: popping does
         // not call onClose.
         t.hud->popWindow();
         EXPECT_TRUE(t.hud->screenFlow().stack().empty());  // the pushed one still waits
       },
       {"pushed"},
       {"base deleted"}},
      {"clearing takes the waiting windows too",
       [](HudStack& t) {
         t.hud->pushWindow(t.Make("waiting"));
         // Both the stack and the queue are emptied at once, the stack first. As with a pop, the
         // windows are deleted without onClose.
         t.hud->clearWindows();
         EXPECT_TRUE(t.hud->screenFlow().pending().empty());
       },
       {},
       {"base deleted", "waiting deleted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replacing the HUD deletes the windows left by the case before, which adds lines to the
    // journal. That is one reason it is cleared further down, just before the act.
    hud = std::make_unique<HUD>();
    // Old entries must go, since a new window may be allocated at the address of a deleted one and
    // would then be found under the wrong name.
    made.clear();
    hud->pushWindow(Make("base"));
    // A step of no time is enough to move the base from the queue to the stack, so each case
    // starts with one window standing.
    hud->update(0.0f);
    journal.clear();
    c.act(*this);
    hud->update(0.1f);
    EXPECT_EQ(Names(), c.stackAfterUpdate);
    EXPECT_EQ(journal, c.journal);
  }
  // Windows still waiting go with the HUD.
  hud = std::make_unique<HUD>();
  journal.clear();
  // No update follows, so the window is still in the queue when the HUD is destroyed.
  hud->pushWindow(Make("waiting"));
  hud.reset();
  EXPECT_EQ(journal, (Journal{"waiting deleted"}));
}

TEST_F(HudStack, RoutingAndTheTopWindowsAnswer) {
  WriteLayout("brim/ui", Layer("button/play_btn", 0, 0, 50, 50) + Layer("spell/s0", 100, 0, 70, 70) +
                             Layer("text/waves", 0, 0, 100, 20));
  // The fixture's own HUD was built before this layout was written, so a new one is made to pick
  // it up.
  hud = std::make_unique<HUD>();
  ASSERT_EQ(hud->spellSlots.size(), 1u);
  // The slot's name has lost its "spell/" prefix, and the button made in it answers clicks with
  // that short name.
  EXPECT_EQ(hud->spellSlots[0]->name, u"s0");
  ASSERT_EQ(hud->textRects.count(u"text/waves"), 1u);  // the overlay keeps the full name
  // One spell button in the slot, with a 70-pixel ready picture.
  map.services().setSpellSheet(std::make_unique<SpellSheet>());
  auto* row = new SpellSheetRow();
  row->image1 = std::make_unique<render::Image>();
  // No texture is needed, because only the size of the region counts for the hit area.
  row->image1->SetTextureRegion(nullptr, 70, 70, render::AtlasRect());
  map.services().spellSheet()->rows.emplace_back(row);
  map.services().setUnlockTable(std::make_unique<BrimUnlockTable>(std::string()));
  map.selection().setMode(kModeHardcore);  // hardcore allows every spell
  hud->addSpellButton(0);
  hud->addSpellButton(0);  // no second slot
  ASSERT_EQ(hud->spellButtons.size(), 1u);
  EXPECT_EQ(hud->spellButtons[0]->name, u"s0");
  // The slot starts at x 100 and is 70 wide and high, so (135, 35) is its centre. The play
  // button's centre is (25, 25) in the same way.
  EXPECT_EQ(hud->click(135, 35), u"s0");
  EXPECT_EQ(hud->hitTest(135, 35), 0);
  EXPECT_EQ(hud->click(25, 25), u"play_btn");

  FakeWindow* below = Make("below");
  FakeWindow* topWindow = Make("top");
  hud->pushWindow(below);
  hud->pushWindow(topWindow);
  // Both windows have to join the stack first, as the HUD routes input to the stack.
  hud->update(0.0f);
  journal.clear();
  hud->onWheel(1);
  hud->onKeyDown(2);
  hud->onChar(3);
  hud->onTouchDown(0, 0);
  hud->onTouchUp(0, 0);
  hud->onTouchMove(0, 0);
  // Wheel, key and char reach each window in the stack, from the bottom up. The three touch events
  // reach the top window alone.
  EXPECT_EQ(journal, (Journal{"below wheel", "top wheel", "below key", "top key", "below char", "top char", "top down",
                              "top up", "top move"}));
  // With a window up only its answer counts, over a spell button too.
  EXPECT_EQ(hud->click(135, 35), u"");
  EXPECT_EQ(hud->hitTest(135, 35), -1);
  topWindow->answer = u"ok";
  EXPECT_EQ(hud->click(135, 35), u"ok");
  // The HUD goes first, so its spell button is gone before the sheet and the unlock table it was
  // made from are taken away.
  hud.reset();
  map.services().setSpellSheet(nullptr);
  map.services().setUnlockTable(nullptr);
}

TEST_F(HudStack, OverlayTexts) {
  map.content().setWaves(std::make_unique<BrimWaveManager>());
  for (int i = 0; i < 12; ++i) {
    auto* wave = new BrimWaveProto();
    // The total shown is 10, not 12: a wave linked to another does not count as a group of its
    // own.
    wave->linked = i < 10 ? -1 : 0;  // ten groups, two linked waves
    map.content().waves()->waves.push_back(wave);
  }
  struct Case {
    // The wave shown is the finished count plus one, held at the total: 0 gives 1, 9 gives 10, and
    // 10 would give 11 but stays at 10.
    int finished;
    // The text under "mana" is made from the lives. Decimals appear only where needed: 20.0 reads
    // 20, while 7.5 and 12.25 keep theirs.
    float lives, start;
    const char16_t* waves;
    const char16_t* mana;
  } cases[] = {
      {0, 20.0f, 20.0f, u"game_wave 1/10", u"20/20"},
      {9, 7.5f, 20.0f, u"game_wave 10/10", u"7.5/20"},       // the last group runs
      {10, 12.25f, 25.0f, u"game_wave 10/10", u"12.25/25"},  // after it: never above the total
  };
  for (const Case& c : cases) {
    map.content().waves()->finishedGroups = c.finished;
    map.economy().setLives(c.lives);
    map.economy().setStartLives(c.start);
    hud->updateWaves();
    hud->updateMana();
    EXPECT_EQ(*hud->findText(u"text/waves"), c.waves);
    EXPECT_EQ(*hud->findText(u"text/mana"), c.mana);
  }
  map.economy().createScore();
  // The score reaches the overlay through the map, so the HUD has to be handed to the services.
  // From here the fixture's own pointer is null and hudOf(map) must be used.
  map.services().setScreenData(std::move(hud));
  map.economy().score()->addCrystals(12);  // the score refreshes the overlay
  EXPECT_EQ(*hudOf(map)->findText(u"text/crystals"), u"12");
  // Thirty are added, but one tick, even of zero time, shows just 4: the text moves towards the
  // real sum in steps.
  map.economy().score()->addGold(30);
  map.economy().score()->tick(0.0f);
  EXPECT_EQ(*hudOf(map)->findText(u"text/coins"), u"4");  // the shown gold counts up
  map.services().setScreenData(nullptr);
}

// Records the screens asked for, and the UI state each was made in: the map's, or that of
// the HUD given.
class FakeScreens : public HUDScreenFactory {
 public:
  // Pass the HUD when it is not the one held by the map's services; otherwise the state is read
  // from the map. Neither pointer is owned.
  explicit FakeScreens(Journal* journal, const HUD* hud = nullptr) : journal_(journal), hud_(hud) {}
  HUDWindow* mainMenu() override { return Note("main menu"); }
  HUDWindow* episodeSelect() override { return Note("episodes"); }
  HUDWindow* levelSelect() override { return Note("levels"); }
  HUDWindow* shop(int32_t mode) override { return Note("shop " + std::to_string(mode)); }
  HUDWindow* profiles() override { return Note("profiles"); }
  HUDWindow* splash() override { return Note("splash"); }
  HUDWindow* unlockMessage(const std::vector<int32_t>& ids) override {
    return Note("unlock " + std::to_string(ids.size()));
  }
  // Two states are written: first the return state handed over, then, by Note, the one current
  // while the window is made.
  HUDWindow* message(const std::u16string&, const std::u16string&, UiState r) override {
    return Note("message " + std::to_string(stateCode(r)));
  }
  HUDWindow* dialog(const std::u16string&, const std::u16string&) override { return Note("dialog"); }
  HUDWindow* input() override { return Note("input"); }
  HUDWindow* profileResetConfirm() override { return Note("reset"); }

 private:
  HUDWindow* Note(const std::string& what) {
    // Read while the show operation is still running, which is what tells a state set before the
    // factory call from one set after it.
    const UiState state = hud_ != nullptr ? hud_->uiState() : Game::getMap()->uiState();
    journal_->push_back(what + " in state " + std::to_string(stateCode(state)));
    // Being separate from the test's journal, it also keeps these windows' deletions out of the
    // lines the tests compare.
    static Journal gone;  // the windows may outlive the factory (the board's slot)
    return new FakeWindow(&gone, what);
  }
  Journal* journal_;
  const HUD* hud_;
};

TEST_F(HudStack, ShowOperationsSetTheirStates) {
  // This HUD is the fixture's own and not the map's, so the factory is told to read its state
  // directly.
  hud->setFactory(new FakeScreens(&journal, hud.get()));
  ScreenFlow& flow = hud->screenFlow();
  // Each from a state it is shown from; the state each window is made in says whether the
  // operation sets its own before or after.
  struct Case {
    UiState from;
    std::function<void(HUD&)> show;
    // The whole journal line expected. When its number is the code of the starting state, the
    // operation changes state only after making the window: profiles are made in 7, the main
    // menu's code.
    std::string made;
    UiState state;
  } cases[] = {
      {UiState::kSplash, [](HUD& h) { h.showMainMenu(); }, "main menu in state 7", UiState::kMainMenu},  // before
      {UiState::kMainMenu, [](HUD& h) { h.showEpisodeSelect(); }, "episodes in state 5", UiState::kEpisodeSelect},
      {UiState::kEpisodeSelect, [](HUD& h) { h.showLevelSelect(); }, "levels in state 6", UiState::kLevelSelect},
      {UiState::kVictory, [](HUD& h) { h.showShop(1); }, "shop 1 in state 8", UiState::kShop},
      {UiState::kMainMenu, [](HUD& h) { h.showProfiles(); }, "profiles in state 7", UiState::kProfiles},  // after
      {UiState::kNone, [](HUD& h) { h.showSplash(); }, "splash in state -1", UiState::kSplash},
      {UiState::kPlaying,
       [](HUD& h) {
         h.showUnlockMessage({1, 2});
       },
       "unlock 2 in state 0", UiState::kUnlockMessage},
      {UiState::kProfiles, [](HUD& h) { h.showMessage(u"c", u"t", UiState::kProfiles); }, "message 13 in state 13",
       UiState::kModal},
      {UiState::kShop, [](HUD& h) { h.showDialog(u"c", u"t", UiState::kShopGemsDialog); }, "dialog in state 8",
       UiState::kModal},
      {UiState::kPlaying, [](HUD& h) { h.showSpellGemsDialog(u"c", u"t"); }, "dialog in state 0",
       UiState::kSpellGemsDialog},
      {UiState::kShop, [](HUD& h) { h.showShopGemsDialog(u"c", u"t"); }, "dialog in state 8", UiState::kShopGemsDialog},
      {UiState::kShop, [](HUD& h) { h.showUpgradeReset(u"c", u"t"); }, "dialog in state 8", UiState::kUpgradeReset},
      {UiState::kMainMenu, [](HUD& h) { h.showInput(UiState::kNewProfileName, u"mmenu"); }, "input in state 14",
       UiState::kNewProfileName},  // before
      {UiState::kProfiles, [](HUD& h) { h.showInput(UiState::kRenameProfile); }, "input in state 15",
       UiState::kRenameProfile},
      {UiState::kPlaying, [](HUD& h) { h.showProfileResetConfirm(); }, "reset in state 0", UiState::kPlaying},
  };
  for (const Case& c : cases) {
    worldtest::EnterState(flow, c.from);
    // Cleared after the starting state is entered, so the one line compared comes from the show
    // operation alone.
    journal.clear();
    c.show(*hud);
    EXPECT_EQ(journal, Journal{c.made});
    EXPECT_EQ(hud->uiState(), c.state) << c.made;
  }
  // The HUD is never updated in this test, so each shown window stays in the queue and can be
  // counted here.
  EXPECT_EQ(flow.pending().size(), std::size(cases) - 1);  // the confirmation went to the board's slot
  ASSERT_NE(board.getConfirmation(), nullptr);
  // The later rename call named no return, and the name given with kNewProfileName is still the
  // one read.
  EXPECT_EQ(flow.nameInputReturn(), u"mmenu");

  // What else they write: a dialog's return, the profiles' name entry return, the speed.
  worldtest::EnterState(flow, UiState::kShop);
  // The UI state becomes kModal, and the third argument is kept apart as the state to return to.
  hud->showDialog(u"c", u"t", UiState::kShopGemsDialog);
  EXPECT_EQ(flow.modalReturnState(), UiState::kShopGemsDialog);
  worldtest::EnterState(flow, UiState::kShop);
  hud->showUpgradeReset(u"c", u"t");
  EXPECT_EQ(flow.modalReturnState(), UiState::kNone);
  worldtest::EnterState(flow, UiState::kMainMenu);
  hud->showProfiles();
  EXPECT_EQ(flow.nameInputReturn(), u"");
  for (const auto& stops : std::vector<std::function<void(HUD&)>>{[](HUD& h) { h.showUnlockMessage({}); },
                                                                  [](HUD& h) { h.showSpellGemsDialog(u"c", u"t"); }}) {
    worldtest::EnterState(flow, UiState::kPlaying);
    // The game is set running first, so a speed of zero afterwards can only come from the window
    // shown.
    map.chooseSpeed(1.0f);
    stops(*hud);
    EXPECT_EQ(map.flow().speed(), 0.0f);
  }
}

// ---- spell buttons ----

class SpellButtons : public worldtest::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    map.setBoard(&board);  // the board shows the map, as the one the game makes
    StartProgress();
    for (int i = 0; i < GameWindow::kFontCount; ++i)
      board.fonts[i] = resource::ResourceManager::Instance()->Get<render::BMFont>(u"f" + std::u16string(1, u'0' + i));
    // Sounds asked for are collected in the fixture's vector. The instance is shared and outlives
    // the fixture, so TearDown has to take this pointer back.
    w9::SoundTags::Instance()->requested = &played;
    tinyxml2::XMLDocument doc;
    doc.Parse("<data><units><unit id=\"500\" cooldown=\"10\"/><unit id=\"504\" cooldown=\"4\"/></units></data>");
    map.services().setProtoDatabase(std::make_unique<ProtoDatabase>(doc.RootElement()));
    map.services().setSpellSheet(std::make_unique<SpellSheet>());
    for (int id : {0, 4}) {
      auto* row = new SpellSheetRow();
      row->spellId = id;
      // The record id links the row to a unit in the document above: spell 0 takes the cooldown of
      // 10 from unit 500, spell 4 that of 4 from unit 504.
      row->recordId = 500 + id;
      row->gemPrice = 15;
      row->image1 = std::make_unique<render::Image>();
      row->image1->SetTextureRegion(nullptr, 140, 70, render::AtlasRect());  // drawn 70 wide
      map.services().spellSheet()->rows.emplace_back(row);
    }
    map.services().setScreenData(std::make_unique<HUD>());
    // No HUD is passed, because this one belongs to the map's services and the map's state is the
    // right one to record.
    hudOf(map)->setFactory(new FakeScreens(&journal));
    // The button is made directly and not through a slot of the HUD, so its place is set by hand.
    button.centreX = 100.0f;
    button.centreY = 100.0f;
  }
  void TearDown() override {
    w9::SoundTags::Instance()->requested = nullptr;
    ServicesTest::TearDown();
  }
  // The features are loaded into the shared instance, so a setting lasts until the next load,
  // beyond the case that made it.
  void Switches(bool recharge, bool dialog) {
    FeatureConfig::Instance()->loadText(std::string("<config><features>") +
                                        "<feature name=\"spell_recharge\" is_active=\"" + (recharge ? "1" : "0") +
                                        "\"/><feature name=\"low_premium_points_dialog\" is_active=\"" +
                                        (dialog ? "1" : "0") + "\"/></features></config>");
  }

  GameWindow board{worldtest::Listener(), worldtest::Input()};
  Journal journal;
  std::vector<std::u16string> played;
  HUDSpellButton button{0};
};

TEST_F(SpellButtons, HitArea) {
  // 140 x 70 drawn at 70 x 35 about (100, 100): edges in.
  struct Case {
    // Half the drawn size is 35 by 17.5, so x runs from 65 to 135 and y from 82.5 to 117.5. In
    // whole pixels 83 and 117 are hits and 118 is a miss.
    int x, y;
    bool hit;
  } cases[] = {{65, 100, true}, {135, 117, true}, {136, 100, false}, {100, 118, false}, {100, 83, true}};
  for (const Case& c : cases) EXPECT_EQ(button.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
  EXPECT_TRUE(button.clickTest(100, 100));
  HUDSpellButton boost(4);
  // Placed right under the tested point, so the refusal comes from the click rule and not from the
  // position.
  boost.centreX = boost.centreY = 100.0f;
  EXPECT_FALSE(boost.clickTest(100, 100));  // no tower stands
  // Without a usable ready picture: never hit.
  map.services().spellSheet()->rows[0]->image1->SetTextureRegion(nullptr, 0, 70, render::AtlasRect());
  EXPECT_FALSE(button.hitTest(100, 100));
  // The sheet has rows for spells 0 and 4 only, so this button finds no picture at all.
  HUDSpellButton unknown(3);
  EXPECT_FALSE(unknown.hitTest(0, 0));
}

TEST_F(SpellButtons, Recharge) {
  struct Case {
    // The game's speed scales the time that passes, and the rows build on one another: 10 stays 10
    // at speed 0, then loses 1 x 4, 2 x 2 and 2 x 1 to reach 0. Their order matters.
    float speed;
    float dt;
    float left;
  } cases[] = {{0.0f, 5.0f, 10.0f}, {1.0f, 4.0f, 6.0f}, {2.0f, 2.0f, 2.0f}, {2.0f, 1.0f, 0.0f}};
  button.startRecharge();
  EXPECT_EQ(button.state, 1);
  EXPECT_FLOAT_EQ(button.time, 10.0f);
  // The point is inside the picture, but a recharging button refuses the click.
  EXPECT_FALSE(button.clickTest(100, 100));
  for (const Case& c : cases) {
    map.chooseSpeed(c.speed);
    button.update(c.dt);
    EXPECT_FLOAT_EQ(button.time, c.left) << c.speed << " " << c.dt;
  }
  // The update that brings the time to zero also makes the button ready again.
  EXPECT_EQ(button.state, 0);
  EXPECT_TRUE(button.clickTest(100, 100));
}

TEST_F(SpellButtons, BuyingTheRecharge) {
  // With this upgrade at level 0 a gem price of 15 gives a price of 7. The cases are built round
  // that: 7 crystals pay exactly and leave 0, while 6 are one short and stay untouched.
  map.services().progress()->setUpgradeLevel(28, 0);
  EXPECT_EQ(button.price(), 7);
  struct Case {
    int crystals;
    // It matters only when the crystals fall short: on, the gems dialog opens; off, the offer
    // fails without a window or a change of state.
    bool dialogSwitch;
    bool bought;
    int crystalsAfter;
    Journal screens;
    UiState state;
  } cases[] = {
      {7, true, true, 0, {}, UiState::kPlaying},
      {6, true, false, 6, {"dialog in state 0"}, UiState::kSpellGemsDialog},
      {6, false, false, 6, {}, UiState::kPlaying},
  };
  for (const Case& c : cases) {
    Switches(true, c.dialogSwitch);
    worldtest::EnterState(map, UiState::kPlaying);
    map.chooseSpeed(1.0f);
    // Written directly and not added, so each case starts from its exact sum whatever the one
    // before left.
    map.economy().score()->crystals = c.crystals;
    journal.clear();
    // Puts the button back into its recharge, since a purchase in the case before has ended it.
    button.startRecharge();
    EXPECT_EQ(button.offerRecharge(), c.bought) << c.crystals;
    EXPECT_EQ(map.economy().score()->crystals, c.crystalsAfter) << c.crystals;
    EXPECT_EQ(journal, c.screens) << c.crystals;
    EXPECT_EQ(map.uiState(), c.state) << c.crystals;
    EXPECT_EQ(button.clickTest(100, 100), c.bought) << c.crystals;  // bought: selectable at once
    if (c.state == UiState::kSpellGemsDialog) {
      EXPECT_EQ(map.flow().speed(), 0.0f);
    }
  }
  // Switched off: nothing is offered.
  Switches(false, true);
  // Far more than the price, so the refusal can only come from the switch.
  map.economy().score()->crystals = 100;
  button.startRecharge();
  EXPECT_FALSE(button.offerRecharge());
  EXPECT_EQ(map.economy().score()->crystals, 100);
  FeatureConfig::Instance()->loadText("");
}

}  // namespace
