/*
 * Draws the game's interface, routes input to it and opens its screens. flow_ keeps a stack of
 * windows over the HUD's own frames, buttons and spell buttons: presses go to the top window, keys
 * reach the whole stack, and the HUD's own controls take clicks only when no window is open. A
 * screen is opened by handing flow_ a move and a function that makes the window through the
 * replaceable factory. Confirmations go to the game board instead of the stack. The level map is
 * looked up at each use, and most operations do nothing without it.
 */
#include "game/screens/HUD.h"

#include <algorithm>
#include <cstdio>

#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Graphics.h"
#include "game/model/GameMode.h"
#include "game/screens/BrimSplashScreens.h"
#include "game/screens/HUDModalMessage.h"
#include "game/screens/HUDSpellButton.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SpellSheet.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/TextUtils.h"

// ---- the program's own screens ----
// Each screen's window is made in its own file; the splash and the message family here.

HUDWindow* HUDScreenFactory::splash() { return new BrimSplashScreens(); }

// The message family is built.
HUDWindow* HUDScreenFactory::message(const std::u16string& caption, const std::u16string& text, UiState returnState) {
  return new HUDModalMessage(caption, text, returnState);
}
// The same dialog class serves showDialog() and the gem and upgrade questions; what tells them
// apart is the move or state given to flow_.
HUDWindow* HUDScreenFactory::dialog(const std::u16string& caption, const std::u16string& text) {
  return new HUDModalDialog(caption, text);
}
HUDWindow* HUDScreenFactory::profileDeleteConfirm() { return new HUDConfirmProfileDeletionDialog(); }
HUDWindow* HUDScreenFactory::profileResetConfirm() { return new HUDConfirmProfileResetDialog(); }
HUDWindow* HUDScreenFactory::tutorialCancelConfirm() { return new HUDConfirmTutorialCancelDialog(); }

// The cast is unchecked, so whatever is stored as the map's screen data must be a HUD. Null stays
// null, and callers test for it.
HUD* hudOf(const BrimMap& map) { return static_cast<HUD*>(map.services().screenData()); }

namespace {

BrimMap* theMap() { return Game::getMap(); }

// Floats in the general form with 6 significant digits (25, 12.5).
constexpr size_t kNumberChars = 32;
// Whole numbers take the same path and print without a point, so 3 gives "3". From a million on,
// the form turns to an exponent ("1e+06"), so it suits small counts. The longest output is well
// below 32 characters.
std::u16string general(double value) {
  char buffer[kNumberChars];
  std::snprintf(buffer, sizeof(buffer), "%g", value);
  return base::ToWideString(buffer);
}

// Only place, size and name, with no picture. The caller owns the result.
BrimFrameEntry* rectOf(const base::ImageInfo& info, const std::u16string& name) {
  auto* entry = new BrimFrameEntry();
  entry->x = info.x;
  entry->y = info.y;
  entry->width = info.width;
  entry->height = info.height;
  entry->name = name;
  return entry;
}

}  // namespace

HUD::HUD() {
  // Open only while the constructor reads the layout; everything needed later is copied or loaded
  // before the reset at the end.
  container.reset(file::FileManager::Instance()->OpenImageContainer(u"brim/ui"));
  castCursor = std::make_unique<SpriteAnimator>(u"brim/spell_cast", u"");
  font = screenFont(GameWindow::kMain42_3);
  if (container != nullptr) {
    std::vector<std::u16string> names;
    container->EnumerateImages(u"", false, names, false);
    for (const std::u16string& name : names) {
      BrimFrameEntry* frame = createFrameEntry(container.get(), name);
      if (frame != nullptr) frames.push_back(frame);
    }
    // Emptied before each reuse, so a group's loop cannot meet names from the group before.
    names.clear();
    container->EnumerateImages(u"button", false, names, false);
    for (const std::u16string& name : names) {
      const base::ImageInfo* info = container->FindImageInfo(name);
      if (info == nullptr) continue;
      auto* button = new BrimButtonFrame();
      button->x = info->x;
      button->y = info->y;
      button->width = info->width;
      button->height = info->height;
      // Buttons and spell slots are known by the title alone, while the text rectangles below keep
      // the full name, because setText() is called with names such as "text/coins".
      button->name = base::GetFileTitle(name);
      button->image = getPsdLayerImage(container.get(), name);
      button->ownsImage = true;
      buttons.push_back(button);
    }
    names.clear();
    container->EnumerateImages(u"spell", false, names, false);
    // The order of the slots matters: addSpellButton() gives the first button slot 0, the next
    // slot 1, and so on.
    for (const std::u16string& name : names)
      if (const base::ImageInfo* info = container->FindImageInfo(name))
        spellSlots.emplace_back(rectOf(*info, base::GetFileTitle(name)));
    names.clear();
    container->EnumerateImages(u"text", false, names, false);
    for (const std::u16string& name : names) {
      const base::ImageInfo* info = container->FindImageInfo(name);
      if (info == nullptr) continue;
      // Should a name come twice, the earlier rectangle is freed and the later one stays.
      textRects[name].reset(rectOf(*info, name));
    }
  }
  container.reset();
}

