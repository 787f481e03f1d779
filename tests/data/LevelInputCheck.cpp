// The first level of the data set played by presses and releases at the application's input
// listener, through the frame manager's routing to the root board and the map: a tower built
// through its spot's menu, upgraded and sold through its own menu, and a unit marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "DataRoot.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Render.h"
#include "corvex/scene/FrameManager.h"
#include "game/model/GameMode.h"
#include "game/screens/HUD.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"

namespace datacheck {
namespace {

class LevelInput : public SampleGameTest {
 protected:
  void SetUp() override {
    game = StartSampleGame("input");
    ASSERT_NE(game, nullptr);
    map = Game::getMap();
    input = game->GetFrameManager();
    ASSERT_EQ(input->OnUpdate(0.0f), CX_OK);  // the root board joins the frame stack
    // Past the start-up logos to the main menu, then the first level as the level select
    // starts it.
    hudOf(*map)->update(0.0f);
    for (int press = 0; press < 10 && map->uiState() == UiState::kSplash; ++press) Click(512, 384);
    ASSERT_EQ(map->uiState(), UiState::kMainMenu);
    map->selection().setMode(kModeNormal);
    map->selection().setEpisode(0);
    map->selection().setLevel(0);
    map->loadLevel();
    ASSERT_TRUE(map->uiState() == UiState::kPlaying || map->uiState() == UiState::kUnlockMessage) << map->uiState();
    // Its messages of new towers, each closed by its "ok".
    for (int message = 0; message < 12 && map->uiState() == UiState::kUnlockMessage; ++message) {
      hudOf(*map)->update(0.0f);
      const HUDWindow* top = hudOf(*map)->top();
      const BrimButtonFrame* ok = top != nullptr ? top->findButton(u"ok") : nullptr;
      ASSERT_NE(ok, nullptr);
      Click(static_cast<int32_t>(ok->x + ok->width / 2), static_cast<int32_t>(ok->y + ok->height / 2));
    }
    ASSERT_EQ(map->uiState(), UiState::kPlaying);
    Frame();
  }
  void TearDown() override {
    SampleGameTest::TearDown();
    std::filesystem::remove_all(SampleUserFolder("input"));
  }

