#include "game/world/BrimMap.h"
#include "game/world/BrimModifiers.h"

#include <cstdio>
#include <string>

#include "corvex/files/Profiles.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/render/Texture.h"
#include "corvex/scene/OptionsDialog.h"
#include "corvex/sound/SoundSystem.h"
#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/world/BrimBullet.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapActors.h"
#include "game/world/MapClock.h"
#include "game/world/MapContent.h"
#include "game/world/MapDebug.h"
#include "game/world/MapDrawLists.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapImages.h"
#include "game/world/MapModelHost.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/MapView.h"
#include "game/world/SoundTags.h"
#include "game/world/SpellSheet.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/SpriteSet.h"
#include "game/world/TextUtils.h"
#include "game/world/WorldListener.h"
#include "platform/win32/EndSignals.h"

namespace {

// Easy takes this share off the units' strength, hard adds it.
constexpr float kDifficultyStep = 0.1f;

OwnedEmitter playingEmitter(const char* name) {
  OwnedEmitter e(render::ParticleSystem::Instance()->CreateEmitter(name));
  if (e != nullptr) e->SetState(render::PARTICLES_PLAYING);
  return e;
}

// Effects go once their emitter has stopped (or when they have none); modifiers that
// started them forget them.
void updateEffects(BrimMap& map, base::OwnedList<BrimEffect>& list, float s) {
  // Thousands of effects, each a chain of records apart on the heap: the records of the
  // effects a few places ahead are fetched while this one updates (hints only).
  constexpr size_t kEffectAhead = 8, kEmitterAhead = 6, kRecordAhead = 4, kParticlesAhead = 2;
  list.keepIf([&](BrimEffect* effect, size_t i) {
    const size_t count = list.size();
    if (i + kEffectAhead < count) __builtin_prefetch(list[i + kEffectAhead]);
    if (i + kEmitterAhead < count && list[i + kEmitterAhead]->emitter != nullptr)
      __builtin_prefetch(list[i + kEmitterAhead]->emitter.get());
    if (i + kRecordAhead < count && list[i + kRecordAhead]->emitter != nullptr)
      list[i + kRecordAhead]->emitter->PrefetchUpdate();
    if (i + kParticlesAhead < count && list[i + kParticlesAhead]->emitter != nullptr)
      list[i + kParticlesAhead]->emitter->PrefetchParticles();
    if (effect->emitter != nullptr && effect->emitter->GetState() != render::PARTICLES_STOPPED) {
      effect->update(s);
      return true;
    }
    modifiersForgetEffect(map, effect);
    return false;
  });
}

}  // namespace

void openEngineDialog(widget::Dialog* dialog) {
  widget::FrameManager* manager = gGame != nullptr ? gGame->GetFrameManager() : nullptr;
  if (manager == nullptr) {
    delete dialog;
    return;
  }
  gui::OpenModalDialog(manager, dialog);
}

// The parts in the order the map always had them: made first to last, gone last to first.
struct BrimMap::Parts {
  explicit Parts(BrimMap& map) : modelHost(map), services(&modelHost) {}
  MapEconomy economy;
  MapView view;
  MapFlow flow;
  MapSelection selection;
  MapDebug debug;
  MapTutorialRules tutorialRules;
  MapClock clock;
  MapDrawLists drawLists;
  MapImages images;
  MapModelHost modelHost;  // what the progress store and the catalogue ask of the map
  MapServices services;
  MapContent content;
  MapActors actors;
};

BrimMap::BrimMap(WorldListener& listener)
    : listener_(listener),
      parts_(std::make_unique<Parts>(*this)),
      economy_(parts_->economy),
      view_(parts_->view),
      flow_(parts_->flow),
      selection_(parts_->selection),
      debug_(parts_->debug),
      tutorialRules_(parts_->tutorialRules),
      clock_(parts_->clock),
      drawLists_(parts_->drawLists),
      images_(parts_->images),
      services_(parts_->services),
      content_(parts_->content),
      actors_(parts_->actors) {}

