// The level map's level file and level start: the file's path, the reset of the map, the
// file's contents, the art with its spot markers and the ambience.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include <tinyxml2.h>

#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/Math.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/Texture.h"
#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/model/ParamSet.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimModifiers.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapDebug.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapModelHost.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/MapView.h"
#include "game/world/SoundTags.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/SpriteSet.h"
#include "game/world/TextUtils.h"
#include "game/world/WorldListener.h"

namespace {

// Starts a level: clears what the last one left, reloads the sheets, reads the level's XML, checks
// it and builds the art, spot markers, icons and ready-placed towers from it. loadLevel drives
// this through startLevel, whose two halves lie on either side of the sheet reload; parseLevelXml
// does the reading and validateLevel decides whether the result can be played. A refused level is
// emptied again and reported to the listener. The map layer owns the sprites, while spots and
// their icon lists only point into it. The ambient emitters placed by the art run on their own
// timers afterwards.
constexpr size_t kNumberChars = 16;
// A press finds the build spot whose centre is this close.
constexpr float kSpotReach = 40.0f;
// The ambience of the first two episodes first plays 3 to 8 s into the level, then again every
// 20 to 30 s.
constexpr float kFirstDelayMin = 3.0f;
constexpr float kFirstDelaySpread = 5.0f;
constexpr float kShortestRepeat = 20.0f;
constexpr float kLongestRepeat = 30.0f;
// A spot's ability icons: kIconPitch apart in a row centred kIconDrop below the marker's
// centre, drawn kIconDepth in front of it.
constexpr size_t kIconPitch = 33;
constexpr float kIconDrop = 25.0f;
constexpr float kIconDepth = 30.0f;

// Each pointer leaves the list before its object is deleted, so the list never holds a dead
// pointer while a destructor runs.
template <class T>
void deleteAll(std::vector<T*>& list) {
  while (!list.empty()) {
    T* first = list.front();
    list.erase(list.begin());
    delete first;
  }
}

// Pads to at least two digits: 5 gives "05" and 12 gives "12". The longest int32_t takes 11
// characters and the terminator, which fits the buffer.
std::u16string twoDigits(int32_t n) {
  char buffer[kNumberChars];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return base::ToWideString(buffer);
}

// Null when the set has no such sprite, so callers must accept a missing image.
render::Image* spriteImage(const char16_t* set, const char16_t* name) {
  BrimFrameEntry* sprite = BrimResources::Instance()->getSprite(set, name, "");
  return sprite != nullptr ? sprite->image : nullptr;
}

bool finite(float v) { return std::isfinite(v); }

// Logs each spawn point of the waves that cannot reach the goal (a network cut in parts still
// plays from the others); true when at least one can.
bool someSpawnReachesTheGoal(const BrimMap& map) {
  const BrimPoint* goal = map.findGoal();
  // Waves often share a spawn point; the set makes sure each is searched and logged once. The loop
  // relies on validateLevel having found the waves, the goal and every spawn point before the
  // call.
  std::set<const BrimPoint*> tried;
  bool any = false;
  for (const BrimWaveProto* w : map.content().waves()->waves) {
    const BrimPoint* spawn = map.waveSpawn(w->spawn);
    if (!tried.insert(spawn).second) continue;
    if (!map.findPath(spawn, goal).empty()) {
      any = true;
    } else {
      CX_LOG(u"Spawn point %d cannot reach the goal\n") << spawn->id;
    }
  }
  return any;
}

// Why the loaded contents cannot make a playable level; empty when they can.
std::string validateLevel(const BrimMap& map) {
  // Text such as "nan" can come through as a float, and one such value would spread into every
  // distance and position worked out from it.
  for (const BrimPoint* p : map.content().points()) {
    if (!finite(p->x) || !finite(p->y))
      return "point " + std::to_string(p->id) + " has a coordinate that is not a number";
    if (p->params != nullptr) {
      for (const auto& [name, value] : p->params->values)
        if (!finite(value)) return "point " + std::to_string(p->id) + " has a parameter that is not a number";
    }
  }
  for (const BrimLink* l : map.content().links()) {
    if (!finite(l->anchor_x) || !finite(l->anchor_y)) return "a link has an anchor that is not a number";
    // Links hold only point ids, so both ends must resolve before a path can run over them.
    if (map.findPoint(l->sid) == nullptr || map.findPoint(l->eid) == nullptr)
      return "the link " + std::to_string(l->sid) + "-" + std::to_string(l->eid) + " names a missing point";
  }
  for (const SpotDef* s : map.content().spots()) {
    if (!finite(s->x) || !finite(s->y)) return "a spot has a coordinate that is not a number";
    if (s->params != nullptr) {
      for (const auto& [name, value] : s->params->values)
        if (!finite(value)) return "a spot has a parameter that is not a number";
    }
  }
  // Without a wave system there is nothing further to check, and the level passes.
  if (map.content().waves() == nullptr) return {};
  if (!finite(map.content().waves()->wavesTimeout)) return "the waves' timeout is not a number";
  // A level without waves may lack a goal, since nothing has to walk there.
  if (!map.content().waves()->waves.empty() && map.findGoal() == nullptr)
    return "the level has waves but no goal point";
  for (const BrimWaveProto* w : map.content().waves()->waves) {
    if (!finite(w->scale)) return "a wave's scale is not a number";
    // The spawn goes through waveSpawn, so -1 asks for the point flagged as spawn and any other
    // number for the point with that id.
    if (map.waveSpawn(w->spawn) == nullptr) return "a wave names the missing spawn point " + std::to_string(w->spawn);
    for (const BrimWaveUnitEntry* e : w->entries) {
      if (!finite(e->x) || !finite(e->y)) return "a wave entry has a position that is not a number";
      if (map.services().protoDatabase() == nullptr || map.services().protoDatabase()->findProto(e->id) == nullptr)
        return "a wave entry names the missing record " + std::to_string(e->id);
    }
  }
  // Units without a way to the goal would make a won level without a fight.
  if (!map.content().waves()->waves.empty() && !someSpawnReachesTheGoal(map))
    return "no spawn point of its waves can reach the goal";
  return {};
}

}  // namespace