  void Click(int32_t x, int32_t y) {
    const input::MousePoint p{static_cast<float>(x), static_cast<float>(y)};
    input->OnMouseDown(p, 1);
    input->OnMouseUp(p, 1);
  }
  // One frame: the update through the frame manager, then the map's draw, which gives every
  // unit its frame and deletes a menu that has closed.
  void Frame(float dt = 0.25f) {
    input->OnUpdate(dt);
    render::Render* render = game->GetRender();
    render->BeginScene();
    {
      render::Graphics g(render);
      map->draw(&g);
    }
    render->EndScene();
    render->ExecuteCommands();
  }
  // The press point of the open menu's item of that value, as the menu lays it out.
  math::Point3 Item(int32_t value) const {
    const BrimContextMenu* menu = map->actors().contextMenu();
    for (const BrimContextMenuItem* item : menu->items)
      if (item->value == value) return menu->pointAt(item->angle, menu->radius * menu->edgeFactor());
    ADD_FAILURE() << "no item " << value;
    return math::Point3(-1000.0f, -1000.0f, 0.0f);
  }
  void ClickItem(int32_t value) {
    const math::Point3 p = Item(value);
    Click(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
  }
  // The level's first build spot: a free one.
  BrimFrameEntry* FirstSpot() const {
    for (BrimFrameEntry* spot : map->content().mapLayer()->spots)
      if (spot->name == u"#0") return spot;
    return nullptr;
  }
  BrimTower* TowerOn(const BrimFrameEntry* spot) const {
    for (BrimTower* tower : map->actors().towers())
      if (tower->spot() == spot) return tower;
    return nullptr;
  }

  Game* game = nullptr;
  BrimMap* map = nullptr;
  widget::FrameManager* input = nullptr;
};

// One game per process: the whole play in one test.
TEST_F(LevelInput, ATowerIsBuiltUpgradedAndSoldAndAUnitMarkedByClicks) {
  BrimFrameEntry* spot = FirstSpot();
  ASSERT_NE(spot, nullptr);
  const auto* def = static_cast<const SpotDef*>(spot->record);
  ASSERT_TRUE(def != nullptr && def->free);
  const int32_t sx = static_cast<int32_t>(spot->x + spot->width / 2);
  const int32_t sy = static_cast<int32_t>(spot->y + spot->height / 2);
  const size_t towersBefore = map->actors().towers().size();
  BrimTower* tower = nullptr;
  int32_t gold = 0;
  float price = 0.0f;

  struct Step {
    const char* what;
    std::function<void()> act;
    std::function<void()> check;
  };
  const Step steps[] = {
      {"a release on the spot opens its menu", [&] { Click(sx, sy); },
       [&] {
         ASSERT_NE(map->actors().contextMenu(), nullptr);
         EXPECT_EQ(map->actors().contextMenu()->kind, BrimContextMenu::kFreeSpot);
         EXPECT_EQ(map->actors().contextMenu()->spot, spot);
       }},
      {"a press while it opens closes it", [&] { ClickItem(10000); },
       [&] {
         ASSERT_NE(map->actors().contextMenu(), nullptr);
         EXPECT_EQ(map->actors().contextMenu()->phase, BrimContextMenu::kClosing);
         EXPECT_EQ(map->actors().towers().size(), towersBefore);
       }},
      {"closed after a frame, the next release opens it again",
       [&] {
         Frame();
         EXPECT_EQ(map->actors().contextMenu(), nullptr);
         Click(sx, sy);
         Frame();
       },
       [&] {
         ASSERT_NE(map->actors().contextMenu(), nullptr);
         EXPECT_EQ(map->actors().contextMenu()->phase, BrimContextMenu::kOpen);
       }},
      {"the first tower's item builds it",
       [&] {
         gold = map->economy().score()->gold;
         price = map->actors().contextMenu()->priceOf(10000);
         ClickItem(10000);
       },
       [&] {
         tower = TowerOn(spot);
         ASSERT_NE(tower, nullptr);
         EXPECT_EQ(map->actors().towers().size(), towersBefore + 1);
         EXPECT_EQ(map->economy().score()->gold, gold - static_cast<int32_t>(price));
         EXPECT_FALSE(spot->visible);
         EXPECT_EQ(map->actors().contextMenu()->phase, BrimContextMenu::kClosing);
       }},
      {"a release on the tower opens its menu",
       [&] {
         Frame();
         Click(sx, sy);
         Frame();
       },
       [&] {
         ASSERT_NE(map->actors().contextMenu(), nullptr);
         EXPECT_EQ(map->actors().contextMenu()->tower, tower);
         EXPECT_EQ(map->actors().contextMenu()->phase, BrimContextMenu::kOpen);
       }},
      {"its next tier upgrades it at the shown price",
       [&] {
         map->economy().score()->gold = 1000;
         price = map->actors().contextMenu()->priceOf(1);
         ClickItem(1);
       },
       [&] {
         EXPECT_GT(price, 0.0f);
         EXPECT_EQ(tower->chosenTier(), 1);
         EXPECT_EQ(map->economy().score()->gold, 1000 - static_cast<int32_t>(price));
       }},
      {"selling takes it away and shows the spot",
       [&] {
         Frame();
         Click(sx, sy);
         Frame();
         gold = map->economy().score()->gold;
         ClickItem(0);
       },
       [&] {
         EXPECT_EQ(TowerOn(spot), nullptr);
         EXPECT_EQ(map->actors().towers().size(), towersBefore);
         EXPECT_TRUE(spot->visible);
         EXPECT_GT(map->economy().score()->gold, gold);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    step.check();
    if (HasFatalFailure()) return;
  }

  // The tutorial stops the level after the first tower until play is pressed: pressed here.
  const BrimButtonFrame* play = hudOf(*map)->findButton(u"play_btn");
  ASSERT_NE(play, nullptr);
  if (play->visible)
    Click(static_cast<int32_t>(play->x + play->width / 2), static_cast<int32_t>(play->y + play->height / 2));
  EXPECT_EQ(map->flow().speed(), 1.0f);
  // Play on until a unit walks on the screen, drawn each frame; a press on it marks it.
  BrimUnit* unit = nullptr;
  for (int frame = 0; frame < 2400 && unit == nullptr; ++frame) {
    Frame(0.1f);
    for (BrimUnit* u : map->content().waves()->units) {
      const math::Rect box = u->getBounds();
      if (u->state() == UnitState::kWalking && u->sprite() != nullptr && box.x > 60.0f && box.x < 960.0f &&
          box.y > 60.0f && box.y < 700.0f) {
        unit = u;
        break;
      }
    }
  }
  ASSERT_NE(unit, nullptr);
  const math::Rect box = unit->getBounds();
  const int32_t x = static_cast<int32_t>(box.x), y = static_cast<int32_t>(box.y);
  BrimUnit* picked = map->content().waves()->findUnitAt(x, y);  // the first in list order there
  ASSERT_NE(picked, nullptr);
  Click(x, y);
  EXPECT_EQ(map->actors().markedUnit(), picked);
  // A press on nothing keeps the mark.
  ASSERT_EQ(map->content().waves()->findUnitAt(5, 5), nullptr);
  Click(5, 5);
  EXPECT_EQ(map->actors().markedUnit(), picked);
}

}  // namespace
}  // namespace datacheck
