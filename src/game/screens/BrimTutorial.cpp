/*
 * Drives a scripted tutorial from named game events: each event is offered to the steps in file
 * order, and a step that recognises it changes state, runs its commands and has its layers put up
 * or taken down. The profile holds the authoritative step states, and a step's own field is
 * refreshed from it before every event, so other code may change the stored state at any time. One
 * lazily made instance owns the steps and the layers. The commands act on the level map and the
 * HUD, either of which may be absent and is tested at each use. Level starts send unfinished steps
 * back to waiting in the profile.
 */
#include "game/screens/BrimTutorial.h"

#include <tinyxml2.h>

#include <array>
#include <optional>

#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/files/Profiles.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Texture.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/TextLayer.h"
#include "game/model/BrimProgress.h"
#include "game/model/RecordIds.h"
#include "game/screens/HUD.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapDebug.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/MapView.h"
#include "game/world/TextUtils.h"

namespace {

// Set by Instance() and owned here; the destructor clears it as well, so a deleted tutorial is not
// found through Exists().
BrimTutorial* gTutorial = nullptr;

// The events kept for the checks: enough for any one scene, bounded over a long game.
constexpr size_t kKeptEvents = 4096;

// An absent XML attribute arrives as null and becomes an empty string, so the loaders can pass
// Attribute() results straight in.
std::u16string wide(const char* utf8) { return utf8 != nullptr ? base::ToWideString(utf8) : std::u16string(); }

// A missing element, a missing attribute and an unreadable number all give 0. A step without a
// condition therefore gets shop 0, not -1, and so is not bound to a level.
int32_t intAttribute(const tinyxml2::XMLElement* e, const char* name) {
  return e != nullptr ? e->IntAttribute(name, 0) : 0;
}

// Only direct "cmd" children are taken, in script order, which is also the order they later run
// in.
std::vector<TutorialCommand> loadTutorialCommands(const tinyxml2::XMLElement* list) {
  std::vector<TutorialCommand> commands;
  if (list == nullptr) return commands;
  for (const tinyxml2::XMLElement* e = list->FirstChildElement("cmd"); e; e = e->NextSiblingElement("cmd")) {
    commands.emplace_back();
    commands.back().load(e);
  }
  return commands;
}

void runAll(const std::vector<TutorialCommand>& commands) {
  for (const TutorialCommand& c : commands) c.run();
}

// Null without a map and also when the map has no HUD attached.
HUD* theHud() {
  BrimMap* map = Game::getMap();
  return map != nullptr ? hudOf(*map) : nullptr;
}

// The stored state of a step; the step's own without a store.
int32_t storedState(int32_t id, int32_t fallback) {
  BrimProgress* progress = tutorialProgress();
  return progress != nullptr ? progress->getTutorialStepState(id) : fallback;
}

// Without a profile the write is dropped, and only the step's own field remembers the change.
void storeState(int32_t id, int32_t state) {
  if (BrimProgress* progress = tutorialProgress()) progress->setTutorialStepState(id, state);
}

// The blocks, the forced spot and the drop chance the tutorial holds the game with.
void releaseGame() {
  // Undoes what the "dropChanceOverride", "spot", "blockShop" and "blockUI" commands set on the
  // map and the HUD. The drop chance stored in the profile and the game speed are not touched
  // here.
  if (BrimMap* map = Game::getMap()) {
    map->tutorialRules().setDropChanceOverride(0.0f);
    map->tutorialRules().setForcedSpot(-1);
  }
  if (HUD* hud = theHud()) {
    hud->shopBlock = 0;
    hud->uiBlock = 0;
  }
}

render::Image* loadLayerPicture(file::ImageContainer* container, const std::u16string& name) {
  // A layer without a picture file is a text place: asked for no picture, so no warning.
  if (container == nullptr || !container->ImageFileExists(name)) return nullptr;
  return getPsdLayerImage(container, name);
}

// The level-start rewind's groups, in the order they are tested: when the tested step is not
// done, the group's steps are stored as waiting again, in this order, except the one kept when
// it is itself done (the spot purchase is not taught twice).
constexpr int32_t kNoStep = -1;
// The second place of steps holds kNoStep when a group restarts a single step.
struct RewindGroup {
  int32_t tested;
  std::array<int32_t, 2> steps;
  int32_t keptWhenDone;
};
// If step 1 is not done, both 0 and 1 start over, even when 0 was done. In the spot purchase group
// a finished purchase stays done and only the step after it restarts; if neither is done, both
// restart.
constexpr RewindGroup kRewindGroups[] = {
    {1, {0, 1}, kNoStep},
    {2, {2, kNoStep}, kNoStep},
    {4, {4, 3}, kNoStep},
    {ids::kTutorialAfterBuySpotStep,
     {ids::kTutorialBuySpotStep, ids::kTutorialAfterBuySpotStep},
     ids::kTutorialBuySpotStep},
    {6, {6, kNoStep}, kNoStep},
    {7, {7, kNoStep}, kNoStep},
    {8, {8, kNoStep}, kNoStep},
};

}  // namespace