void BrimMap::init() {
  services_.setUpgradeCatalogue(std::make_unique<UpgradeCatalogue>());
  services_.upgradeCatalogue()->loadFromXML(u"brim/upgrades.xml");
  if (content_.routes() == nullptr) content_.setRoutes(std::make_unique<BrimRoutes>());
  preloadResources();
  services_.setUnlockTable(std::make_unique<BrimUnlockTable>());
  actors_.setEnemySpotMarker(std::make_unique<SpriteAnimator>(u"brim/enemy_spot", u""));
  w9::SoundTags::Instance()->load(u"brim/sounds_sheet.csv");
  economy_.createScore();
  listener_.mapMade(*this);
  services_.setSpellSheet(std::make_unique<SpellSheet>());
  services_.spellSheet()->load(u"brim/spells_sheet.csv");
  services_.setProgress(std::make_unique<BrimProgress>());
  playStoredMode();
  debug_.clear();
  content_.setWaves(std::make_unique<BrimWaveManager>());
  actors_.setBullets(std::make_unique<BrimBulletManager>());
  loadSheets();
  actors_.setSpellTargetEmitter(playingEmitter("active"));
  actors_.setActiveButtonEmitter(playingEmitter("active_btn"));
  // The HUD windows scale about the view centre from the first screen on.
  if (gGame != nullptr) {
    const framework::FloatRect& view = gGame->GetLayoutView().view;
    view_.setViewRect(view.x, view.y, view.w, view.h);
  }
  updateSpeedButtons();
}

void BrimMap::preloadResources() {
  BrimResources* resources = BrimResources::Instance();
  for (const char16_t* folder :
       {u"brim/units/t1units", u"brim/units/t2units", u"brim/units/t3units", u"brim/towers/artillery",
        u"brim/towers/dart", u"brim/towers/cannon", u"brim/towers/support", u"brim/data/ui_parts"}) {
    // A run that is ending does not wait for these: a sprite set not loaded here is loaded
    // when a record first asks for it.
    if (win32::EndRequestPending()) break;
    resources->loadFolder(folder);
  }
  content_.setWaveHints(std::make_unique<BrimWaveHints>());
  services_.setFloatingIcons(std::make_unique<FloatingIcons>());
  images_.load();
  services_.setRunning(1);
}

BrimMap::~BrimMap() {
  actors_.setContextMenu(nullptr);
  services_.setUpgradeCatalogue(nullptr);
  actors_.setEnemySpotMarker(nullptr);
  services_.setUnlockTable(nullptr);
  actors_.setSpellTargetEmitter(nullptr);
  actors_.setActiveButtonEmitter(nullptr);
  drawLists_.setPathLayer(nullptr);
  content_.clearAmbientEmitters();
  actors_.animations().clear();
  content_.setWaveHints(nullptr);
  content_.clearSpots();
  content_.setMapLayer(nullptr);
  economy_.destroyScore();
  services_.setScreenData(nullptr);  // before the sheet: its spell buttons read their rows
  services_.setSpellSheet(nullptr);
  clearTowers();
  actors_.setBullets(nullptr);
  content_.setWaves(nullptr);
  content_.clearLinks();
  services_.setProtoDatabase(nullptr);
  content_.clearPoints();
  services_.setFloatingIcons(nullptr);
  // Before the effects: modifiers stop those they started.
  clearModifiers(content_.modifiers());
  actors_.spriteEffects().clear();
  actors_.levelEffects().clear();
  actors_.particles().clear();
  actors_.clearOneShotEmitters();
  content_.setRoutes(nullptr);
  if (services_.running()) BrimResources::Instance()->clear();
  listener_.hideTutorial();
  // Last: the destruction above may still store the player's progress.
  services_.setProgress(nullptr);
  if (Game::getMap() == this) Game::setMap(nullptr);
}

