// The release over the episode carousel and the level select.
#include "game/model/BrimProgress.h"
#include "game/screens/HUD.h"
#include "game/world/BrimMap.h"
#include "game/world/GameMode.h"
#include "game/world/LocalStrings.h"

// Leads the player from an episode to a level, with selection_ carrying the chosen episode, level
// and mode from one screen to the next. touchUpEpisodes stores the episode and opens the level
// select; touchUpLevels stores the level and loads it, or switches the mode and shows the same
// screen again. Each pops its own window before showing the next, and returns false when the
// release is used up. Hardcore counts as unlocked for every episode.
bool BrimMap::isHardcoreUnlocked(int32_t /*episode*/) const { return true; }

bool BrimMap::touchUpEpisodes(int32_t x, int32_t y) {
  const std::u16string name = services_.hud()->click(x, y);
  if (name == u"back") {
    services_.hud()->popWindow();
    services_.hud()->showMainMenu();
    return false;
  }
  if (name == u"shop") {
    services_.hud()->popWindow();
    services_.hud()->showShop(0, u"episodes");
    return false;
  }
  // The carousel's middle plate (or "play"); its arrows act inside the same question.
  const int32_t i = services_.hud()->hitTest(x, y);
  // -1 is no hit and is ruled out before the unlock question; a locked episode leaves the screen
  // as it is.
  if (i != -1 && isEpisodeUnlocked(i)) {
    selection_.setEpisode(i);
    services_.hud()->popWindow();
    services_.hud()->showLevelSelect();
  }
  return true;
}

bool BrimMap::touchUpLevels(int32_t x, int32_t y) {
  const std::u16string name = services_.hud()->click(x, y);
  if (!name.empty()) {
    if (name == u"back") {
      services_.hud()->popWindow();
      if (selection_.mode() == kModeHardcore) {
        // Leaving hardcore goes back to the same episode's levels in the stored mode.
        if (services_.progress() != nullptr) selection_.setMode(services_.progress()->getMode());
        services_.hud()->showLevelSelect();
      } else {
        services_.hud()->showEpisodeSelect();
      }
      return true;
    }
    if (name == u"upgrade") {
      services_.hud()->popWindow();
      services_.hud()->showShop(0, u"levels");
      return false;
    }
    if (name == u"unlocked_d") {
      services_.hud()->popWindow();
      selection_.setMode(kModeHardcore);
      services_.hud()->showLevelSelect();
      return false;
    }
    if (name == u"locked_d") {
      LocalStrings* strings = LocalStrings::Instance();
      services_.hud()->showMessage(strings->get(u"HardcoreTitle"), strings->get(u"HardcoreUnlockMessage"),
                                   UiState::kLevelSelect);
      if (services_.progress() != nullptr)
        services_.progress()->setEpisodeVisited(selection_.episode(), kModeHardcore,
                                                getEpisodeLevelCount(selection_.episode(), kModeHardcore));
      return false;
    }
    // A named button without a branch above ends here, so it cannot also pick a level lying under
    // it.
    return true;
  }
  const int32_t i = services_.hud()->hitTest(x, y);
  if (i == -1) return true;
  if (services_.progress() != nullptr &&
      services_.progress()->isLevelUnlocked(selection_.episode(), i, selection_.mode())) {
    // Has to come before loadLevel, which takes no arguments and relies on the stored selection.
    // Without a progress store no level opens.
    selection_.setLevel(i);
    services_.hud()->popWindow();
    loadLevel();
    return false;
  }
  return true;
}
