/*
 * Builds the level map with its fonts and particles, then passes frames and input on to it. Init
 * comes first: until it makes the map, the handlers find a null pointer and leave the level alone.
 * While a confirmation is set it takes presses, releases and moves away from the level, whereas
 * drags, the wheel and keys still reach the input object. Both overlays belong to the board and
 * are deleted in the update once they report themselves closed.
 */
#include "game/world/GameWindow.h"

#include "corvex/render/BMFont.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/resource/ResourceManager.h"
#include "game/model/BrimProgress.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/MapDebug.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"
#include "game/world/WorldListener.h"

namespace {

// The board's hit rectangle reaches this far from the origin each way.
constexpr float kHitReach = 10000.0f;
// What the debug keys give.
constexpr int32_t kDebugGold = 1000;
constexpr int32_t kDebugCrystals = 100;

// Indexed by FontSlot, so the order must match the enum: slot 4 is kMain80 and picks main_80, slot
// 5 is kMain42_3.
const char16_t* const kFontNames[GameWindow::kFontCount] = {
    u"brim/data/fonts/main_32_1", u"brim/data/fonts/main_32_2", u"brim/data/fonts/main_42_1",
    u"brim/data/fonts/main_42_2", u"brim/data/fonts/main_80",   u"brim/data/fonts/main_42_3",
};

render::Render* renderer() { return gGame != nullptr ? gGame->GetRender() : nullptr; }

// Runs the overlay's update while it lives; once it has closed it is deleted.
void tickOverlay(std::unique_ptr<BoardOverlay>& overlay, float dt) {
  if (overlay == nullptr) return;
  if (overlay->isOpen()) overlay->update(dt);
  // Asked again because the update may have closed it; it is then gone before this frame's map
  // update.
  if (!overlay->isOpen()) overlay.reset();
}

}  // namespace

// Only references are kept, so both objects must outlive the board.
GameWindow::GameWindow(WorldListener& listener, BoardInput& input) : mListener(listener), mInput(input) {}

// Goes through the registered map, so it is also null while that map has no board set.
GameWindow* rootBoard() {
  const BrimMap* map = Game::getMap();
  return map != nullptr ? map->board() : nullptr;
}

resource::ResourceHandle screenFont(GameWindow::FontSlot slot) {
  GameWindow* board = rootBoard();
  return board != nullptr ? board->fonts[slot] : resource::ResourceHandle();
}

// Left to themselves, members go in reverse order of declaration, which would release the fonts
// before the map.
GameWindow::~GameWindow() {
  mConfirmation.reset();
  mBanner.reset();
  map.reset();  // before the fonts its screens draw with
  for (resource::ResourceHandle& f : fonts) f.Release();
}

void GameWindow::loadFonts() {
  for (int i = 0; i < kFontCount; ++i) {
    fonts[i] = resource::ResourceManager::Instance()->Get<render::BMFont>(kFontNames[i]);
    auto* font = fonts[i].Get<render::BMFont>();
    // A font that cannot be had is skipped and the later slots still load.
    if (font == nullptr) continue;
    (void)font->SetRender(renderer());
    (void)font->Load();
  }
}

// The rectangle starts at -10000 and is 20000 wide and high, so it ends at +10000; the size passed
// in is not used.
CXResultEnum GameWindow::Init(float /*x*/, float /*y*/, float /*width*/, float /*height*/) {
  // Every pointer event anywhere reaches the board.
  SetHitRect(-kHitReach, -kHitReach, 2.0f * kHitReach, 2.0f * kHitReach);
  lastPointerX = lastPointerY = 0;
  render::ParticleSystem* particles = render::ParticleSystem::Instance();
  particles->SetFolder("brim/fx/");
  particles->Load("fx2.ptc", renderer());
  loadFonts();
  map = std::make_unique<BrimMap>(mListener);
  // The board is set and the map registered before init, so that code run from there can already
  // use rootBoard and screenFont, whose fonts are loaded by now.
  map->setBoard(this);
  Game::setMap(map.get());
  map->init();
  // The saved gems reach the score before the listener hears of the start; either object may be
  // absent.
  if (map->economy().score() != nullptr && map->services().progress() != nullptr)
    map->economy().score()->takeStoredCrystals(map->services().progress()->getGems());
  mListener.gameStarted(*map);
  // Clears both slots last, so an overlay set during the map's init or by the listener does not
  // stay.
  setConfirmation(nullptr);
  setBanner(nullptr);
  return CX_OK;
}

// Takes ownership; null deletes the present window. Handing in the window already held must do
// nothing, because reset would delete it and keep the dangling pointer.
void GameWindow::setConfirmation(BoardOverlay* window) {
  if (window == mConfirmation.get()) return;
  mConfirmation.reset(window);
}

void GameWindow::setBanner(BoardOverlay* window) {
  if (window == mBanner.get()) return;
  mBanner.reset(window);
}

CXResultEnum GameWindow::OnUpdate(float dt) {
  tickOverlay(mConfirmation, dt);
  tickOverlay(mBanner, dt);
  if (map != nullptr) map->update(dt);
  return CX_OK;
}

