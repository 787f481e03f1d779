/*
 * Lets the player pick a level of the chosen episode from a grid of plates. The constructor loads
 * the layout, sets up title, hardcore switch and mode tabs, and then builds the plates from the
 * stored progress. Pressing a tab changes the map's mode and rebuilds the grid, so plates are
 * never altered in place to show new progress. Title and hardcore mark hang on the board, whereas
 * the plates are kept apart from it and are updated and drawn by this class itself.
 */
#include "game/screens/HUDLevelSelect.h"

#include <algorithm>

#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/ParticlesLayer.h"
#include "corvex/scene/TextLayer.h"
#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/screens/HUD.h"
#include "game/screens/TabStrip.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/DesignSize.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "game/world/TextUtils.h"

HUDWindow* HUDScreenFactory::levelSelect() { return new HUDLevelSelect(); }

namespace {

constexpr float kSwitchX = 857.0f;
constexpr float kSwitchY = 448.0f;
// Text widths: the "new" mark's caption, a plate's number and the title (the design width).
constexpr float kNewTextWidth = 80.0f;
constexpr float kPlateNumberWidth = 170.0f;
// The plate's number sits a little above and left of the plate's centre.
constexpr float kPlateNumberShift = 3.0f;
// The plates stand in rows of seven, kPlatePitch apart, the first at (kFirstPlateX, kFirstPlateY).
constexpr int32_t kPlatesPerRow = 7;
// Level index 9 falls in column 2 of row 1: x = 2 * 125 + 80 = 330 and y = 125 + 220 = 345.
constexpr int32_t kPlatePitch = 125;
constexpr int32_t kFirstPlateX = 80;
constexpr int32_t kFirstPlateY = 220;
// The stars on a plate's stars plate: kStarPitch apart, kStarInset from its corner; the plate
// hangs kStarsPlateDrop below the plate's bottom.
constexpr int32_t kStarPitch = 27;
constexpr int32_t kStarInset = 4;
constexpr float kStarsPlateDrop = 16.0f;
// The "new" mark's corner from the plate's corner, and from the hardcore switch.
constexpr float kNewMarkX = 50.0f;
constexpr float kNewMarkY = -20.0f;
// The three mode tabs, all enabled (one bit each).
constexpr uint32_t kAllModeTabs = 7u;

// Callers position the layer by the point the text is to be centred on, not by a corner.
std::unique_ptr<layer::TextLayer> centredText(GameWindow::FontSlot font, const std::u16string& text, float boxWidth) {
  auto layer = std::make_unique<layer::TextLayer>(screenFont(font), text, boxWidth, 0.0f, 2, 1);
  layer->SetAlignment(2, 2);
  return layer;
}

// The "new" mark: its picture with the caption in the middle, the picture's corner at (x, y).
std::unique_ptr<layer::ImageLayer> newMarkAt(file::ImageContainer* container, float x, float y,
                                             std::unique_ptr<layer::TextLayer>& text) {
  // The caption is handed back separately and not yet attached, since a plate makes it a child of
  // the picture while the hardcore switch puts both on the board. The caller has to keep both
  // alive.
  auto mark = std::make_unique<layer::ImageLayer>();
  float w = 0.0f;
  float h = 0.0f;
  showLayoutImage(mark.get(), container, u"plate/new", w, h);
  mark->SetPosition(x, y);
  text = centredText(GameWindow::kMain42_3, LocalStrings::Instance()->get(u"episodeSelectNew"), kNewTextWidth);
  // Halving as whole numbers keeps the caption on whole pixels: a width of 81 gives 40.
  text->SetPosition(static_cast<float>(static_cast<int32_t>(w) / 2), static_cast<float>(static_cast<int32_t>(h) / 2));
  return mark;
}

}  // namespace

// ---- one plate ----

