// The release over the upgrade shop: leaving it for the screen it came from, or for the level
// it was opened after.
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/world/BrimMap.h"

bool BrimMap::touchUpShop(int32_t x, int32_t y) {
  const std::u16string name = services_.hud()->click(x, y);
  if (name == u"back_ac") {
    BrimTutorial::Instance()->onEvent(u"shop_state_changed");
    if (flow_.shopReturn() == u"mmenu") {
      services_.hud()->popWindow();
      services_.hud()->showMainMenu();
    } else if (flow_.shopReturn() == u"levels") {
      services_.hud()->popWindow();
      services_.hud()->showLevelSelect();
    } else if (flow_.shopReturn() == u"episodes") {
      services_.hud()->popWindow();
      services_.hud()->showEpisodeSelect();
    }
    return false;
  }
  if (name == u"return_ac") {
    BrimTutorial::Instance()->onEvent(u"shop_state_changed");
    services_.hud()->popWindow();
    if (flow_.afterShopAction() == AfterShopAction::kRestartLevel) {
      startLevel();
    } else if (flow_.afterShopAction() == AfterShopAction::kNextLevel) {
      services_.hud()->nextLevel();
    }
    leaveShopAfterLevel();
  }
  return true;
}