// Loading a step also reads its state from the profile, so the progress store should be reachable
// by now. The steps copy all they need out of the document, which dies on return.
base::OwnedList<TutorialStep> loadTutorialSteps(const std::string& text) {
  base::OwnedList<TutorialStep> steps;
  tinyxml2::XMLDocument doc;
  if (text.empty() || doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) return steps;
  const tinyxml2::XMLElement* root = doc.FirstChildElement("tutorial");
  if (root == nullptr) return steps;
  for (const tinyxml2::XMLElement* e = root->FirstChildElement("step"); e; e = e->NextSiblingElement("step")) {
    steps.emplace_back()->load(e);
  }
  return steps;
}

// Looked up afresh on each call, so no pointer to a map's progress is kept between events.
BrimProgress* tutorialProgress() {
  BrimMap* map = Game::getMap();
  return map != nullptr ? map->services().progress() : nullptr;
}

// Reading the steps and starting them over make a record for each step a profile lacks and
// store each reset, every one of which saves the whole file: held, they save it once.
class HeldTutorialSaves {
 public:
  // With no progress or no store the guard stays empty and does nothing. Holds overlap on one
  // store: the tutorial's constructor keeps one while rewindStoredSteps() takes its own.
  explicit HeldTutorialSaves(BrimProgress* progress) {
    if (progress != nullptr && progress->store() != nullptr) held.emplace(*progress->store());
  }

 private:
  std::optional<file::ProfileStore::HeldSaves> held;
};

// ---- commands ----

void TutorialCommand::load(const tinyxml2::XMLElement* element) {
  param = wide(element->Attribute("param"));
  value = intAttribute(element, "value");
}

// Each branch tests the map, score or HUD it needs, so a command without its target is passed over
// and the rest of the list still runs.
void TutorialCommand::run() const {
  BrimMap* map = Game::getMap();
  HUD* hud = theHud();
  if (param == u"pause") {
    if (map == nullptr) return;
    // 0 is normal speed and 1 stands still; another value leaves the speed alone and only updates
    // the buttons.
    if (value == 0) map->chooseSpeed(1.0f);
    if (value == 1) map->chooseSpeed(0.0f);
    map->updateSpeedButtons();
  } else if (param == u"dropChanceOverride") {
    // Kept in the profile as well as on the map. releaseGame() resets only the map's value;
    // disable() resets both.
    if (BrimProgress* progress = tutorialProgress()) progress->setTutorialParam(u"dropChanceOverride", value);
    if (map != nullptr) map->tutorialRules().setDropChanceOverride(static_cast<float>(value));
  } else if (param == u"blockShop") {
    if (hud != nullptr) hud->shopBlock = value;
  } else if (param == u"blockUI") {
    if (hud != nullptr) hud->uiBlock = value;
  } else if (param == u"addGems") {
    if (map != nullptr && map->economy().score() != nullptr) map->economy().score()->addCrystals(value);
  } else if (param == u"addMoney") {
    if (map != nullptr && map->economy().score() != nullptr) map->economy().score()->addGold(value);
  } else if (param == u"spot") {
    if (map != nullptr) map->tutorialRules().setForcedSpot(value);
  } else if (param == u"resetSpell") {
    if (hud != nullptr) hud->resetSpellButtons();
  } else if (param == u"completeStep") {
    // 2 is TutorialStep::kDone. Only the stored state changes: a step later in the file sees it
    // within the same event, an earlier one at the next event.
    storeState(value, 2);
  }
}

// ---- steps ----