HUD::~HUD() {
  castCursor.reset();
  // Not a plain clear: this also drops a spell that is still aimed on the map.
  deleteSpellButtons();
  spellSlots.clear();
  clearWindows();
}

// Takes ownership and frees the factory before it. Null brings the default one back at the next
// screens() call.
void HUD::setFactory(HUDScreenFactory* factory) { factory_.reset(factory); }

// The default factory is made only when a screen is first asked for, so one set earlier is used
// from the start.
HUDScreenFactory& HUD::screens() {
  if (!factory_) factory_ = std::make_unique<HUDScreenFactory>();
  return *factory_;
}

// ---- texts ----

void HUD::updateCoins() {
  BrimMap* map = theMap();
  if (map != nullptr && map->economy().score() != nullptr)
    setText(u"text/coins", decimalText(map->economy().score()->shownGold));
}

void HUD::updateGems() {
  BrimMap* map = theMap();
  if (map != nullptr && map->economy().score() != nullptr)
    setText(u"text/crystals", decimalText(map->economy().score()->crystals));
}

void HUD::updateMana() {
  BrimMap* map = theMap();
  // The "mana" text carries the map's lives, left and at the start, as in "15/20".
  if (map != nullptr)
    setText(u"text/mana", general(map->economy().livesLeft()) + u"/" + general(map->economy().startLives()));
}

void HUD::updateWaves() {
  BrimMap* map = theMap();
  if (map == nullptr || map->content().waves() == nullptr) return;
  const int32_t total = map->content().waves()->getWaveCount();
  // Shows the wave being played, not those finished: with 10 waves, none finished gives 1/10. The
  // limit keeps it at 10/10 after the last, where the sum would be 11.
  const int32_t current = std::min(map->content().waves()->finishedGroups + 1, total);
  setText(u"text/waves", LocalStrings::Instance()->get(u"game_wave") + u" " + general(current) + u"/" + general(total));
}

// ---- the stack ----

void HUD::refreshTop() {
  if (HUDWindow* window = top()) window->refresh();
}

// The caller runs one pass at a time; a window appears only in the pass equal to its drawPass, and
// within a pass the stack is drawn from the bottom up.
void HUD::drawWindows(render::Graphics* graphics, int32_t pass) {
  const std::vector<std::unique_ptr<HUDWindow>>& stack = flow_.stack();
  for (size_t i = 0; i < stack.size(); ++i)
    if (stack[i]->drawPass == pass) stack[i]->draw(graphics);
}

void HUD::update(float dt) {
  HUDWindow::update(dt);
  if (castCursor != nullptr) castCursor->advance(dt);
  for (const std::unique_ptr<HUDSpellButton>& b : spellButtons) b->update(dt);
  flow_.updateWindows(dt);
}

