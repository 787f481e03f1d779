// The release handler of the title screen, the profiles screen and the name entry. The
// screens act on some of their own buttons in their click handlers; here is what the
// names mean for the screen flow.
#include "game/screens/ScreenTouch.h"

#include "corvex/scene/OptionsDialog.h"
#include "game/model/BrimProgress.h"
#include "game/screens/HUD.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"

namespace {

// The profiles a player may keep; a sixth is refused with a message.
constexpr size_t kMaxProfiles = 5;

bool noProfile(const BrimMap& map) {
  return map.services().progress() == nullptr || map.services().progress()->currentProfileName.empty();
}

}  // namespace

bool touchUpMainMenu(BrimMap& map, int32_t x, int32_t y) {
  const std::u16string name = hudOf(map)->click(x, y);
  if (name == u"play" || name == u"shop") {
    if (noProfile(map)) {
      // A name first; the menu stays below the entry.
      hudOf(map)->showInput(UiState::kNewProfileName, name == u"play" ? u"mmenu" : u"shop");
    } else if (name == u"play") {
      hudOf(map)->popWindow();
      hudOf(map)->showEpisodeSelect();
    } else {
      hudOf(map)->popWindow();
      hudOf(map)->showShop(0, u"mmenu");
    }
  } else if (name == u"profile") {
    hudOf(map)->popWindow();
    hudOf(map)->showProfiles();
  } else if (name == u"options") {
    openEngineDialog(new OptionsDialog());
  } else if (name == u"cloze") {
    if (gGame != nullptr) gGame->Stop();
  }
  return true;
}

bool touchUpProfiles(BrimMap& map, int32_t x, int32_t y) {
  const std::u16string name = hudOf(map)->click(x, y);
  if (name.empty()) return true;
  if (name == u"create") {
    if (map.services().progress() == nullptr || map.services().progress()->profileNames.size() < kMaxProfiles) {
      hudOf(map)->showInput(UiState::kNewProfileName);
    } else {
      LocalStrings* strings = LocalStrings::Instance();
      hudOf(map)->showMessage(strings->get(u"profiles_error"), strings->get(u"profiles_maxcount"), UiState::kProfiles);
    }
  }
  if (name == u"back" || name == u"confirm") {
    hudOf(map)->popWindow();
    hudOf(map)->showMainMenu();
  }
  if (name == u"rename" && !noProfile(map)) {
    hudOf(map)->showInput(UiState::kRenameProfile);
  }
  return true;
}

bool touchUpNameEntry(BrimMap& map, int32_t x, int32_t y) {
  // The entry answers "ok" (and the rename's "cancel") itself; only a new name's "cancel"
  // is left to do here.
  const bool newProfile = hudOf(map)->uiState() == UiState::kNewProfileName;
  const std::u16string name = hudOf(map)->click(x, y);
  if (newProfile && name == u"cancel") hudOf(map)->screenFlow().leaveNameEntry(true);
  return true;
}