void TutorialStep::load(const tinyxml2::XMLElement* element) {
  // The id must be read first, as the stored state is looked up by it.
  id = intAttribute(element, "id");
  state = storedState(id, kWaiting);
  const tinyxml2::XMLElement* condition = element->FirstChildElement("condition");
  shop = intAttribute(condition, "shop");
  level = intAttribute(condition, "level");
  episode = intAttribute(condition, "episode");
  activateEvent = wide(element->Attribute("activate"));
  completeEvent = wide(element->Attribute("complete"));
  if (const tinyxml2::XMLElement* show = element->FirstChildElement("show")) {
    folder = wide(show->Attribute("folder"));
    // The keys are full layer names, which show() looks up. The strings are fetched once here, so
    // the wording stays as it was at loading, and a repeated place keeps its last text.
    for (const tinyxml2::XMLElement* t = show->FirstChildElement("text"); t; t = t->NextSiblingElement("text"))
      texts[wide(t->Attribute("place"))] = LocalStrings::Instance()->get(wide(t->Attribute("string")));
  }
  onActivate = loadTutorialCommands(element->FirstChildElement("cmds"));
  onComplete = loadTutorialCommands(element->FirstChildElement("onComplete"));
}

// A bound step needs both episode and level to match; without a map it does not hold.
bool TutorialStep::conditionHolds() const {
  if (shop != -1) return true;
  const BrimMap* map = Game::getMap();
  return map != nullptr && map->selection().episode() == episode && map->selection().level() == level;
}

void TutorialStep::readStoredState() { state = storedState(id, state); }

// One event makes at most one change in a step, so a step with the same activating and completing
// event needs it twice. One event can still complete a step and activate another. The successor
// must then stand later in the file, or the hide() of the completed step would take down what the
// successor has just shown.
void TutorialStep::onEvent(const std::u16string& name) {
  readStoredState();
  if (state == kWaiting) {
    if (name == activateEvent && conditionHolds()) {
      activate();
      BrimTutorial::Instance()->show(this);
    }
  } else if (state == kActive) {
    if (name == completeEvent && conditionHolds()) {
      complete();
      BrimTutorial::Instance()->hide();
    }
  }
}

// The state is stored before the commands run, so a "completeStep" naming this very step
// overwrites it and wins at the next read.
void TutorialStep::activate() {
  state = kActive;
  storeState(id, kActive);
  runAll(onActivate);
}

void TutorialStep::complete() {
  state = kDone;
  storeState(id, kDone);
  runAll(onComplete);
}

// ---- the skip button ----

TutorialButton::TutorialButton(const BrimFrameEntry& normal, const BrimFrameEntry& second,
                               const std::u16string& caption)
    : HUDLayerButton(normal, second, caption) {
  hovered = 0;
}

void TutorialButton::click(int32_t x, int32_t y) {
  // The base of the press handling is the hit test: a touch elsewhere leaves the step and its
  // button in use.
  if (!hitTestButton(x, y)) return;
  // With visible at 0 further touches, hover and growth are ignored, so a second press cannot ask
  // again; the layers stay because hide() is not called.
  BrimTutorial::Instance()->visible = 0;  // the step stays on screen while the player decides
  if (HUD* hud = theHud()) hud->showTutorialCancelConfirm();
}

// ---- the tutorial ----

std::function<render::Image*(file::ImageContainer*, const std::u16string&)> BrimTutorial::pictureLoader =
    loadLayerPicture;

// gTutorial is set only after the constructor returns, so nothing run during construction may call
// Instance(): it would start building a second tutorial.
BrimTutorial* BrimTutorial::Instance() {
  if (gTutorial == nullptr) gTutorial = new BrimTutorial();
  return gTutorial;
}

bool BrimTutorial::Exists() { return gTutorial != nullptr; }

void BrimTutorial::Destroy() {
  delete gTutorial;
  gTutorial = nullptr;
}