void HUD::draw(render::Graphics* graphics) {
  // The windows of the stack are not drawn here but by drawWindows().
  if (graphics == nullptr) return;
  const UiState ui = flow_.uiState();
  BrimMap* map = theMap();
  // These four screens stand in place of the level, so the HUD's own controls are left out. Under
  // other screens, such as the shop, they are still drawn.
  if (ui != UiState::kEpisodeSelect && ui != UiState::kLevelSelect && ui != UiState::kMainMenu &&
      ui != UiState::kSplash) {
    // The cursor follows the board's last pointer position and is drawn before the spell buttons,
    // which therefore lie over it.
    if (map != nullptr && map->flow().spellAimed() && castCursor != nullptr) {
      GameWindow* board = map->board();
      if (board != nullptr)
        castCursor->draw(graphics, static_cast<float>(board->lastPointerX), static_cast<float>(board->lastPointerY),
                         0.0f);
    }
    for (const std::unique_ptr<HUDSpellButton>& b : spellButtons) b->draw(graphics);
    HUDWindow::draw(graphics);
  }
  switch (ui) {
    case UiState::kEpisodeSelect:
    case UiState::kLevelSelect:
    case UiState::kShop:
    case UiState::kProfiles:
    case UiState::kNewProfileName:
    case UiState::kRenameProfile:
    case UiState::kModal:
    case UiState::kShopGemsDialog:
    case UiState::kUpgradeReset:
      // Only the listed screens get the side images; the main menu and the splash fall to the
      // default and get none.
      if (gGame != nullptr) gGame->drawSideImages(*graphics);
      break;
    default:
      break;
  }
  // The graphics state outlasts this call, so whatever is drawn next starts from a known blend
  // mode and full white.
  graphics->SetBlendMode(1);
  graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// ---- routing ----

void HUD::onTouchMove(int32_t x, int32_t y) {
  // Moves, unlike clicks, reach the HUD's own controls and the spell buttons even under a window,
  // so their hover state keeps up with the pointer.
  HUDWindow::onTouchMove(x, y);
  if (HUDWindow* window = top()) window->onTouchMove(x, y);
  for (const std::unique_ptr<HUDSpellButton>& b : spellButtons) b->move(x, y);
}

void HUD::onTouchUp(int32_t x, int32_t y) {
  // Only the top window hears of it; without a window the release is ignored here.
  if (HUDWindow* window = top()) window->onTouchUp(x, y);
}

void HUD::onTouchDown(int32_t x, int32_t y) {
  if (HUDWindow* window = top()) window->onTouchDown(x, y);
}

void HUD::onKeyDown(int32_t key) {
  const std::vector<std::unique_ptr<HUDWindow>>& stack = flow_.stack();
  // Keys go to each window from the bottom up, not just the top one. The index and the size read
  // again each turn keep the loop within the list if a handler opens or closes a window, which
  // would invalidate the iterators of a range loop.
  for (size_t i = 0; i < stack.size(); ++i) stack[i]->onKeyDown(key);
}

void HUD::onChar(int32_t character) {
  const std::vector<std::unique_ptr<HUDWindow>>& stack = flow_.stack();
  for (size_t i = 0; i < stack.size(); ++i) stack[i]->onChar(character);
}

void HUD::onWheel(int32_t delta) {
  const std::vector<std::unique_ptr<HUDWindow>>& stack = flow_.stack();
  for (size_t i = 0; i < stack.size(); ++i) stack[i]->onWheel(delta);
}

int32_t HUD::hitTest(int32_t x, int32_t y) {
  // Answers -1 for nothing hit, -2 for a spell button that cannot be clicked now, and the button's
  // index for one that can; other answers come from the windows or the base class.
  const std::vector<std::unique_ptr<HUDWindow>>& stack = flow_.stack();
  // From the top down: if the top window answers -1 and the one below 3, the result is 3. The test
  // comes before the decrement, so the unsigned index ends at 0 without wrapping.
  for (size_t i = stack.size(); i-- > 0;) {
    const int32_t answer = stack[i]->hitTest(x, y);
    if (answer != -1) return answer;
  }
  // An open window shuts off the HUD's own controls, even where the windows were missed.
  if (!stack.empty()) return -1;
  const int32_t own = HUDWindow::hitTest(x, y);
  if (own != -1) return own;
  for (size_t i = 0; i < spellButtons.size(); ++i) {
    if (spellButtons[i]->clickTest(x, y)) return static_cast<int32_t>(i);
    if (spellButtons[i]->hitTest(x, y)) return -2;
  }
  return -1;
}

std::u16string HUD::click(int32_t x, int32_t y) {
  // The top window takes the click whole, whatever it returns; lower windows are not asked, unlike
  // in hitTest().
  if (HUDWindow* window = top()) return window->click(x, y);
  for (const std::unique_ptr<HUDSpellButton>& b : spellButtons)
    if (b->clickTest(x, y)) return b->name;
  // The spell buttons come before the HUD's own buttons here, so they win where the two overlap.
  return HUDWindow::click(x, y);
}

// The map holds the aimed spell as an index into spellButtons. An index outside the current list
// gives null, which covers a list that has shrunk since.
HUDSpellButton* HUD::aimedSpellButton() const {
  const BrimMap* map = theMap();
  const int32_t i = map != nullptr ? map->flow().aimedSpell() : MapFlow::kNoSpell;
  return i >= 0 && i < static_cast<int32_t>(spellButtons.size()) ? spellButtons[static_cast<size_t>(i)].get() : nullptr;
}

HUDSpellButton* HUD::rechargingSpellButtonAt(int32_t x, int32_t y) const {
  // Under an open window the spell buttons count as out of reach.
  if (!flow_.stack().empty()) return nullptr;
  for (const std::unique_ptr<HUDSpellButton>& b : spellButtons)
    if (b->state == HUDSpellButton::kRecharging && b->hitTest(x, y)) return b.get();
  return nullptr;
}

// ---- frames and spell buttons ----

bool HUD::showFrame(const std::u16string& name, bool shown) {
  // The search does not stop at the first match, so frames and buttons sharing a name switch
  // together. False means the name is unknown.
  bool found = false;
  for (BrimFrameEntry* f : frames) {
    if (f->name != name) continue;
    f->visible = shown;
    found = true;
  }
  for (BrimButtonFrame* b : buttons) {
    if (b->name != name) continue;
    b->visible = shown;
    found = true;
  }
  return found;
}

bool HUD::frameCentre(const std::u16string& name, float& x, float& y) const {
  // A button of that name is preferred and the frames are searched only without one. On failure x
  // and y are left untouched. A frame at x 10 with width 50 has its centre at 35.
  const BrimFrameEntry* entry = findButton(name);
  for (size_t i = 0; entry == nullptr && i < frames.size(); ++i)
    if (frames[i]->name == name) entry = frames[i];
  if (entry == nullptr) return false;
  x = entry->x + entry->width / 2.0f;
  y = entry->y + entry->height / 2.0f;
  return true;
}

void HUD::resetSpellButtons() {
  for (const std::unique_ptr<HUDSpellButton>& b : spellButtons) b->reset();
}

void HUD::deleteSpellButtons() {
  BrimMap* map = theMap();
  for (std::unique_ptr<HUDSpellButton>& b : spellButtons) {
    // Must come before the reset, as it reads the button's index. Otherwise the map would keep
    // aiming a spell whose button is gone.
    if (map != nullptr && map->flow().aimedSpell() == b->index) map->dropSpell();
    b.reset();
  }
  spellButtons.clear();
}

// Adds nothing, without a message, when the id is unknown, the spell is not unlocked or the slots
// are used up.
void HUD::addSpellButton(int32_t id) {
  BrimMap* map = theMap();
  if (map == nullptr || map->services().spellSheet() == nullptr) return;
  SpellSheetRow* row = map->services().spellSheet()->findById(id);
  if (row == nullptr) return;
  // The unlock table is asked by the row's recordId, not by the spell id. Without a table no spell
  // counts as unlocked.
  if (map->services().unlockTable() == nullptr || !map->services().unlockTable()->isTowerAllowed(row->recordId)) return;
  // The new button's index is its position in the list, which the aimed spell relies on. It holds
  // because buttons are only appended, and removed all together.
  const size_t index = spellButtons.size();
  if (index >= spellSlots.size()) return;
  const BrimFrameEntry* slot = spellSlots[index].get();
  auto* button = new HUDSpellButton(id);
  button->centreX = slot->x + slot->width / 2.0f;
  button->centreY = slot->y + slot->height / 2.0f;
  button->index = static_cast<int32_t>(index);
  button->name = slot->name;
  spellButtons.emplace_back(button);
}

void HUD::nextLevel() {
  BrimMap* map = theMap();
  if (map == nullptr) return;
  // The level is raised before the test and levels count from 0: in an episode of 10, level 9
  // becomes 10, which is not below 10, so the episode selection opens.
  map->selection().setLevel(map->selection().level() + 1);
  if (map->selection().mode() == kModeHardcore) {
    // Hardcore has its own level count for each episode, so its run can end at another level than
    // the normal one.
    if (map->selection().level() < map->getEpisodeHardcoreLevelCount(map->selection().episode())) {
      map->loadLevel();
      return;
    }
    // Called when the hardcore levels run out, before the selection opens; the normal path below
    // has no such step.
    map->playStoredMode();
    showEpisodeSelect();
    return;
  }
  if (map->selection().level() < map->getEpisodeLevelCount(map->selection().episode())) {
    map->loadLevel();
    return;
  }
  showEpisodeSelect();
}

// ---- show operations ----

void HUD::showMainMenu() {
  // The window is made inside the function passed on, so flow_ decides when it comes into being.
  // The other show operations work the same way.
  flow_.show(ScreenMove::kMainMenu, [this] { return screens().mainMenu(); });
}

void HUD::showEpisodeSelect() {
  flow_.show(ScreenMove::kEpisodeSelect, [this] { return screens().episodeSelect(); });
}

void HUD::showLevelSelect() {
  flow_.show(ScreenMove::kLevelSelect, [this] { return screens().levelSelect(); });
}

void HUD::showShop(int32_t returnMode) {
  // A null last argument means that no return target was named; the overload below passes one.
  flow_.showShop([this, returnMode] { return screens().shop(returnMode); }, nullptr);
}

void HUD::showShop(int32_t returnMode, const std::u16string& returnTo) {
  // The pointer leads to the caller's string, so it may be used only during this call.
  flow_.showShop([this, returnMode] { return screens().shop(returnMode); }, &returnTo);
}

void HUD::showProfiles() {
  flow_.show(ScreenMove::kProfiles, [this] { return screens().profiles(); });
}

void HUD::showSplash() {
  flow_.show(ScreenMove::kSplash, [this] { return screens().splash(); });
}

void HUD::showUnlockMessage(const std::vector<int32_t>& ids) {
  // The ids are captured by reference, so the function must run before this call returns; kept for
  // later it would refer to a list that may be gone. The same holds for the captions and texts
  // below.
  flow_.show(ScreenMove::kUnlockMessage, [this, &ids] { return screens().unlockMessage(ids); });
}

void HUD::showMessage(const std::u16string& caption, const std::u16string& text, UiState returnState) {
  // The return state goes both to the window and to flow_, so the two must be given the same
  // value.
  flow_.showModal(
      ScreenMove::kMessage, [&] { return screens().message(caption, text, returnState); }, returnState);
}

void HUD::showDialog(const std::u16string& caption, const std::u16string& text, UiState dialogId) {
  flow_.showModal(
      ScreenMove::kDialog, [&] { return screens().dialog(caption, text); }, dialogId);
}

void HUD::showSpellGemsDialog(const std::u16string& caption, const std::u16string& text) {
  flow_.show(ScreenMove::kSpellGemsDialog, [&] { return screens().dialog(caption, text); });
}

void HUD::showShopGemsDialog(const std::u16string& caption, const std::u16string& text) {
  flow_.show(ScreenMove::kShopGemsDialog, [&] { return screens().dialog(caption, text); });
}

void HUD::showUpgradeReset(const std::u16string& caption, const std::u16string& text) {
  flow_.show(ScreenMove::kUpgradeReset, [&] { return screens().dialog(caption, text); });
}

void HUD::showInput(UiState entry) {
  // Any entry other than kRenameProfile is treated as naming a new profile.
  const ScreenMove move = entry == UiState::kRenameProfile ? ScreenMove::kRenameProfile : ScreenMove::kNewProfileName;
  flow_.showNameEntry(
      move, [this] { return screens().input(); }, nullptr);
}

void HUD::showInput(UiState entry, const std::u16string& returnTo) {
  const ScreenMove move = entry == UiState::kRenameProfile ? ScreenMove::kRenameProfile : ScreenMove::kNewProfileName;
  flow_.showNameEntry(
      move, [this] { return screens().input(); }, &returnTo);
}

// Takes ownership: the board receives the confirmation, and without a board it is deleted, so it
// does not leak and nothing is shown.
void HUD::place(HUDWindow* confirmation) {
  BrimMap* map = theMap();
  if (GameWindow* board = map != nullptr ? map->board() : nullptr) {
    board->setConfirmation(confirmation);
  } else {
    delete confirmation;
  }
}

// These three bypass flow_, so opening a confirmation leaves the window stack and the UI state as
// they are.
void HUD::showProfileDeleteConfirm() { place(screens().profileDeleteConfirm()); }
void HUD::showProfileResetConfirm() { place(screens().profileResetConfirm()); }
void HUD::showTutorialCancelConfirm() { place(screens().tutorialCancelConfirm()); }