void BrimMap::update(float dt) {
  if (!services_.running()) return;
  // Once a run, as soon as a screen of the game is up (not over the splash or a loading
  // screen): progress that cannot be saved is not lost silently.
  if (file::gProfilesNotSaved) {
    const UiState shown = uiState();
    if (shown != UiState::kNone && shown != UiState::kLoading && shown != UiState::kSplash) {
      file::gProfilesNotSaved = false;
      openEngineDialog(new TMessageBox(u"profile_not_saved", u""));
    }
  }
  const float s = flow_.speed() * dt;
  clock_.tick(dt, s);
  if (actors_.enemySpotMarker() != nullptr) actors_.enemySpotMarker()->advance(dt);
  if (actors_.markedUnit() != nullptr && actors_.markedUnit()->state() == UnitState::kDying)
    actors_.markUnit(nullptr);  // no longer a target
  if (actors_.contextMenu() != nullptr) actors_.contextMenu()->update(dt);
  if (flow_.spellAimed() && actors_.spellTargetEmitter() != nullptr) actors_.spellTargetEmitter()->Update(s);
  if (actors_.activeButtonEmitter() != nullptr) {
    actors_.activeButtonEmitter()->Update(s);
    if (actors_.activeButtonEmitter()->GetState() != render::PARTICLES_PLAYING)
      actors_.activeButtonEmitter()->SetState(render::PARTICLES_PLAYING);
  }
  listener_.update(*this, dt);
  // The level's ambience keeps moving while the game stands, as the HUD does.
  updateEffects(*this, actors_.levelEffects(), dt);
  // One-shot flashes run at full speed, even while the game stands.
  actors_.updateOneShotEmitters(dt);

  // The world below runs only while a level is being played.
  if (uiState() != UiState::kPlaying) {
    actors_.setContextMenu(nullptr);
    return;
  }
  for (size_t i = 0; i < content_.ambientEmitters().size(); ++i) content_.ambientEmitters()[i]->tick(s, *this);
  updateAnimations(actors_.animations(), s);
  if (economy_.score() != nullptr) economy_.score()->tick(dt);  // the gold counter keeps real time
  // Particle objects still playing move on; the others go.
  actors_.particles().keepIf([&](BrimParticle* p) {
    if (p->isPlaying()) {
      p->update(s);
      return true;
    }
    for (BrimTower* tower : actors_.towers()) tower->forgetParticle(p);
    return false;
  });
  updateEffects(*this, actors_.spriteEffects(), s);
  if (services_.floatingIcons() != nullptr) services_.floatingIcons()->update(s);
  updateTowers(s);
  if (content_.waves() != nullptr) content_.waves()->updateUnitModifiers(*this, s);
  updateUnits(s);
  if (actors_.bullets() != nullptr) actors_.bullets()->update(s);
  removeInactiveModifiers(content_.modifiers());
  if (content_.waves() != nullptr) {
    content_.waves()->update(*this, s);
    for (BrimUnit* unit : content_.waves()->units) {
      if (unit->alive()) unit->clearSlow();
    }
  }
}

void BrimMap::updateSpeedButtons() { listener_.speedChanged(*this); }

void BrimMap::requestPause() {
  if (uiState() == UiState::kPlaying) pauseGame();
}

void BrimMap::pauseGame() {
  pauseForMenu();
  updateSpeedButtons();
  listener_.gamePaused(*this);
}

void BrimMap::showVictory() {
  // The last lives can go in the frame whose end finds no unit left (a summoned unit of a
  // finished wave leaking): that level is lost, not won as well.
  if (uiState() == UiState::kDefeat) return;
  endTutorialHint();
  endLevel(true);
  updateSpeedButtons();
  SoundSystem::Instance()->PlayMusic("");
  w9::SoundTags::Instance()->play(u"winSound");
  listener_.levelEnded(*this, true);
}

void BrimMap::showDefeat() {
  endTutorialHint();
  endLevel(false);
  updateSpeedButtons();
  listener_.gemsChanged(*this);
  if (services_.progress() != nullptr && economy_.score() != nullptr)
    services_.progress()->setGems(economy_.score()->crystals);
  SoundSystem::Instance()->PlayMusic("");
  w9::SoundTags::Instance()->play(u"loseSound");
  listener_.levelEnded(*this, false);
}

void BrimMap::endTutorialHint() {
  // A hint speaks of the level in play; it would stay over the result window, the shop and
  // the next level until its completing event, which may never come there. The step stays
  // begun, so a level start rewinds it. A tutorial not made yet has nothing up.
  listener_.hideTutorial();
}

void BrimMap::announceNewTowers() {
  if (services_.unlockTable() == nullptr) return;
  const std::vector<int32_t> ids = services_.unlockTable()->towersNewAt();
  if (ids.empty()) {
    listener_.levelShown(*this);
    return;
  }
  if (ids.front() != -1) listener_.towersUnlocked(*this, ids);
}

float BrimMap::difficultyFactor() const {
  if (selection_.mode() == kModeEasy) return -kDifficultyStep;
  if (selection_.mode() == kModeHard) return kDifficultyStep;
  return 0.0f;
}