BrimTutorial::BrimTutorial() {
  container.reset(file::FileManager::Instance()->OpenImageContainer(u"brim/data/tutorial"));
  BrimProgress* progress = tutorialProgress();
  // Made without a progress store, the tutorial is off until reload() finds one.
  enabled = progress != nullptr && progress->isTutorialEnabled() ? 1 : 0;

  {
    const HeldTutorialSaves held(progress);
    // The steps read their states before the rewind below, so their own fields can lag behind the
    // profile until the next event refreshes them.
    steps = loadTutorialSteps(readFileToString(u"brim/tutorial.xml"));
    textContainer = std::make_unique<layer::Layer>();
    pictureContainer = std::make_unique<layer::Layer>();
    // The game is not held by a tutorial not made yet: only the stored steps start over.
    rewindStoredSteps();
  }

  // Declared first, the container outlives the frames made from it.
  std::unique_ptr<file::ImageContainer> skip(
      file::FileManager::Instance()->OpenImageContainer(u"brim/data/tutorial/skip"));
  std::unique_ptr<BrimFrameEntry> over(createFrameEntry(skip.get(), u"button/b4_over"));
  std::unique_ptr<BrimFrameEntry> normal(createFrameEntry(skip.get(), u"button/b4_normal"));
  // Stands in for a frame that could not be made, so the button exists either way.
  BrimFrameEntry none;
  // The button shows the frames' pictures: they stay with the tutorial.
  for (int i = 0; i < 2; ++i) {
    BrimFrameEntry* f = i == 0 ? over.get() : normal.get();
    if (f == nullptr) continue;
    // The picture changes owner here, and ownsImage is cleared with it: the frame entries die at
    // the end of the constructor, while the button goes on showing the pictures.
    skipImages[i].reset(f->image);
    f->ownsImage = false;
    f->visible = false;
  }
  skipButton = std::make_unique<TutorialButton>(over != nullptr ? *over : none, normal != nullptr ? *normal : none,
                                                LocalStrings::Instance()->get(u"tutorial_skip_label"));
  // The button is placed by its centre: x 100 and width 40 give 120. Without the "over" frame no
  // position is set.
  if (over != nullptr) skipButton->SetPosition(over->x + over->width / 2.0f, over->y + over->height / 2.0f);
}

BrimTutorial::~BrimTutorial() {
  // Detaching comes first, while all layers still exist; the button then goes before the pictures
  // it shows.
  hide();
  steps.clear();
  skipButton.reset();
  for (std::unique_ptr<render::Image>& image : skipImages) image.reset();
  textContainer.reset();
  pictureContainer.reset();
  container.reset();
  if (gTutorial == this) gTutorial = nullptr;
}

void BrimTutorial::onEvent(const std::u16string& name) {
  // At 4096 events the oldest 2048 go and the new one makes 2049, so the costly shift happens once
  // in 2048 events. Events are recorded even when the tutorial is off.
  if (events.size() >= kKeptEvents) events.erase(events.begin(), events.begin() + kKeptEvents / 2);
  events.push_back(name);
  if (!enabled) return;
  for (TutorialStep* step : steps) step->onEvent(name);
}

void BrimTutorial::onTouchUp(int32_t x, int32_t y) {
  if (!visible || !enabled || skipButton == nullptr) return;
  skipButton->click(x, y);
}

void BrimTutorial::onTouchMove(int32_t x, int32_t y) {
  // The pointer is recorded before the test, so it is current even while no step is up.
  pointerX = x;
  pointerY = y;
  if (!visible || !enabled || skipButton == nullptr) return;
  skipButton->hover(x, y);
}

void BrimTutorial::update(float dt) {
  time += dt;
  if (!visible || !enabled || skipButton == nullptr) return;
  skipButton->update(dt);
}

// Must be paired with resume(): a second call in between would save 0 over the remembered value.
void BrimTutorial::suspend() {
  savedVisible = visible;
  visible = 0;
  // The cast gives the list one element type, as the button's pointer is of a derived class.
  for (layer::Layer* l : {textContainer.get(), pictureContainer.get(), static_cast<layer::Layer*>(skipButton.get())})
    l->SetVisible(false);
}

// The layers are switched on whatever visible was; after hide() they hang under no board, so
// nothing appears.
void BrimTutorial::resume() {
  visible = savedVisible;
  for (layer::Layer* l : {textContainer.get(), pictureContainer.get(), static_cast<layer::Layer*>(skipButton.get())})
    l->SetVisible(true);
}

void BrimTutorial::rewindSteps() {
  ++rewinds;
  rewindStoredSteps();
  releaseGame();
}

