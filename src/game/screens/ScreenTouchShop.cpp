// The release over the upgrade shop: leaving it for the screen it came from, or for the level
// it was opened after.
#include "game/screens/ScreenTouch.h"

#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/world/BrimMap.h"
#include "game/world/MapFlow.h"

bool touchUpShop(BrimMap& map, int32_t x, int32_t y) {
  const std::u16string name = hudOf(map)->click(x, y);
  if (name == u"back_ac") {
    BrimTutorial::Instance()->onEvent(u"shop_state_changed");
    // The name is copied before a window is popped, so it stays valid whatever the pop does to the
    // flow. A name outside the three below leaves the shop open.
    const std::u16string returnTo = hudOf(map)->screenFlow().shopReturn();
    if (returnTo == u"mmenu") {
      hudOf(map)->popWindow();
      hudOf(map)->showMainMenu();
    } else if (returnTo == u"levels") {
      hudOf(map)->popWindow();
      hudOf(map)->showLevelSelect();
    } else if (returnTo == u"episodes") {
      hudOf(map)->popWindow();
      hudOf(map)->showEpisodeSelect();
    }
    return false;
  }
  if (name == u"return_ac") {
    BrimTutorial::Instance()->onEvent(u"shop_state_changed");
    hudOf(map)->popWindow();
    // The stored action picks the way on: restart the same level, go to the next, or just close
    // the shop. leaveShopAfterLevel comes last, after the action has been read.
    if (map.flow().afterShopAction() == AfterShopAction::kRestartLevel) {
      map.startLevel();
    } else if (map.flow().afterShopAction() == AfterShopAction::kNextLevel) {
      hudOf(map)->nextLevel();
    }
    map.leaveShopAfterLevel();
  }
  return true;
}
