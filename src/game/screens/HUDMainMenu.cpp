/*
 * Builds the title screen from its layout, keeps its looping effects running and reports a click
 * as a name without acting on it. The constructor loads the layout first, because the greeting and
 * the language art are set on the frames and texts it brings in. After that the effects are
 * advanced in update() and painted last in draw(), while refresh() can rewrite the greeting
 * whenever the current profile changes.
 */
#include "game/screens/HUDMainMenu.h"
#include "game/screens/HUDModalInput.h"
#include "game/world/TextUtils.h"

#include <utility>

#include "corvex/files/Profiles.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/scene/OptionsDialog.h"
#include "game/model/BrimProgress.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDButton.h"
#include "game/screens/HUDModalMessage.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"

HUDWindow* HUDScreenFactory::mainMenu() { return new HUDMainMenu(); }

// The order matters: the base loader opens window.container, from which the captioned buttons are
// then built. Naming HUDWindow explicitly bypasses a loadLayout of the window's own class, which
// for the main menu would lead straight back here.
base::OwnedList<HUDButtonOver> loadCaptionedLayout(HUDWindow& window, const std::u16string& layout) {
  window.HUDWindow::loadLayout(layout, false);
  window.buttons.clear();  // the captioned buttons answer instead
  return buildCaptionedButtons(window.container.get());
}

namespace {

// A press on the band of the profile plate, below the menu, opens the profiles.
constexpr int32_t kProfileBandTop = 721;
constexpr int32_t kProfileBandBottom = 1023;

struct Effect {
  const char* name;
  float x, y;
};
constexpr Effect kEffects[] = {
    {"fog_01", 401.0f, 263.0f}, {"blik_1", 335.0f, 28.0f}, {"blik_2", 509.0f, 100.0f}, {"blik_4", 372.0f, 620.0f}};

}  // namespace

HUDMainMenu::HUDMainMenu() {
  playMusicTrack(u"brim/data/music/main_menu.ogg");
  loadLayout(u"brim/main_menu");
  BrimMap* map = Game::getMap();
  if (map != nullptr && hudOf(*map) != nullptr) hudOf(*map)->screenFlow().offerNameEntryFrom(u"mmenu");
  for (const Effect& e : kEffects) {
    OwnedEmitter emitter(render::ParticleSystem::Instance()->CreateEmitter(e.name));
    if (emitter == nullptr) continue;  // unknown to the particle file: left out
    emitter->SetPosition(e.x, e.y, 1);
    emitter->SetLoopMode(1);
    emitter->SetState(render::PARTICLES_PLAYING);
    // Only emitters that were really created get in, so update() can call each entry without a
    // null test.
    effects.push_back(std::move(emitter));
  }
  setFont(screenFont(GameWindow::kMain42_3));
  refresh();
  // Without a map the language is unknown and the "en" art shows, as it does for every language
  // but "ru"; one of the two is always switched off.
  const bool russian = map != nullptr && map->services().language() == u"ru";
  setFrameVisible(u"ru", russian);
  setFrameVisible(u"en", !russian);
  if (file::gProfilesCorrupt) {
    // Once per run, however often the menu is built again.
    file::gProfilesCorrupt = false;
    openEngineDialog(new TMessageBox(u"profile_corrupt", u""));
  }
}

HUDMainMenu::~HUDMainMenu() {
  for (OwnedEmitter& e : effects) e.reset();
  effects.clear();
}

void HUDMainMenu::loadLayout(const std::u16string& layout) { captioned = loadCaptionedLayout(*this, layout); }

void HUDMainMenu::draw(render::Graphics* graphics) {
  HUDCaptionedWindow::draw(graphics);
  if (graphics == nullptr) return;
  for (const OwnedEmitter& e : effects) graphics->DrawParticles(e.get());
}

void HUDMainMenu::update(float dt) {
  followBoardPointer();
  HUDCaptionedWindow::update(dt);
  for (const OwnedEmitter& e : effects) e->Update(dt);
}

void HUDMainMenu::refresh() {
  BrimMap* map = Game::getMap();
  std::u16string name;
  if (map != nullptr && map->services().progress() != nullptr)
    name = clipToLength(map->services().progress()->currentProfileName, HUDModalInput::kMaxLength);
  LocalStrings* strings = LocalStrings::Instance();
  // Covers three cases at once: no map, no progress store and a profile name that is empty.
  if (name.empty()) name = strings->get(u"unnamed_player");
  setText(u"greet", strings->get(u"greet_1") + name + strings->get(u"greet_2"));
}

void HUDMainMenu::onTouchMove(int32_t x, int32_t y) {
  for (HUDButtonOver* b : captioned) b->move(x, y);
}

std::u16string HUDMainMenu::click(int32_t x, int32_t y) {
  // The band is tested before the buttons, so it wins over a button reaching into it. Both ends
  // count and x is ignored: y 721 and y 1023 open the profiles, y 1024 goes on to the buttons.
  if (y >= kProfileBandTop && y <= kProfileBandBottom) return u"profile";
  return captionedClick(captioned, x, y);
}
