// The root board: pointer routing between the level map and the confirmation overlay, the
// overlays' life, and the debug keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/MapDebug.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"
#include "support/FlowStates.h"
#include "support/Wiring.h"

namespace {

using Journal = std::vector<std::string>;

// A window that writes what reaches it.
class ProbeWindow : public HUDWindow {
 public:
  // The journal is borrowed and must outlive the window, since even the destructor writes to it.
  // With closeOnUpdate the window closes itself at its first update.
  ProbeWindow(Journal* journal, std::string name, bool closeOnUpdate = false)
      : journal_(journal), name_(std::move(name)), closeOnUpdate_(closeOnUpdate) {}
  ~ProbeWindow() override { journal_->push_back(name_ + " deleted"); }
  void update(float) override {
    journal_->push_back(name_ + " update");
    // Clearing alive marks the window as closed but does not delete it; that is left to the owner,
    // once this call has returned.
    if (closeOnUpdate_) alive = 0;
  }
  void draw(render::Graphics*) override { journal_->push_back(name_ + " draw"); }
  void onTouchDown(int32_t x, int32_t y) override { Note("down", x, y); }
  void onTouchUp(int32_t x, int32_t y) override { Note("up", x, y); }
  void onTouchMove(int32_t x, int32_t y) override { Note("move", x, y); }

