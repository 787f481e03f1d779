/*
 * Supplies the captioned buttons and the message boxes built on them. A layout's button groups
 * become owned button objects, which the captioned window draws, updates and feeds with the
 * pointer. The notice, the yes/no dialog and the confirmations stack on that window: each
 * constructor runs after its base's and adjusts what the base set up. Buttons are addressed by
 * position, 0 to refuse and 1 to accept, so the group order in the layout is part of the contract.
 */
#include "game/screens/HUDModalMessage.h"

#include "corvex/files/ImageContainer.h"
#include "game/model/BrimProgress.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDButton.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapServices.h"

namespace {

// A message has only its second answer, moved over to where the pair's middle was.
constexpr float kLoneAnswerShift = 120.0f;

}  // namespace

// The group name serves three ends: it finds the pictures in the container, it is the key of the
// caption and it picks the font. The list owns the buttons, but their pictures belong to the
// container, so the list has to be emptied before the container closes. A null container gives an
// empty list.
base::OwnedList<HUDButtonOver> buildCaptionedButtons(file::ImageContainer* container) {
  base::OwnedList<HUDButtonOver> list;
  if (container == nullptr) return list;
  std::vector<std::u16string> groups;
  container->EnumerateGroups(u"button", groups, false);
  for (const std::u16string& group : groups) {
    auto* button = new HUDButtonOver(container, group);
    button->label = LocalStrings::Instance()->get(group);
    button->font = screenFont(group == u"b2_play" ? GameWindow::kMain80 : GameWindow::kMain42_3);
    list.push_back(button);
  }
  return list;
}

// Where buttons overlap, the earlier one in layout order wins, since the search stops at the first
// hit. The sound plays before the caller sees the name, so it is heard even for a name the caller
// ignores.
std::u16string captionedClick(const base::OwnedList<HUDButtonOver>& buttons, int32_t x, int32_t y) {
  for (HUDButtonOver* b : buttons) {
    if (!b->hitTest(x, y)) continue;
    playSoundTag(u"simple");
    return b->name;
  }
  return {};
}

HUDCaptionedWindow::~HUDCaptionedWindow() {
  // Before the window part closes the container the buttons' pictures came from.
  captioned.clear();
}

void HUDCaptionedWindow::draw(render::Graphics* graphics) {
  HUDWindow::draw(graphics);
  for (HUDButtonOver* b : captioned) b->draw(graphics);
}

void HUDCaptionedWindow::update(float dt) {
  HUDWindow::update(dt);
  for (HUDButtonOver* b : captioned) b->update(dt);
}

void HUDCaptionedWindow::onTouchMove(int32_t x, int32_t y) {
  HUDWindow::onTouchMove(x, y);
  for (HUDButtonOver* b : captioned) b->move(x, y);
}

void HUDCaptionedWindow::onTouchUp(int32_t x, int32_t y) {
  for (HUDButtonOver* b : captioned) b->release(x, y);
}

void HUDCaptionedWindow::onTouchDown(int32_t x, int32_t y) {
  for (HUDButtonOver* b : captioned) b->press(x, y);
}

std::u16string HUDCaptionedWindow::click(int32_t x, int32_t y) { return captionedClick(captioned, x, y); }

// Without a root board the pointer keeps its previous position. Callers run this before the base
// update, so that the update works with the current position and not the last frame's.
void HUDCaptionedWindow::followBoardPointer() {
  if (GameWindow* board = rootBoard()) {
    pointerX = board->lastPointerX;
    pointerY = board->lastPointerY;
  }
}

// The layout is shared with the name entry box, hence the input frame is hidden here. The size
// tests let a layout with fewer than two buttons pass without an index out of range.
HUDModalMessage::HUDModalMessage(const std::u16string& caption, const std::u16string& message, UiState returnTo)
    : returnState(returnTo) {
  drawPass = 1;
  loadLayout(u"brim/data/mm", false);
  buttons.clear();  // answers come from the captioned buttons only
  captioned = buildCaptionedButtons(container.get());
  setFrameVisible(u"input", false);
  setText(u"caption", caption);
  setText(u"message", message);
  if (captioned.size() > 1) captioned[1]->xOffset = kLoneAnswerShift;
  if (!captioned.empty()) captioned[0]->visible = 0;
}

void HUDModalMessage::update(float dt) {
  followBoardPointer();
  HUDCaptionedWindow::update(dt);
}

// The base constructor has just hidden button 0 and moved button 1 by 120; both changes are undone
// here to show the pair. Passing kNone means the box has no UI state to give back.
HUDModalDialog::HUDModalDialog(const std::u16string& caption, const std::u16string& message)
    : HUDModalMessage(caption, message, UiState::kNone) {
  if (captioned.size() > 1) captioned[1]->xOffset = 0.0f;
  if (!captioned.empty()) captioned[0]->visible = 1;
}

// Only the first two buttons can answer, and one release gives at most one answer. The handler is
// the last thing run before returning, so nothing here touches the box after it.
void HUDModalDialog::onTouchUp(int32_t x, int32_t y) {
  for (size_t i = 0; i < captioned.size() && i < 2; ++i) {
    if (!captioned[i]->hitTest(x, y)) continue;
    if (i == 0) {
      onNo();
    } else {
      onYes();
    }
    return;
  }
}

namespace {

std::u16string text(const char16_t* key) { return LocalStrings::Instance()->get(key); }

}  // namespace

HUDConfirmProfileDeletionDialog::HUDConfirmProfileDeletionDialog()
    : HUDModalDialog(text(u"profile_delete_caption"), text(u"profile_delete_message")) {}

// close() only clears the alive flag, so the object still exists while the rest runs. The profile
// is deleted before refreshTop(), so that the refreshed screen reads the list without it.
void HUDConfirmProfileDeletionDialog::onYes() {
  close();
  BrimMap* map = Game::getMap();
  if (map == nullptr) return;
  if (map->services().progress() != nullptr) map->services().progress()->deleteProfile();
  if (hudOf(*map) != nullptr) hudOf(*map)->refreshTop();
}

HUDConfirmProfileResetDialog::HUDConfirmProfileResetDialog()
    : HUDModalDialog(text(u"profile_reset_caption"), text(u"profile_reset_message")) {}

void HUDConfirmProfileResetDialog::onYes() {
  BrimMap* map = Game::getMap();
  if (map != nullptr) {
    if (hudOf(*map) != nullptr) hudOf(*map)->popWindow();
    if (map->services().progress() != nullptr) map->services().progress()->resetProfile();
    if (hudOf(*map) != nullptr) hudOf(*map)->showMainMenu();
    if (map->economy().score() != nullptr) {
      map->economy().score()->reset();
      map->economy().score()->crystals = 0;
    }
  }
  close();
}

HUDConfirmTutorialCancelDialog::HUDConfirmTutorialCancelDialog()
    : HUDModalDialog(text(u"tutorial_skip_caption"), text(u"tutorial_skip_message")) {}

void HUDConfirmTutorialCancelDialog::onYes() {
  close();
  BrimTutorial::Instance()->disable();
  BrimTutorial::Instance()->hide();
}

// The plain dialog would only close on no; this one must also set the tutorial visible again, or
// it would stay hidden after the refusal.
void HUDConfirmTutorialCancelDialog::onNo() {
  close();
  BrimTutorial::Instance()->visible = 1;
}