// The map is drawn in this pass and the overlays in OnAfterDraw, which puts them on top.
CXResultEnum GameWindow::OnBeforeDraw(render::Graphics* graphics, layer::Layer* /*layer*/) {
  if (graphics == nullptr) return CX_OK;
  graphics->SetBlendMode(1);
  if (map != nullptr) map->draw(graphics);
  return CX_OK;
}

bool GameWindow::windowOverLevel() const {
  if (mConfirmation != nullptr) return true;
  return map != nullptr && mListener.windowUp(*map);
}

CXResultEnum GameWindow::OnAfterDraw(render::Graphics* graphics, layer::Layer* /*layer*/) {
  // Never drawn together with the banner, since a set confirmation makes windowOverLevel true.
  if (mConfirmation != nullptr) mConfirmation->draw(graphics);
  // The title fades in over the level: a window opened within its 3 s (the pause menu, the
  // screens reached from it, a confirmation) must not be written over. It keeps its time.
  if (mBanner != nullptr && !windowOverLevel()) mBanner->draw(graphics);
  return CX_OK;
}

CXResultEnum GameWindow::OnPress(const math::Point3& at, int32_t button) {
  if (button != 1) return CX_OK;  // only the left button presses
  // The cast cuts towards zero: 12.9 becomes 12 and -0.5 becomes 0.
  const int32_t x = static_cast<int32_t>(at.x);
  const int32_t y = static_cast<int32_t>(at.y);
  if (mConfirmation != nullptr) {
    mConfirmation->onTouchDown(x, y);
    // The move follows at once so that the dialog also gets the position as a move when none came
    // before the press.
    mConfirmation->onTouchMove(x, y);
    return CX_OK;
  }
  if (map != nullptr) mInput.onTouchDown(*map, x, y);
  return CX_OK;
}

// Unlike OnPress this does not look at the button: the release of any one arrives as a touch up.
CXResultEnum GameWindow::OnRelease(const math::Point3& at, int32_t /*button*/) {
  const int32_t x = static_cast<int32_t>(at.x);
  const int32_t y = static_cast<int32_t>(at.y);
  if (mConfirmation != nullptr) {
    mConfirmation->onTouchUp(x, y);
    return CX_OK;
  }
  if (map != nullptr) mInput.onTouchUp(*map, x, y);
  return CX_OK;
}

CXResultEnum GameWindow::OnMove(const math::Point3& at) {
  // Recorded before the confirmation is considered, so the last position stays current under a
  // dialog.
  lastPointerX = static_cast<int32_t>(at.x);
  lastPointerY = static_cast<int32_t>(at.y);
  if (mConfirmation != nullptr) {
    mConfirmation->onTouchMove(lastPointerX, lastPointerY);
    return CX_OK;
  }
  if (map != nullptr) mInput.onTouchMove(*map, lastPointerX, lastPointerY);
  return CX_OK;
}

// Both the level's input and the confirmation get a drag, the level first; the last pointer
// position is left as it was.
CXResultEnum GameWindow::OnDrag(const math::Point3& at) {
  const int32_t x = static_cast<int32_t>(at.x);
  const int32_t y = static_cast<int32_t>(at.y);
  if (map != nullptr) mInput.onTouchMove(*map, x, y);
  if (mConfirmation != nullptr) mConfirmation->onTouchMove(x, y);
  return CX_OK;
}

CXResultEnum GameWindow::OnWheel(const math::Point3& /*point*/, int16_t delta) {
  if (map != nullptr) mInput.onWheel(*map, delta);
  return CX_OK;
}

// The input handles the key first, so runDebugKey judges the map and its state as the input left
// them.
CXResultEnum GameWindow::OnKeyDown(int key) {
  if (map == nullptr) return CX_OK;
  mInput.onKeyDown(*map, key);
  runDebugKey(key);
  return CX_OK;
}

CXResultEnum GameWindow::OnChar(char16_t character) {
  if (map != nullptr) mInput.onChar(*map, character);
  return CX_OK;
}

void GameWindow::runDebugKey(int key) {
  if (map == nullptr || !map->debug().debugKeysEnabled() || map->uiState() != UiState::kPlaying) return;
  switch (key) {
    case 'r':
      // The sheets are read again before the restart, so the level begins with the fresh data.
      map->loadSheets();
      map->startLevel();
      break;
    case 'w':
      map->showVictory();
      break;
    case 'l':
      map->showDefeat();
      break;
    case '1':
      // A toggle: any value but 0 becomes 0, and 0 becomes 1.
      map->debug().setDebugShowWaveTimes(map->debug().debugShowWaveTimes() ? 0 : 1);
      break;
    case '3':
      map->debug().setDebugShowRanges(map->debug().debugShowRanges() ? 0 : 1);
      break;
    case 'm':
      if (map->economy().score() != nullptr) map->economy().score()->addGold(kDebugGold);
      break;
    case 'c':
      if (map->economy().score() != nullptr) map->economy().score()->addCrystals(kDebugCrystals);
      break;
    case 'h':
      map->economy().setLives(100.0f);
      map->economy().setStartLives(100.0f);
      break;
    case '4':
      mListener.spellsReady(*map);
      break;
    default:
      break;
  }
}
