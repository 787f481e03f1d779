#include "game/screens/HUDModalInput.h"

#include <string>

#include "corvex/files/Profiles.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "game/model/BrimProgress.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDButton.h"
#include "game/screens/HUDMainMenu.h"
#include "game/screens/HUDModalMessage.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"

HUDWindow* HUDScreenFactory::input() { return new HUDModalInput(); }

namespace {

// Besides digits and Latin letters a name may hold the basic Cyrillic letters (U+0410 to
// U+044F); nothing outside the basic plane.
constexpr int32_t kCyrillicFirst = 0x0410;
constexpr int32_t kCyrillicLast = 0x044F;
constexpr int32_t kBasicPlaneLast = 0xFFFF;
// The typed text starts this far inside the input frame.
constexpr float kTextInset = 15.0f;

constexpr int32_t kBackspace = 8;

std::vector<std::u16string> namesInFile() {
  BrimMap* map = Game::getMap();
  if (map == nullptr || map->services().progress() == nullptr) return {};
  return map->services().progress()->store()->GetProfileNames();
}

bool allowed(int32_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         (c >= kCyrillicFirst && c <= kCyrillicLast);
}

}  // namespace

HUDModalInput::HUDModalInput() {
  drawPass = 1;
  captioned = loadCaptionedLayout(*this, u"brim/data/mm");
  BrimMap* map = Game::getMap();
  const UiState ui = map != nullptr ? map->uiState() : UiState::kNone;
  if (ui == UiState::kNewProfileName) {
    // Every profile of the file counts, the hidden default one too: the first name ends in 1.
    text = LocalStrings::Instance()->get(u"default_player") + base::ToWideString(std::to_string(namesInFile().size()));
  } else if (ui == UiState::kRenameProfile && map->services().progress() != nullptr) {
    text = map->services().progress()->currentProfileName;
  }
  for (BrimFrameEntry* f : frames)
    if (f->name == u"input") inputFrame = f;
  setPendingName();
  setText(u"caption", LocalStrings::Instance()->get(u"profile_edit_caption"));
  showOk();
}

void HUDModalInput::setPendingName() {
  BrimMap* map = Game::getMap();
  if (map != nullptr && hudOf(*map) != nullptr) hudOf(*map)->screenFlow().typeName(text);
}

void HUDModalInput::showOk() {
  if (captioned.size() > 1) captioned[1]->visible = isNameAcceptable() ? 1 : 0;
}

bool HUDModalInput::isNameAcceptable() const {
  if (text.empty()) return false;
  for (const std::u16string& name : namesInFile())
    if (name == text) return false;
  return true;
}

void HUDModalInput::onChar(int32_t c) {
  if (text.size() >= kMaxLength) return;
  const auto* entryFont = screenFont(GameWindow::kMain32_2).Get<render::Font>();
  // Both halves of a pair outside the basic plane fall out here or at the ranges below.
  if (c < 0 || c > kBasicPlaneLast || entryFont == nullptr || !entryFont->HasGlyph(static_cast<char16_t>(c))) return;
  if (c == u' ') return;
  if (allowed(c)) {
    text.push_back(static_cast<char16_t>(c));
    setPendingName();
  }
  showOk();
}

void HUDModalInput::onKeyDown(int32_t key) {
  if (key != kBackspace) return;
  if (!text.empty()) {
    text.pop_back();
    setPendingName();
  }
  showOk();
}

void HUDModalInput::draw(render::Graphics* graphics) {
  HUDCaptionedWindow::draw(graphics);
  if (graphics == nullptr || inputFrame == nullptr) return;
  if (auto* f = screenFont(GameWindow::kMain42_3).Get<render::Font>()) graphics->mFont = f;
  if (graphics->mFont == nullptr) return;
  const std::u16string shown = text + u"|";  // the cursor bar, always at the end
  graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  graphics->DrawText(shown).Align(0, 2).Translate(inputFrame->x + kTextInset,
                                                  inputFrame->y + inputFrame->height * 0.5f);
}

void HUDModalInput::update(float dt) {
  followBoardPointer();
  HUDCaptionedWindow::update(dt);
}

void HUDModalInput::onTouchMove(int32_t x, int32_t y) {
  for (HUDButtonOver* b : captioned) b->move(x, y);
}

std::u16string HUDModalInput::click(int32_t x, int32_t y) {
  const std::u16string name = captionedClick(captioned, x, y);
  BrimMap* map = Game::getMap();
  if (map == nullptr || hudOf(*map) == nullptr) return name;
  HUD* hud = hudOf(*map);
  ScreenFlow& flow = hud->screenFlow();
  const bool toMenu = flow.nameInputReturn() == u"mmenu";
  const bool toShop = flow.nameInputReturn() == u"shop";
  if (name == u"cancel" && flow.uiState() != UiState::kNewProfileName) {
    flow.typeName(u"");
    // To the title screen the box stays up (a rename never has these targets).
    flow.leaveNameEntry(!toMenu && !toShop);
  } else if (name == u"ok") {
    // The state is read before the pop: this box may be the one that restores nothing.
    const UiState ui = flow.uiState();
    const std::u16string entered = flow.enteredName();
    if (map->services().progress() != nullptr) {
      if (ui == UiState::kNewProfileName) map->services().progress()->createProfile(entered);
      if (ui == UiState::kRenameProfile) map->services().progress()->renameProfile(entered);
    }
    hud->popWindow();  // deletes this box: only locals from here on
    flow.typeName(u"");
    if (toMenu) {
      hud->popWindow();
      hud->showEpisodeSelect();
    } else if (toShop) {
      hud->popWindow();
      hud->showShop(0, u"mmenu");
    } else {
      flow.leaveNameEntry(false);
    }
    hud->refreshTop();
  }
  return name;
}