// ---- art ----

std::string levelArtPath(const std::string& li) {
  // The leading slash keeps the marker from matching inside a longer folder name, but also misses
  // a text that begins with the folder, hence the second test. "x/brim/data/maps/a" gives
  // "brim/data/maps/a".
  static const std::string kMarker = "/brim/data/";
  const size_t at = li.rfind(kMarker);
  if (at != std::string::npos) return "brim/data/" + li.substr(at + kMarker.size());
  if (li.rfind("brim/data/", 0) == 0) return li;
  return {};
}

BrimMapLayer::BrimMapLayer(const std::string& artPath, BrimMap* map) : map_(map) {
  spotImages[0] = spriteImage(u"brim/spots", u"spots/s");
  spotImages[1] = spriteImage(u"brim/spots", u"spots/g");
  spotImages[2] = spriteImage(u"brim/spots", u"spots/p");
  if (!artPath.empty()) loadArt(artPath);
}

BrimMapLayer::~BrimMapLayer() {
  // The markers are in sprites too, and that list deletes them; spots only lets go of its
  // pointers.
  spots.clear();
  deleteAll(sprites);
}

render::Image* BrimMapLayer::spotImage(int32_t type) const {
  return type >= 0 && type <= 2 ? spotImages[type] : spotImages[0];
}

// Being stable, the sort keeps sprites of equal layer index in the order they were added. Spot
// markers carry -1 and so come before art whose index is 0 or more.
void BrimMapLayer::sortSprites() {
  std::stable_sort(sprites.begin(), sprites.end(),
                   [](const BrimFrameEntry* a, const BrimFrameEntry* b) { return a->layerIndex < b->layerIndex; });
}

BrimFrameEntry* BrimMapLayer::findSpriteNear(float x, float y) const {
  // The first match in list order wins, not the nearest: a point 35 px from the first spot and 25
  // px from the second gives the first.
  for (BrimFrameEntry* spot : spots) {
    if (!spot->visible) continue;
    if (pointDistance(spot->x + spot->width / 2, spot->y + spot->height / 2, x, y) <= kSpotReach) return spot;
  }
  return nullptr;
}