LevelPlate::LevelPlate(int32_t plateEpisode, int32_t plateLevel, file::ImageContainer* container,
                       const Progress& progress)
    : episode(plateEpisode), level(plateLevel) {
  unlocked = progress.unlocked;
  // A damaged profile may hold any number; a plate shows three stars at most.
  stars = std::clamp(progress.stars, 0, 3);
  // Any star counts as completed, and this is tested before unlocked when the picture is chosen.
  // The locked picture therefore appears only on a plate without stars.
  completed = stars > 0;

  root = std::make_unique<layer::Layer>();
  plate = std::make_unique<layer::ImageLayer>();
  const char16_t* picture = completed ? (stars == 3 ? u"plate/super" : u"plate/complete")
                                      : (unlocked ? u"plate/incomplete" : u"plate/locked");
  // The size of this picture sets w and h, on which the layout below and the hit area in
  // contains() depend.
  showLayoutImage(plate.get(), container, picture, w, h);
  root->AddChild(plate.get());

  caption = centredText(GameWindow::kMain80, decimalText(plateLevel + 1), kPlateNumberWidth);
  caption->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  caption->SetPosition(w / 2.0f - kPlateNumberShift, h / 2.0f - kPlateNumberShift);
  plate->AddChild(caption.get());

  // x and y are the plate's top left corner in the window, the same corner contains() tests
  // against.
  x = static_cast<float>((plateLevel % kPlatesPerRow) * kPlatePitch + kFirstPlateX);
  y = static_cast<float>((plateLevel / kPlatesPerRow) * kPlatePitch + kFirstPlateY);
  // The root sits at the plate's centre and the picture is moved back by half its size, so scaling
  // the root in update() grows the plate about its middle. With w = 100 and x = 80 the root is at
  // 130 and the picture starts at -50, which is 80 again.
  plate->SetPosition(-w / 2.0f, -h / 2.0f);
  root->SetPosition(x + w / 2.0f, y + h / 2.0f);

  // When all levels have stars, the last one is marked as next; the test for completed keeps the
  // effect off it.
  if (!completed && progress.next) {
    particles = std::make_unique<layer::ParticlesLayer>();
    render::ParticleEmitter* emitter = render::ParticleSystem::Instance()->CreateEmitter("active_lvl");
    if (emitter != nullptr) emitter->SetState(render::PARTICLES_PLAYING);
    particles->SetEmitter(emitter, true);
    particles->SetPosition(w / 2.0f, h / 2.0f);
    plate->AddChild(particles.get());
    // Replaces the white set above, so the number of the level to play next is green.
    caption->SetColor(0.0f, 1.0f, 0.0f, 1.0f);
  }

  if (completed) {
    starsPlate = std::make_unique<layer::ImageLayer>();
    float sw = 0.0f;
    float sh = 0.0f;
    showLayoutImage(starsPlate.get(), container, u"stars_plate/plate", sw, sh);
    for (int32_t k = 0; k < stars; ++k) {
      auto star = std::make_unique<layer::ImageLayer>();
      float starW = 0.0f;
      float starH = 0.0f;
      showLayoutImage(star.get(), container, u"stars_plate/star", starW, starH);
      // The third star, k = 2, stands at 27 * 2 + 4 = 58.
      star->SetPosition(static_cast<float>(kStarPitch * k + kStarInset), static_cast<float>(kStarInset));
      starsPlate->AddChild(star.get());
      // The parent was given a plain pointer, so the star must stay owned here. Moving the
      // unique_ptr does not move the layer itself.
      starLayers.push_back(std::move(star));
    }
    // Centred across the plate. With h = 100 and sh = 40 the top is at 76 and the bottom at 116,
    // 16 below the plate.
    starsPlate->SetPosition((w - sw) / 2.0f, h - sh + kStarsPlateDrop);
    plate->AddChild(starsPlate.get());
  }

  // visited is the level count stored at an earlier visit. With 5 stored, level index 4 is no
  // longer new, while index 5 is, provided it is unlocked.
  if (unlocked && progress.visited < plateLevel + 1) {
    newMark = newMarkAt(container, kNewMarkX, kNewMarkY, newText);
    newMark->AddChild(newText.get());
    plate->AddChild(newMark.get());
  }

  // Locked plates and those with three stars show their picture without a number.
  caption->SetVisible(unlocked && stars != 3);
}

// Children first, the layers they hang on after them.
LevelPlate::~LevelPlate() {
  newText.reset();
  newMark.reset();
  for (std::unique_ptr<layer::ImageLayer>& star : starLayers) star.reset();
  starLayers.clear();
  starsPlate.reset();
  particles.reset();
  caption.reset();
  plate.reset();
  root.reset();
}

void LevelPlate::update(float dt) {
  // Grows at its own rate while hovered and shrinks by 1 per second otherwise, so 1.05 becomes
  // 1.03 after 0.02 s. The limits stop a long frame from overshooting either end.
  hoverScale = hovered ? std::min(hoverScale + kHoverGrowthRate * dt, kHoverScale) : std::max(hoverScale - dt, 1.0f);
  root->SetScale(hoverScale, hoverScale);
  if (particles != nullptr && particles->GetEmitter() != nullptr) particles->GetEmitter()->Update(dt);
}

// Uses the unscaled rectangle, so hovering does not enlarge the hit area. Points exactly on the
// border are outside.
bool LevelPlate::contains(int32_t px, int32_t py) const {
  const float fx = static_cast<float>(px);
  const float fy = static_cast<float>(py);
  return fx > x && fx < x + w && fy > y && fy < y + h;
}

// ---- the screen ----