 private:
  // Writes entries such as "map down 10,20", so one comparison checks the receiver, the event, the
  // position and the order.
  void Note(const char* what, int32_t x, int32_t y) {
    journal_->push_back(name_ + " " + what + " " + std::to_string(x) + "," + std::to_string(y));
  }
  Journal* journal_;
  std::string name_;
  bool closeOnUpdate_;
};

// A board over a bare map whose HUD holds one probe window, so what the map passes on shows.
class RootBoard : public ::testing::Test {
 protected:
  // The bare map has no score until createScore() is called, and the debug key test writes gold
  // through it. The board owns the map; Game is handed a plain pointer to it.
  void SetUp() override {
    board.map = std::make_unique<BrimMap>(worldtest::Listener());
    board.map->setBoard(&board);
    board.map->services().setScreenData(std::make_unique<HUD>());
    hudOf(*board.map)->pushWindow(new ProbeWindow(&journal, "map"));
    hudOf(*board.map)->update(0.0f);  // a pushed window joins the stack at the HUD's next update
    board.map->economy().createScore();
    Game::setMap(board.map.get());
  }
  // Game's map pointer and the tutorial are global and outlast the test. They are cleared here,
  // while the board and its map still exist, so that no pointer to a deleted map is left behind.
  void TearDown() override {
    Game::setMap(nullptr);
    BrimTutorial::Destroy();
  }
  Journal journal;  // outlives the board, whose windows write to it as they go
  GameWindow board{worldtest::Listener(), worldtest::Input()};
};

// Coordinates lose their fraction, so 10.7, 20.2 arrives as 10,20. The order of the pair differs
// by receiver: the map gets the move before the press, the confirmation after it. A release on the
// map is followed by a move to -1,-1. An open confirmation keeps presses, releases and plain moves
// from the map, but a drag reaches both, map first.
TEST_F(RootBoard, PointerRouting) {
  using P = math::Point3;
  struct Case {
    const char* what;
    bool overlay;
    std::function<void(GameWindow&)> event;
    Journal expected;
  };
  const Case cases[] = {
      {"left press",
       false,
       [](GameWindow& b) { b.OnPress(P(10.7f, 20.2f, 0), 1); },
       {"map move 10,20", "map down 10,20"}},
      {"right press ignored", false, [](GameWindow& b) { b.OnPress(P(10, 20, 0), 2); }, {}},
      {"right release delivered",
       false,
       [](GameWindow& b) { b.OnRelease(P(10, 20, 0), 2); },
       {"map up 10,20", "map move -1,-1"}},
      {"move", false, [](GameWindow& b) { b.OnMove(P(5, 6, 0)); }, {"map move 5,6"}},
      {"drag", false, [](GameWindow& b) { b.OnDrag(P(5, 6, 0)); }, {"map move 5,6"}},
      {"press under the confirmation",
       true,
       [](GameWindow& b) { b.OnPress(P(3.9f, 4, 0), 1); },
       {"confirm down 3,4", "confirm move 3,4"}},
      {"right press under the confirmation", true, [](GameWindow& b) { b.OnPress(P(3, 4, 0), 3); }, {}},
      {"release under the confirmation", true, [](GameWindow& b) { b.OnRelease(P(3, 4, 0), 1); }, {"confirm up 3,4"}},
      {"move under the confirmation", true, [](GameWindow& b) { b.OnMove(P(3, 4, 0)); }, {"confirm move 3,4"}},
      {"drag moves both", true, [](GameWindow& b) { b.OnDrag(P(3, 4, 0)); }, {"map move 3,4", "confirm move 3,4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replacing the confirmation deletes the one from the previous row, which writes to the
    // journal, so the journal is cleared after this and not before.
    board.setConfirmation(c.overlay ? new ProbeWindow(&journal, "confirm") : nullptr);
    journal.clear();
    c.event(board);
    EXPECT_EQ(journal, c.expected);
  }
  // A plain move is remembered for hover effects; the map's press reaches the tutorial too.
  board.setConfirmation(nullptr);
  board.OnMove(P(77.9f, 88.1f, 0));
  EXPECT_EQ(board.lastPointerX, 77);
  EXPECT_EQ(board.lastPointerY, 88);
  board.OnPress(P(12, 13, 0), 1);
  EXPECT_EQ(BrimTutorial::Instance()->pointerX, 12);
  EXPECT_EQ(BrimTutorial::Instance()->pointerY, 13);
}

// The exact lists show order as well as content: the closed confirmation is deleted before the
// banner gets its update. They also show that the map's own window gets no update from this pass.
TEST_F(RootBoard, OverlaysAreDeletedOnceClosedAndWhenReplaced) {
  board.setConfirmation(new ProbeWindow(&journal, "confirm", true));
  board.setBanner(new ProbeWindow(&journal, "banner"));
  journal.clear();
  board.OnUpdate(0.1f);
  // Closed in its own update: gone in the same pass, never drawn again.
  EXPECT_EQ(journal, (Journal{"confirm update", "confirm deleted", "banner update"}));
  EXPECT_EQ(board.getConfirmation(), nullptr);
  // The banner is not drawn while a window is on the HUD's stack, so the window from SetUp has to
  // go before the draw can be checked.
  hudOf(*board.map)->clearWindows();
  journal.clear();
  board.OnAfterDraw(nullptr, nullptr);
  EXPECT_EQ(journal, (Journal{"banner draw"}));
  journal.clear();
  board.setBanner(new ProbeWindow(&journal, "second"));
  EXPECT_EQ(journal, (Journal{"banner deleted"}));
  journal.clear();
  board.setBanner(nullptr);
  EXPECT_EQ(journal, (Journal{"second deleted"}));
}

// The banner is drawn when the stack is empty, no window is waiting to join it and no confirmation
// is up. The waiting case matters because a pushed window reaches the stack one update later, and
// the banner would otherwise show for that frame.
TEST_F(RootBoard, TheBannerGivesWayToWindowsOverTheLevel) {
  HUD& hud = *hudOf(*board.map);
  struct Case {
    const char* what;
    int windows;  // on the stack
    bool pushed;  // a window pushed in this frame, not on the stack yet
    bool confirmation;
    Journal drawn;
  };
  const Case cases[] = {
      {"playing", 0, false, false, {"banner draw"}},
      {"a window up", 1, false, false, {}},
      {"a window pushed", 0, true, false, {}},
      {"a confirmation", 0, false, true, {"confirm draw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hud.clearWindows();
    // These windows go straight onto the stack, past the queue that pushWindow() uses, so that the
    // two cases stay apart.
    for (int i = 0; i < c.windows; ++i)
      ScreenFlowProbe::stack(hud.screenFlow()).push_back(std::make_unique<ProbeWindow>(&journal, "window"));
    if (c.pushed) hud.pushWindow(new ProbeWindow(&journal, "pushed"));
    board.setConfirmation(c.confirmation ? new ProbeWindow(&journal, "confirm") : nullptr);
    board.setBanner(new ProbeWindow(&journal, "banner"));
    journal.clear();
    board.OnAfterDraw(nullptr, nullptr);
    EXPECT_EQ(journal, c.drawn);
    // Hidden, the banner still runs its time.
    journal.clear();
    board.OnUpdate(0.0f);
    // The confirmation writes its own update in one of the cases, so the banner's entry is
    // searched for instead of comparing the whole journal.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "banner update"), journal.end());
    board.setConfirmation(nullptr);
    board.setBanner(nullptr);
  }
}

// The keys need both the flag and the playing state; either one missing leaves every value as it
// was set.
TEST_F(RootBoard, DebugKeysOnlyWithTheFlagWhilePlaying) {
  BrimMap& map = *board.map;
  struct Case {
    const char* what;
    uint8_t flag;
    UiState state;
    bool acts;
  };
  const Case cases[] = {
      {"flag clear", 0, UiState::kPlaying, false},
      {"in a menu", 1, UiState::kMainMenu, false},
      {"in the pause menu", 1, UiState::kPauseMenu, false},
      {"playing with the flag", 1, UiState::kPlaying, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map.debug().setDebugKeysEnabled(c.flag);
    worldtest::EnterState(map, c.state);
    // The values are set anew for each row, so a change seen below comes from this row's keys.
    // With the keys acting, lives and starting lives go from 3 to 100 and gold from 0 to 1000.
    map.economy().setLives(3.0f);
    map.economy().setStartLives(3.0f);
    map.economy().score()->gold = 0;
    map.debug().setDebugShowWaveTimes(0);
    map.debug().setDebugShowRanges(0);
    for (int key : {'h', 'm', '1', '3', 'q'}) board.OnKeyDown(key);
    EXPECT_EQ(map.economy().lives(), c.acts ? 100.0f : 3.0f);
    EXPECT_EQ(map.economy().startLives(), c.acts ? 100.0f : 3.0f);
    EXPECT_EQ(map.economy().score()->gold, c.acts ? 1000 : 0);
    EXPECT_EQ(map.debug().debugShowWaveTimes(), c.acts ? 1 : 0);
    EXPECT_EQ(map.debug().debugShowRanges(), c.acts ? 1 : 0);
  }
  // "w" ends the level in victory, "l" in defeat.
  worldtest::EnterState(map, UiState::kPlaying);
  board.OnKeyDown('w');
  EXPECT_EQ(map.uiState(), UiState::kVictory);
  EXPECT_EQ(map.flow().afterShopAction(), AfterShopAction::kNextLevel);
  // The victory took the map out of play, where the keys do nothing, so play is entered again
  // before the next one.
  worldtest::EnterState(map, UiState::kPlaying);
  board.OnKeyDown('l');
  EXPECT_EQ(map.uiState(), UiState::kDefeat);
  EXPECT_EQ(map.flow().afterShopAction(), AfterShopAction::kRestartLevel);
  EXPECT_EQ(map.flow().speed(), 0.0f);
}

}  // namespace