void BrimMapLayer::loadArt(const std::string& artPath) {
  std::string folder = base::GetFolderWithoutDrive(artPath);
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  // The container is this method's to delete, and it must stay open until the last image has been
  // loaded from it.
  file::ImageContainer* art = file::FileManager::Instance()->OpenImageContainer(base::ToWideString(folder));
  if (art == nullptr) {
    CX_LOG(u"The level art %s cannot be opened\n") << folder;
    return;
  }
  std::vector<std::u16string> names;
  art->EnumerateImages(u"", false, names, false);
  for (const std::u16string& name : names) {
    const base::ImageInfo* info = art->FindImageInfo(name);
    if (info == nullptr) continue;
    auto* sprite = new BrimFrameEntry();
    sprite->x = info->x;
    sprite->y = info->y;
    sprite->width = info->width;
    sprite->height = info->height;
    sprite->name = name;
    sprite->visible = true;
    if (gGame != nullptr) {
      sprite->image = gGame->LoadImage(name, art);
      // A failed load leaves the image null, and then there is nothing for the sprite to own.
      sprite->ownsImage = sprite->image != nullptr;
    }
    // The sort key is the picture's bottom edge: y 100 with height 40 gives 140.
    sprite->sortKey = info->y + info->height;
    sprite->layerIndex = info->index;
    sprites.push_back(sprite);
  }
  // The fx layers only place the ambience; they are not drawn.
  if (map_ != nullptr) {
    std::vector<std::u16string> fx;
    art->EnumerateImages(u"fx", false, fx, false);
    for (const std::u16string& name : fx) {
      if (const base::ImageInfo* info = art->FindImageInfo(name))
        map_->content().addAmbientEmitter(new AmbientEmitter(info->x, info->y, map_->selection().episode()));
    }
  }
  delete art;
  sortSprites();
}

// ---- ambience ----

AmbientEmitter::AmbientEmitter(float px, float py, int32_t episode) : x(px), y(py) {
  if (episode == 0) effectName = "tr1";
  if (episode == 1) effectName = "bird";
  if (episode == 0 || episode == 1) maxRepeatDelay = kLongestRepeat;
  // Episodes other than 0 and 1 get neither an effect name nor a repeat delay, so they count as
  // looping: tick calls fire once for them, and with no name it starts nothing.
  looping = maxRepeatDelay == 0.0f ? 1 : 0;
  firstDelay = kFirstDelayMin + kFirstDelaySpread * math::Random01();
}

// The time is summed from the scaled frame time, so the ambience waits while the game stands
// still. After firing, the timer restarts from 0 and drops any overshoot.
void AmbientEmitter::tick(float s, BrimMap& map) {
  if (!fired) {
    timer += s;
    if (timer > firstDelay) {
      fire(map);
      timer = 0.0f;
    }
  } else if (!looping) {
    timer += s;
    if (timer > repeatDelay) {
      fire(map);
      repeatDelay = math::RandomRange(kShortestRepeat, maxRepeatDelay);
      timer = 0.0f;
    }
  }
}

void AmbientEmitter::fire(BrimMap& map) {
  // Set before the name is looked at; otherwise an emitter without an effect would come back here
  // on every later tick.
  fired = 1;
  if (effectName.empty()) return;
  auto* started = new BrimEffect(effectName);
  if (started->emitter != nullptr) {
    started->emitter->SetPosition(x, y, 1);
    started->emitter->SetLoopMode(looping ? 1 : 0);
    started->emitter->SetState(render::PARTICLES_PLAYING);
  }
  // Remembers only the latest effect. The map's level effects own it, so this pointer must not be
  // used to delete it.
  effect = started;
  // Without an emitter it goes at the next update.
  map.actors().levelEffects().push_back(started);
}

// ---- the level file ----

std::u16string BrimMap::levelFilePath() const {
  // Episode and level count from 0 in the selection and from 1 in the file name: episode 0, level
  // 4 in normal mode gives "brim/levels_normal/level_01_05.xml".
  return std::u16string(selection_.mode() == kModeHardcore ? u"brim/levels_hardcore/" : u"brim/levels_normal/") +
         u"level_" + twoDigits(selection_.episode() + 1) + u"_" + twoDigits(selection_.level() + 1) + u".xml";
}