HUDLevelSelect::HUDLevelSelect() {
  // Must come first: the container, the text rectangles and the buttons used below are looked up
  // after it.
  loadLayout(u"brim/level_select");
  if (container != nullptr) {
    // Said once here rather than once per plate and build.
    for (const char16_t* name : {u"plate/super", u"plate/complete", u"plate/incomplete", u"plate/locked",
                                 u"stars_plate/plate", u"stars_plate/star", u"plate/new", u"text/episode"})
      if (findPsdLayer(container.get(), name) == nullptr)
        CX_LOG(u"Warning: level select layer '%s' is missing.\n") << name;
  }
  playMusicTrack(u"brim/data/music/main_menu.ogg");
  font = screenFont(GameWindow::kMain42_3);

  BrimMap* map = Game::getMap();
  BrimProgress* progress = map != nullptr ? map->services().progress() : nullptr;
  const int32_t mode = map != nullptr ? map->selection().mode() : 0;
  const int32_t episode = map != nullptr ? map->selection().episode() : 0;
  if (map != nullptr && hudOf(*map) != nullptr) hudOf(*map)->screenFlow().offerNameEntryFrom(u"levels");
  LocalStrings* strings = LocalStrings::Instance();

  title = centredText(mode == kModeHardcore ? GameWindow::kMain42_3 : GameWindow::kMain80,
                      strings->get((mode == kModeHardcore ? u"episodeHardcore" : u"episode") + decimalText(episode)),
                      kDesignWidth);
  // Without this rectangle in the layout the title keeps its initial position.
  if (auto found = textRects.find(u"episode"); found != textRects.end()) {
    const BrimFrameEntry& r = *found->second;
    title->SetPosition(r.x + r.width / 2.0f, r.y + r.height / 2.0f);
  }

  BrimButtonFrame* locked = findButton(u"locked_d");
  BrimButtonFrame* open = findButton(u"unlocked_d");
  // Outside hardcore the switch is offered only if the episode has hardcore levels and they are
  // unlocked. The locked button is hidden in either case.
  if (mode != kModeHardcore) {
    const int32_t hardcoreLevels = map != nullptr ? map->getEpisodeHardcoreLevelCount(episode) : 0;
    const bool offered = hardcoreLevels > 0 && map->isHardcoreUnlocked(episode);
    for (BrimButtonFrame* b : {locked, open}) {
      if (b == nullptr) continue;
      b->visible = offered && b == open;
      if (offered) {
        b->x = kSwitchX;
        b->y = kSwitchY;
      }
    }
    // Fewer hardcore levels stored as visited than exist means there is something new to point
    // out.
    if (offered && progress != nullptr && progress->getEpisodeVisited(episode, kModeHardcore) < hardcoreLevels) {
      hardcoreNewImage = newMarkAt(container.get(), kSwitchX + kNewMarkX, kSwitchY + kNewMarkY, hardcoreNewText);
      // Beside the picture, not inside it: both hang on the board.
      const math::Point3& at = hardcoreNewImage->GetPosition();
      // The picture's corner is at 857 + 50 = 907 and 448 - 20 = 428; the caption's offset within
      // the picture is added to that.
      const math::Point3& inner = hardcoreNewText->GetPosition();
      hardcoreNewText->SetPosition(at.x + inner.x, at.y + inner.y);
      attachToBoard(hardcoreNewImage.get());
      attachToBoard(hardcoreNewText.get());
    }
    setFrameVisible(u"skulls", false);
  } else {
    for (const char16_t* name : {u"locked_d", u"unlocked_d", u"upgrade"})
      if (BrimButtonFrame* b = findButton(name)) b->visible = false;
  }

  setText(u"gems", decimalText(progress != nullptr ? progress->getGems() : 0));

  if (mode != kModeHardcore) {
    tabs = std::make_unique<TabStrip>(
        container.get(), std::vector<std::u16string>{u"level_tab_0", u"level_tab_1", u"level_tab_2"}, kAllModeTabs);
    // Tab numbers and mode numbers are the same here, which is why onTouchDown() can pass a tab
    // straight to chooseMode().
    tabs->select(mode);
  } else {
    // A strip without tabs: hardcore offers no change of mode on this screen.
    tabs = std::make_unique<TabStrip>(container.get(), std::vector<std::u16string>{}, 0u);
  }

  attachToBoard(title.get());
  buildPlates();

  // Has to follow buildPlates(), which reads the old count to decide on the "new" marks. Stored
  // earlier, the count would already cover all the levels and no plate would be marked.
  if (map != nullptr && progress != nullptr)
    progress->setEpisodeVisited(episode, mode, map->getEpisodeLevelCount(episode, mode));
}

