/*
 * Shows the stored profiles in numbered slots and lets a press choose the current one. The
 * progress store holds the list and the choice; the window keeps no copy, so refresh() has to run
 * after each change to bring texts and marks back in step. A slot is tied together by its number
 * alone: rectangle "profile2", button "p2" and the second listed name belong to each other.
 * Deleting goes through a confirmation box that the HUD opens.
 */
#include "game/screens/HUDProfiles.h"
#include "game/screens/HUDModalInput.h"
#include "game/world/TextUtils.h"

#include <algorithm>
#include <string>

#include "corvex/foundation/StringUtils.h"
#include "game/model/BrimProgress.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDButton.h"
#include "game/screens/HUDMainMenu.h"
#include "game/screens/HUDModalMessage.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapServices.h"

HUDWindow* HUDScreenFactory::profiles() { return new HUDProfiles(); }

namespace {

constexpr int32_t kSlots = 5;

std::u16string numbered(const char16_t* prefix, int32_t i) { return prefix + base::ToWideString(std::to_string(i)); }

// Null both without a map and without a store. A non-null result therefore also proves that the
// map exists.
BrimProgress* progressStore() {
  BrimMap* map = Game::getMap();
  return map != nullptr ? map->services().progress() : nullptr;
}

// Strictly inside: a press on the edge picks nothing.
bool inside(const BrimFrameEntry& r, int32_t x, int32_t y) {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  return fx > r.x && fx < r.x + r.width && fy > r.y && fy < r.y + r.height;
}

}  // namespace

HUDProfiles::HUDProfiles() {
  captioned = loadCaptionedLayout(*this, u"brim/data/profiles");
  LocalStrings* strings = LocalStrings::Instance();
  setText(u"caption", strings->get(u"profiles_caption"));
  refresh();
  setFont(screenFont(GameWindow::kMain32_2));
  setText(u"select", strings->get(u"profiles_select"));
}

// Null when the layout has no such button; refresh() tests for it, so a layout may leave buttons
// out.
HUDButtonOver* HUDProfiles::findButton(const std::u16string& name) const {
  for (HUDButtonOver* b : captioned)
    if (b->name == name) return b;
  return nullptr;
}

// With no store the list is empty and every slot shows the "empty_profile" text. With two
// profiles, slots 1 and 2 get the names and slots 3 to 5 the empty text, which also wipes the name
// of a profile deleted since the last call.
void HUDProfiles::refresh() {
  BrimProgress* progress = progressStore();
  const std::vector<std::u16string> names =
      progress != nullptr ? progress->profileNames : std::vector<std::u16string>();
  const std::u16string current = progress != nullptr ? progress->currentProfileName : std::u16string();
  const std::u16string empty = LocalStrings::Instance()->get(u"empty_profile");
  const int32_t n = static_cast<int32_t>(names.size());
  // Every listed name gets its text; a sixth one, should the file hold it, no slot shows.
  for (int32_t i = 1; i <= std::max(n, kSlots); ++i) {
    // A name planted in the file may be far longer than the name entry allows: shown cut.
    const std::u16string shown =
        i <= n ? clipToLength(names[static_cast<size_t>(i - 1)], HUDModalInput::kMaxLength) : empty;
    setText(numbered(u"profile", i), shown);
    if (HUDButtonOver* b = findButton(numbered(u"p", i))) {
      b->label = shown;
      b->font = screenFont(GameWindow::kMain42_3);
    }
  }
  // The "p" buttons double as the mark of the current profile. With three names and the second one
  // current, "p2" is shown and the others hidden. The test j <= n comes first because it keeps the
  // index inside the list when fewer than five names exist.
  for (int32_t j = 1; j <= kSlots; ++j)
    if (HUDButtonOver* b = findButton(numbered(u"p", j)))
      b->visible = j <= n && names[static_cast<size_t>(j - 1)] == current ? 1 : 0;
  if (HUDButtonOver* b = findButton(u"confirm")) b->visible = n != 0 ? 1 : 0;
}

void HUDProfiles::update(float dt) {
  followBoardPointer();
  HUDCaptionedWindow::update(dt);
}

void HUDProfiles::onTouchMove(int32_t x, int32_t y) {
  for (HUDButtonOver* b : captioned) b->move(x, y);
}

void HUDProfiles::onTouchDown(int32_t x, int32_t y) {
  HUDCaptionedWindow::onTouchDown(x, y);
  BrimProgress* progress = progressStore();
  if (progress == nullptr) return;
  // Slot d is the rectangle "profile<d>" and shows the d-th listed name.
  for (int32_t d = 1; d <= kSlots; ++d) {
    auto found = textRects.find(numbered(u"profile", d));
    if (found == textRects.end() || !inside(*found->second, x, y)) continue;
    // An empty slot ignores the press: with two profiles, slot 3 is skipped here, before the name
    // lookup would run past the end of the list.
    if (d > static_cast<int32_t>(progress->profileNames.size())) continue;
    // A copy: selecting rebuilds the list.
    const std::u16string name = progress->profileNames[static_cast<size_t>(d - 1)];
    progress->selectProfile(name);
    refresh();
  }
}

// Handles "delete" itself, and only when a profile is current, but still returns the name so that
// the caller can act on it too. The map is used without a test because progressStore() gives a
// store only when there is a map.
std::u16string HUDProfiles::click(int32_t x, int32_t y) {
  const std::u16string name = captionedClick(captioned, x, y);
  BrimProgress* progress = progressStore();
  if (name == u"delete" && progress != nullptr && !progress->currentProfileName.empty()) {
    if (BrimMap* map = Game::getMap(); hudOf(*map) != nullptr) hudOf(*map)->showProfileDeleteConfirm();
  }
  return name;
}