void BrimMap::loadLevel() {
  // The path has to be set first, because finishLevelStart reads it back from the selection.
  selection_.setLevelPath(levelFilePath());
  if (!startLevel()) return;
  if (services_.progress() != nullptr)
    tutorialRules_.setDropChanceOverride(
        static_cast<float>(services_.progress()->getTutorialParam(u"dropChanceOverride")));
  // Sent only for a level that really started. The numbers are not padded here, unlike in the file
  // name: episode 0, level 4 gives "level_1_5_start".
  listener_.tutorialEvent(u"level_" + base::ToWideString(std::to_string(selection_.episode() + 1)) + u"_" +
                          base::ToWideString(std::to_string(selection_.level() + 1)) + u"_start");
}

void BrimMap::beginLevelStart() {
  view_.resetView();
  if (gGame != nullptr) gGame->drawLoadingScreen();
  if (economy_.score() != nullptr) economy_.score()->reset();
  // The bonuses are emptied before the upgrades are applied, so that a restart does not build on
  // those of the level before.
  economy_.clearBonuses();
  if (services_.upgradeCatalogue() != nullptr) applyUpgradesToMap(*services_.upgradeCatalogue(), economy_);
  // The old level's units, towers, modifiers and bullets go here: before the sheets reload
  // the records they hold.
  actors_.markUnit(nullptr);
  clearTowers();
  if (content_.waves() != nullptr) content_.waves()->clearUnits();
  clearModifiers(content_.modifiers());
}

// The sheets may be reloaded only between the two halves: the first removes the objects that hold
// their records, the second creates new ones. False means the level was refused.
bool BrimMap::startLevel() {
  beginLevelStart();
  loadSheets();
  return finishLevelStart();
}

// Runs under the loading state with the speed at 0 until the file has been accepted. On false the
// map holds no level contents, links, points or routes, and the listener has been told.
bool BrimMap::finishLevelStart() {
  enterLoading();
  listener_.spellsReady(*this);
  if (content_.waves() != nullptr) {
    content_.waves()->elapsed = 0.0f;
    content_.waves()->restart();
    content_.waves()->counter = 0;
  }
  if (content_.waveHints() != nullptr) content_.waveHints()->clear();
  economy_.startLevelLives(selection_.mode() == kModeHardcore);
  if (content_.mapLayer() != nullptr) {
    for (BrimFrameEntry* spot : content_.mapLayer()->spots) spot->visible = true;
  }
  listener_.levelStarting(*this);

  std::string why;
  if (!parseLevelXml(selection_.levelPath(), &why)) {
    // A level that cannot be played never starts: back to the level select, told why.
    CX_LOG(u"The level %s cannot be played: %s\n") << selection_.levelPath() << why;
    // The parse can fail before it reaches the points and links, leaving the last level's in
    // place, and clearLevelContents does not touch them. So they, the art and the routes are
    // cleared here as well.
    content_.setMapLayer(nullptr);
    clearLevelContents();
    content_.clearLinks();
    content_.clearPoints();
    if (content_.routes() != nullptr) content_.routes()->clear();
    listener_.levelLoadFailed(*this);
    return false;
  }
  // parseLevelXml has already set the playing state; this sets the speed to 1 and lets time run.
  enterPlay();
  updateSpeedButtons();
  // Episodes 0 to 6 play tracks 1 to 7; any other episode falls back to track 1.
  const int32_t track = selection_.episode() >= 0 && selection_.episode() <= 6 ? selection_.episode() + 1 : 1;
  playMusicTrack(u"brim/data/music/ingame" + base::ToWideString(std::to_string(track)) + u".ogg");
  // Routes come from the points and links, so they can be built only once the file is loaded.
  if (content_.routes() != nullptr) content_.routes()->build(*this);
  WorldListener& screens = listener_;
  screens.rewindTutorial();
  announceNewTowers();
  // The parse writes the gold straight into the score's fields, so the screens are told of all the
  // starting values together here.
  screens.wavesChanged(*this);
  screens.gemsChanged(*this);
  screens.goldChanged(*this);
  screens.livesChanged(*this);
  return true;
}