// The board was given plain pointers, so each layer is detached before it is deleted.
HUDLevelSelect::~HUDLevelSelect() {
  detachLayer(title.get());
  title.reset();
  detachLayer(hardcoreNewText.get());
  hardcoreNewText.reset();
  detachLayer(hardcoreNewImage.get());
  hardcoreNewImage.reset();
  tabs.reset();
  deletePlates();
}

void HUDLevelSelect::deletePlates() {
  // First plate first, each after the one before it.
  for (std::unique_ptr<LevelPlate>& p : plates) p.reset();
  plates.clear();
}

void HUDLevelSelect::buildPlates() {
  // Runs before the early returns, so without a map or levels the grid ends up empty rather than
  // stale.
  deletePlates();
  BrimMap* map = Game::getMap();
  if (map == nullptr) return;
  const int32_t episode = map->selection().episode();
  const int32_t mode = map->selection().mode();
  const int32_t n = map->getEpisodeLevelCount(episode, mode);
  if (n <= 0) return;
  // The store is read once for the grid: a plate that asked for its own record, and for the
  // level to play next, would walk every record again.
  BrimProgress* progress = map->services().progress();
  // Without a progress store the entries keep their defaults, and the plates are still built.
  std::vector<LevelPlate::Progress> facts(static_cast<size_t>(n));
  if (progress != nullptr) {
    // The loops below index this list by level, so it has to hold a record for each of the n
    // levels.
    const std::vector<LevelRecord> records = progress->getLevelResults(episode, mode, n);
    const int32_t visited = progress->getEpisodeVisited(episode, mode);
    // The first level without stars; the last one when all have stars.
    size_t next = records.size() - 1;
    // With stars 3, 2, 0, 0 the search stops at index 2.
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].stars == 0) {
        next = i;
        break;
      }
    for (size_t i = 0; i < facts.size(); ++i) {
      facts[i].unlocked = progress->isLevelUnlocked(episode, static_cast<int32_t>(i), mode);
      facts[i].stars = records[i].stars;
      facts[i].next = i == next;
      facts[i].visited = visited;
    }
  }
  plates.reserve(facts.size());
  for (size_t i = 0; i < facts.size(); ++i)
    plates.push_back(std::make_unique<LevelPlate>(episode, static_cast<int32_t>(i), container.get(), facts[i]));
}

void HUDLevelSelect::onTouchMove(int32_t x, int32_t y) {
  HUDWindow::onTouchMove(x, y);
  // Locked plates are passed over, so they never grow under the pointer.
  for (const std::unique_ptr<LevelPlate>& p : plates)
    if (p->unlocked) p->hovered = p->contains(x, y);
  if (tabs != nullptr) tabs->hover(x, y);
}

void HUDLevelSelect::onTouchDown(int32_t x, int32_t y) {
  const int32_t tab = tabs != nullptr ? tabs->click(x, y) : -1;
  BrimMap* map = Game::getMap();
  // A press beside the tabs gives a negative number and ends here.
  if (tab < 0 || map == nullptr || map->selection().mode() == kModeHardcore) return;
  // The mode has to change before the rebuild, because buildPlates() reads it from the map's
  // selection.
  map->chooseMode(tab);
  playSoundTag(u"simple");
  buildPlates();
}

int32_t HUDLevelSelect::hitTest(int32_t x, int32_t y) {
  // A plate's place in the list is its level index, so the result can be used as the level. Locked
  // plates are reported as well.
  for (size_t i = 0; i < plates.size(); ++i)
    if (plates[i]->contains(x, y)) return static_cast<int32_t>(i);
  return -1;
}

void HUDLevelSelect::update(float dt) {
  HUDWindow::update(dt);
  for (const std::unique_ptr<LevelPlate>& p : plates) p->update(dt);
  if (tabs != nullptr) tabs->update(dt);
  BrimMap* map = Game::getMap();
  if (map == nullptr || map->selection().mode() != kModeHardcore || map->services().progress() == nullptr) return;
  // The hardcore rules are explained once per profile.
  if (map->services().progress()->getEventFlag(0)) return;
  // Set before the message is shown, so the next frames return early instead of opening it again.
  map->services().progress()->setEventFlag(0);
  if (hudOf(*map) != nullptr) {
    LocalStrings* strings = LocalStrings::Instance();
    hudOf(*map)->showMessage(strings->get(u"HardcoreTitle"), strings->get(u"HardcoreDescMessage"),
                             hudOf(*map)->uiState());
  }
}

void HUDLevelSelect::draw(render::Graphics* graphics) {
  HUDWindow::draw(graphics);
  if (graphics == nullptr) return;
  // The plates are not on the board, so they are drawn here, over what the base window has
  // painted.
  for (const std::unique_ptr<LevelPlate>& p : plates) p->root->Draw(graphics);
}
