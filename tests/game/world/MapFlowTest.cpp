// The level's side of the screen flow: its moves write the level's state, the speed and the
// shop's after-level action and tell the listener; what the player sees is the listener's
// answer, the level's own state when no screen is named.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/world/BrimMap.h"
#include "game/world/MapFlow.h"
#include "support/RecordingListener.h"
#include "support/Wiring.h"

namespace {

using worldtest::RecordingListener;

TEST(MapFlow, TheLevelsMovesTellTheListenerItsState) {
  struct Case {
    const char* what;
    std::function<void(BrimMap&)> move;
    LevelState state;
    UiState shown;
    float speed;  // 0.5: kept
    AfterShopAction afterShop;
    std::vector<std::string> heard;
  } cases[] = {
      {"loading",
       [](BrimMap& m) { m.enterLoading(); },
       LevelState::kLoading,
       UiState::kLoading,
       0.0f,
       AfterShopAction::kNothing,
       {"levelStateChanged 3"}},
      {"the file read",
       [](BrimMap& m) { m.enterLevel(); },
       LevelState::kPlaying,
       UiState::kPlaying,
       0.5f,
       AfterShopAction::kNothing,
       {"levelStateChanged 0"}},
      {"played",
       [](BrimMap& m) { m.enterPlay(); },
       LevelState::kPlaying,
       UiState::kPlaying,
       1.0f,
       AfterShopAction::kNothing,
       {"levelStateChanged 0"}},
      {"won",
       [](BrimMap& m) { m.endLevel(true); },
       LevelState::kWon,
       UiState::kVictory,
       0.0f,
       AfterShopAction::kNextLevel,
       {"levelStateChanged 1"}},
      {"lost",
       [](BrimMap& m) { m.endLevel(false); },
       LevelState::kLost,
       UiState::kDefeat,
       0.0f,
       AfterShopAction::kRestartLevel,
       {"levelStateChanged 2"}},
      {"paused",
       [](BrimMap& m) { m.pauseForMenu(); },
       LevelState::kNone,
       UiState::kNone,
       0.0f,
       AfterShopAction::kNothing,
       {}},  // the pause menu is the screens' to show
  };
  RecordingListener& listener = RecordingListener::Installed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrimMap map{worldtest::Listener()};
    map.chooseSpeed(0.5f);
    map.aimSpell(2);
    listener.clear();
    c.move(map);
    EXPECT_EQ(map.flow().levelState(), c.state);
    EXPECT_EQ(map.uiState(), c.shown);
    EXPECT_EQ(map.flow().speed(), c.speed);
    EXPECT_EQ(map.flow().afterShopAction(), c.afterShop);
    EXPECT_EQ(map.flow().spellAimed(), c.state != LevelState::kLoading);  // a level start drops it
    EXPECT_EQ(listener.heard, c.heard);
    // A screen the listener names over the level is what the player sees, until it goes.
    listener.shown = UiState::kPauseMenu;
    EXPECT_EQ(map.uiState(), UiState::kPauseMenu);
    listener.clear();
    EXPECT_EQ(map.uiState(), c.shown);
  }
}

}  // namespace