// Towers go before the spots, because a tower leads through its marker to the spot's record.
// Points, links and the map layer stay and are the caller's to replace or clear. Calling it on an
// empty map is fine, as the failure path does.
void BrimMap::clearLevelContents() {
  if (content_.waveHints() != nullptr) content_.waveHints()->clear();
  if (content_.waves() != nullptr) content_.waves()->clearWaves();
  clearTowers();
  clearModifiers(content_.modifiers());  // the units' went with them
  content_.clearSpots();
  actors_.animations().clear();
  content_.clearAmbientEmitters();
  actors_.spriteEffects().clear();
  actors_.levelEffects().clear();
  actors_.particles().clear();
}

// Clears the old contents, reads the file, validates it, and only then gives the gold and builds
// art, markers and towers. On false the reason goes to why, which may be null, and points and
// links may still be filled.
bool BrimMap::parseLevelXml(const std::u16string& path, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  // An open menu points at a marker or a tower, and both are about to be deleted, so it goes
  // first.
  actors_.setContextMenu(nullptr);
  WorldListener& screens = listener_;
  screens.spellsLoaded(*this);
  actors_.animations().clear();
  dropSpell();
  actors_.markUnit(nullptr);
  selection_.setLevelPath(path);
  clearLevelContents();

  const std::string text = readFileToString(path);
  // An empty file counts as one that cannot be read.
  if (text.empty()) return fail("the file cannot be read");
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) return fail("the file is not well-formed XML");
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (root == nullptr || std::string(root->Name()) != "map") return fail("the root element is not \"map\"");

  const tinyxml2::XMLElement* li = root->FirstChildElement("li");
  const tinyxml2::XMLElement* wavesElement = root->FirstChildElement("waves");
  const tinyxml2::XMLElement* spotsElement = root->FirstChildElement("spots");
  const tinyxml2::XMLElement* budgetElement = root->FirstChildElement("budget");
  // A missing or empty budget, or one that is not a number, gives 0.
  economy_.setBudget(
      budgetElement != nullptr && budgetElement->GetText() != nullptr ? std::atoi(budgetElement->GetText()) : 0);
  loadPoints(root->FirstChildElement("points"));
  loadLinks(root->FirstChildElement("links"));
  // The spots are read into a list of their own, which then hands them over to the map's content
  // by move.
  base::OwnedList<SpotDef> loaded;
  loadSpots(spotsElement, loaded);
  content_.appendSpots(std::move(loaded));
  if (content_.waves() != nullptr) content_.waves()->loadWaves(wavesElement);
  // Checked before gold is given or art is loaded, so a refused level leaves neither behind.
  if (std::string reason = validateLevel(*this); !reason.empty()) {
    clearLevelContents();
    return fail(reason);
  }

  const int32_t gold = economy_.startGold();
  if (economy_.score() != nullptr) {
    economy_.score()->gold += gold;
    economy_.score()->startGold = gold;
    economy_.score()->shownGold = economy_.score()->gold;
  }

  // The old layer is dropped before the new one is built, so the art of two levels need not be
  // held together.
  content_.setMapLayer(nullptr);
  const std::string liText = li != nullptr && li->GetText() != nullptr ? li->GetText() : "";
  const std::string art = levelArtPath(liText);
  if (art.empty()) CX_LOG(u"The level names no art under brim/data/ ('%s')\n") << liText;
  // A layer is made even when there is no art, because the markers and icons below are stored in
  // it.
  content_.setMapLayer(std::make_unique<BrimMapLayer>(art, this));

  render::Image* radiusIcon = spriteImage(u"brim/ui", u"ui/radius_boost");
  render::Image* powerIcon = spriteImage(u"brim/ui", u"ui/power_boost");
  for (size_t i = 0; i < content_.spots().size(); ++i) {
    SpotDef* spot = content_.spots()[i];
    auto* marker = new BrimFrameEntry();
    // The name is the spot's place in the file, and both the saved ownership and the tutorial's
    // forced spot are matched by it. Reordering the spots of a level would move a bought spot to
    // another place.
    marker->name = u"#" + base::ToWideString(std::to_string(i));
    marker->layerIndex = -1;
    // The press code casts this record back to a SpotDef, so a marker must never carry any other
    // kind.
    marker->record = spot;
    if (services_.progress() != nullptr &&
        services_.progress()->isSpotOwned(marker->name, selection_.episode(), selection_.level())) {
      marker->image = content_.mapLayer()->spotImage(0);
      // A spot bought in an earlier game is opened again, whatever the file says.
      spot->free = true;
    } else {
      marker->image = content_.mapLayer()->spotImage(spot->type);
    }
    // Without an image the size is 0 and the marker sits right on the spot's point, where a press
    // still finds it.
    const float w = marker->image != nullptr ? static_cast<float>(marker->image->GetWidth()) : 0.0f;
    const float h = marker->image != nullptr ? static_cast<float>(marker->image->GetHeight()) : 0.0f;
    // The spot gives the centre and the marker needs its corner, cut to a whole pixel: centre 896
    // with width 75 gives 858.5, so 858.
    marker->x = std::trunc(spot->x - w / 2);
    marker->y = std::trunc(spot->y - h / 2);
    marker->width = w;
    marker->height = h;
    // Both lists need the marker: spots makes it answer presses, while sprites owns it and takes
    // part in the sort.
    content_.mapLayer()->spots.push_back(marker);
    content_.mapLayer()->sprites.push_back(marker);

    const struct {
      const char* param;
      render::Image* image;
    } bonuses[] = {{"radius_mult", radiusIcon}, {"damage_mult", powerIcon}, {"income_mult", nullptr}};
    for (const auto& bonus : bonuses) {
      // A multiplier of exactly 1 changes nothing and gets no icon.
      if (spot->params == nullptr || spot->params->getFloat(bonus.param) == 1.0f) continue;
      auto* icon = new BrimFrameEntry();
      icon->name = u"##";
      icon->image = bonus.image;
      if (bonus.image == nullptr && gGame != nullptr) {
        // The income picture is a file of its own; each icon keeps its copy.
        icon->image = gGame->LoadImage(u"brim/data/context/small_icons/income");
        icon->ownsImage = icon->image != nullptr;
      }
      // The layer owns the icon; the spot's list only uses it to lay out the row. Icons are not in
      // the layer's spots, so presses do not find them.
      content_.mapLayer()->sprites.push_back(icon);
      spot->icons.push_back(icon);
    }
    const size_t n = spot->icons.size();
    // The width between the first and last icon. The test for more than one also keeps n - 1 from
    // wrapping round when there are none. With the marker's centre at 500, three icons span 66 and
    // get x 467, 500 and 533; a single one gets 500.
    const float span = static_cast<float>(n > 1 ? (n - 1) * kIconPitch : 0);
    for (size_t k = 0; k < n; ++k) {
      BrimFrameEntry* icon = spot->icons[k];
      icon->x =
          std::trunc(marker->x + marker->width / 2 - span / 2 + static_cast<float>(kIconPitch) * static_cast<float>(k));
      icon->y = marker->y + marker->height / 2 + kIconDrop;
      icon->sortKey = icon->y + kIconDepth;
      if (icon->image != nullptr) {
        icon->width = static_cast<float>(icon->image->GetWidth());
        icon->height = static_cast<float>(icon->image->GetHeight());
      }
    }
    // A tower standing there from the start joins with the towers.
    if (spot->params != nullptr) {
      // The parameter is stored as a float and cut to a whole id; 0 means that no tower stands
      // here.
      const int32_t towerId = math::TruncateToInt(spot->params->getFloat("tower_id"));
      UnitProto* record = towerId != 0 && services_.protoDatabase() != nullptr
                              ? services_.protoDatabase()->findProto(towerId)
                              : nullptr;
      if (towerId != 0 && record == nullptr)
        CX_LOG(u"Spot %d names the missing tower record %d; it starts empty\n") << static_cast<int32_t>(i) << towerId;
      if (record != nullptr && economy_.score() != nullptr) {
        // It stands there for free: the gold its build takes comes first.
        economy_.score()->addGold(static_cast<int32_t>(towerPrice(record)));
        buildTower(record, marker);
      }
    }
  }
  // Sorted only now, when all markers and icons have been added behind the art.
  content_.mapLayer()->sortSprites();
  enterLevel();
  renderStaticLayer();
  return true;
}