void BrimTutorial::rewindStoredSteps() {
  if (BrimProgress* progress = tutorialProgress()) {
    const HeldTutorialSaves held(progress);
    // True for a waiting step as well as an active one: anything short of done counts.
    auto begun = [progress](int32_t id) { return progress->getTutorialStepState(id) != TutorialStep::kDone; };
    auto restart = [progress](int32_t id) { progress->setTutorialStepState(id, TutorialStep::kWaiting); };
    for (const RewindGroup& group : kRewindGroups) {
      if (!begun(group.tested)) continue;
      // In groups that keep nothing, keptWhenDone is kNoStep, so the first half of the test holds
      // for each real id and it restarts whatever its state.
      for (int32_t id : group.steps)
        if (id != kNoStep && (id != group.keptWhenDone || begun(id))) restart(id);
    }
  }
}

// Without a progress store the switch and the states stay as they were. The saves are held because
// reading a state can add a record to the profile.
void BrimTutorial::reload() {
  BrimProgress* progress = tutorialProgress();
  if (progress == nullptr) return;
  enabled = progress->isTutorialEnabled() ? 1 : 0;
  const HeldTutorialSaves held(progress);
  for (TutorialStep* step : steps) step->readStoredState();
}

// Clearing enabled first stops event handling at once. The step states are left in the profile;
// only the switch and the drop chance are stored.
void BrimTutorial::disable() {
  enabled = 0;
  hide();
  BrimProgress* progress = tutorialProgress();
  if (progress != nullptr) progress->setTutorialParam(u"dropChanceOverride", 0);
  releaseGame();
  if (progress != nullptr) progress->setTutorialEnabled(false);
}

// Each layer is detached before it is freed, so its parent keeps no pointer to it. The two
// containers and the button are only detached, ready for the next show(), and calling this with
// nothing shown does no harm.
void BrimTutorial::hide() {
  for (std::unique_ptr<layer::TextLayer>& t : textLayers) {
    detachLayer(t.get());
    t.reset();
  }
  textLayers.clear();
  for (std::unique_ptr<layer::ImageLayer>& p : pictures) {
    detachLayer(p.get());
    p.reset();
  }
  pictures.clear();
  detachLayer(pictureContainer.get());
  detachLayer(textContainer.get());
  detachLayer(skipButton.get());
  visible = 0;
}

void BrimTutorial::show(TutorialStep* step) {
  // Clears the previous step first, so two steps never share the containers.
  hide();
  BrimMap* map = Game::getMap();
  if (map != nullptr) {
    // The pictures are drawn in screen coordinates over an unmoved level.
    map->view().resetView();
  }
  GameWindow* board = map != nullptr ? map->board() : nullptr;
  // Without a board the layers are still built and visible is set, but they hang under nothing.
  if (layer::Layer* root = board != nullptr ? board->GetLayer() : nullptr) {
    root->AddChild(pictureContainer.get());
    root->AddChild(textContainer.get());
    root->AddChild(skipButton.get());
  }
  std::vector<std::u16string> names;
  // A step without a folder shows no pictures (the layout's root would list every step's).
  if (container != nullptr && !step->folder.empty()) container->EnumerateImages(step->folder, true, names, false);
  pictureContainer->SetVisible(true);
  textContainer->SetVisible(true);
  skipButton->SetVisible(true);
  visible = 1;
  for (const std::u16string& name : names) {
    const base::ImageInfo* info = container->FindImageInfo(name);
    if (info == nullptr) continue;
    // No picture means a text place, not an error; the code below then handles the layer.
    if (render::Image* image = pictureLoader(container.get(), name)) {
      auto picture = std::make_unique<layer::ImageLayer>();
      picture->SetImage(image, true);
      picture->SetPosition(info->x, info->y);
      pictureContainer->AddChild(picture.get());
      // The vector owns the layer while the container was given a plain pointer, hence the
      // detaching in hide().
      pictures.push_back(std::move(picture));
      continue;
    }
    // A place the script gives no text for still gets a layer, with an empty string.
    auto found = step->texts.find(name);
    const std::u16string text = found != step->texts.end() ? found->second : std::u16string();
    auto place = std::make_unique<layer::TextLayer>(screenFont(GameWindow::kMain32_1), text, info->width, 0.0f, 2, 1);
    place->SetAlignment(2, 2);
    // Positioned by the middle of the layout rectangle: x 200 and width 300 give 350.
    place->SetPosition(info->x + info->width / 2.0f, info->y + info->height / 2.0f);
    textContainer->AddChild(place.get());
    textLayers.push_back(std::move(place));
  }
}
