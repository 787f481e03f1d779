// The release over the upgrade shop: leaving it for the screen it came from, or for the level
// it was opened after.
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/world/BrimMap.h"

bool BrimMap::touchUpShop(int32_t x, int32_t y) {
  const std::u16string name = hud->click(x, y);
  if (name == u"back_ac") {
    BrimTutorial::Instance()->onEvent(u"shop_state_changed");
    if (shopReturn == u"mmenu") {
      hud->popWindow();
      hud->showMainMenu();
    } else if (shopReturn == u"levels") {
      hud->popWindow();
      hud->showLevelSelect();
    } else if (shopReturn == u"episodes") {
      hud->popWindow();
      hud->showEpisodeSelect();
    }
    return false;
  }
  if (name == u"return_ac") {
    BrimTutorial::Instance()->onEvent(u"shop_state_changed");
    hud->popWindow();
    if (afterShopAction == 1) {
      startLevel();
    } else if (afterShopAction == 2) {
      hud->nextLevel();
    }
    afterShopAction = -1;
  }
  return true;
}
