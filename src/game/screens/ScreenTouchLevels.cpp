// The release over the episode carousel and the level select.
#include "game/screens/ScreenTouch.h"

#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/screens/HUD.h"
#include "game/world/BrimMap.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"

bool touchUpEpisodes(BrimMap& map, int32_t x, int32_t y) {
  // click is asked once and its answer kept, since asking can itself act on the window, as the
  // carousel's arrows do.
  const std::u16string name = hudOf(map)->click(x, y);
  if (name == u"back") {
    hudOf(map)->popWindow();
    hudOf(map)->showMainMenu();
    return false;
  }
  if (name == u"shop") {
    hudOf(map)->popWindow();
    hudOf(map)->showShop(0, u"episodes");
    return false;
  }
  // The carousel's middle plate (or "play"); its arrows act inside the same question.
  const int32_t i = hudOf(map)->hitTest(x, y);
  // A locked episode changes no selection; the release just goes on to the top window.
  if (i != -1 && map.isEpisodeUnlocked(i)) {
    // The episode must be chosen before the level select opens, since showLevelSelect is given no
    // episode of its own.
    map.selection().setEpisode(i);
    hudOf(map)->popWindow();
    hudOf(map)->showLevelSelect();
  }
  return true;
}

bool touchUpLevels(BrimMap& map, int32_t x, int32_t y) {
  const std::u16string name = hudOf(map)->click(x, y);
  // A named button is settled inside this block, even when the name is unknown here, so a tap on a
  // button cannot also start a level.
  if (!name.empty()) {
    if (name == u"back") {
      hudOf(map)->popWindow();
      if (map.selection().mode() == kModeHardcore) {
        // Leaving hardcore goes back to the same episode's levels in the stored mode.
        map.playStoredMode();
        hudOf(map)->showLevelSelect();
      } else {
        hudOf(map)->showEpisodeSelect();
      }
      return true;
    }
    if (name == u"upgrade") {
      hudOf(map)->popWindow();
      hudOf(map)->showShop(0, u"levels");
      return false;
    }
    if (name == u"unlocked_d") {
      hudOf(map)->popWindow();
      // The mode changes between closing and reopening the level select, so the new window is
      // built for hardcore.
      map.selection().setMode(kModeHardcore);
      hudOf(map)->showLevelSelect();
      return false;
    }
    if (name == u"locked_d") {
      LocalStrings* strings = LocalStrings::Instance();
      // The message opens over the level select, which is not popped and so is still there
      // afterwards.
      hudOf(map)->showMessage(strings->get(u"HardcoreTitle"), strings->get(u"HardcoreUnlockMessage"),
                              UiState::kLevelSelect);
      if (map.services().progress() != nullptr)
        map.services().progress()->setEpisodeVisited(
            map.selection().episode(), kModeHardcore,
            map.getEpisodeLevelCount(map.selection().episode(), kModeHardcore));
      return false;
    }
    return true;
  }
  const int32_t i = hudOf(map)->hitTest(x, y);
  if (i == -1) return true;
  // Without stored progress no level counts as unlocked, and the tap only goes on to the window.
  if (map.services().progress() != nullptr &&
      map.services().progress()->isLevelUnlocked(map.selection().episode(), i, map.selection().mode())) {
    // loadLevel takes no arguments, so the selection must hold the level before the call.
    map.selection().setLevel(i);
    hudOf(map)->popWindow();
    map.loadLevel();
    return false;
  }
  return true;
}
