// The release handler of the title screen, the profiles screen and the name entry. The
// screens act on some of their own buttons in their click handlers; here is what the
// names mean for the screen flow.
#include "game/model/BrimProgress.h"
#include "game/screens/HUD.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "scene/OptionsDialog.h"

namespace {

bool noProfile(const BrimMap& map) {
  return map.services().progress() == nullptr || map.services().progress()->currentProfileName.empty();
}

}  // namespace

bool BrimMap::touchUpMainMenu(int32_t x, int32_t y) {
  const std::u16string name = services_.hud()->click(x, y);
  if (name == u"play" || name == u"shop") {
    if (noProfile(*this)) {
      // A name first; the menu stays below the entry.
      openNameEntry(UiState::kNewProfileName, name == u"play" ? u"mmenu" : u"shop");
      services_.hud()->showInput();
    } else if (name == u"play") {
      services_.hud()->popWindow();
      services_.hud()->showEpisodeSelect();
    } else {
      services_.hud()->popWindow();
      services_.hud()->showShop(0, u"mmenu");
    }
  } else if (name == u"profile") {
    services_.hud()->popWindow();
    services_.hud()->showProfiles();
  } else if (name == u"options") {
    openEngineDialog(new OptionsDialog());
  } else if (name == u"cloze") {
    if (gGame != nullptr) gGame->Stop();
  }
  return true;
}

bool BrimMap::touchUpProfiles(int32_t x, int32_t y) {
  const std::u16string name = services_.hud()->click(x, y);
  if (name.empty()) return true;
  if (name == u"create") {
    if (services_.progress() == nullptr || services_.progress()->profileNames.size() < 5) {
      openNameEntry(UiState::kNewProfileName);
      services_.hud()->showInput();
    } else {
      LocalStrings* strings = LocalStrings::Instance();
      services_.hud()->showMessage(strings->get(u"profiles_error"), strings->get(u"profiles_maxcount"),
                                   UiState::kProfiles);
    }
  }
  if (name == u"back" || name == u"confirm") {
    services_.hud()->popWindow();
    services_.hud()->showMainMenu();
  }
  if (name == u"rename" && !noProfile(*this)) {
    openNameEntry(UiState::kRenameProfile);
    services_.hud()->showInput();
  }
  return true;
}

bool BrimMap::touchUpNameEntry(int32_t x, int32_t y) {
  // The entry answers "ok" (and the rename's "cancel") itself; only a new name's "cancel"
  // is left to do here.
  const bool newProfile = flow_.uiState() == UiState::kNewProfileName;
  const std::u16string name = services_.hud()->click(x, y);
  if (newProfile && name == u"cancel") {
    services_.hud()->popWindow();
    leaveNameEntry();
  }
  return true;
}
