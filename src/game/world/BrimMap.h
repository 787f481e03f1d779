#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvex/foundation/Result.h"

namespace render {
class Graphics;
class Image;
class Render;
}  // namespace render

struct BrimCurve;
class BrimFrameEntry;
struct BrimLaneDemand;
class BrimLink;
class BrimPoint;
class BrimTower;
struct BrimTrajectorySample;
class BrimUnit;
struct BrimVec2;
class BrimWaveManager;
class BrimWaveUnitEntry;
class GameWindow;
class UnitProto;
class WorldListener;
enum class LevelState : int32_t;
enum class UiState : int32_t;

// The map's parts: a caller includes the header of the part it uses, so that a change to one
// part compiles again only that part's users.
class MapActors;
class MapClock;
class MapContent;
class MapDebug;
class MapDrawLists;
class MapEconomy;
class MapFlow;
class MapImages;
class MapSelection;
class MapServices;
class MapTutorialRules;
class MapView;

namespace tinyxml2 {
class XMLElement;
}
namespace widget {
class Dialog;
}

// An engine dialog over everything: built, then shown as a modal frame; with no frame
// manager (or when it cannot be built) it is freed (BrimMap.cpp).
void openEngineDialog(widget::Dialog* dialog);
// The image scaled about its centre, placed at (x, y); nothing without an image (BrimContextMenu.cpp).
void drawCentred(render::Graphics* g, render::Image* image, float x, float y, float scale);

// The level map: the state of the game world and of the screen flow for the whole run.
// Operations live in several sources, one per concern (sheets, paths, loading, drawing, ...);
// the state lives in the parts below, each the one place that changes its fields.
class BrimMap {
 public:
  // A bare map: every member at its start value, nothing loaded. init completes it. The
  // listener hears the map for its whole life (the screens in the program, WorldScreens).
  explicit BrimMap(WorldListener& listener);
  ~BrimMap();
  BrimMap(const BrimMap&) = delete;
  BrimMap& operator=(const BrimMap&) = delete;

  // What hears the map: the screens above it.
  WorldListener& listener() const { return listener_; }
  // The root board that shows the map and its screens (it sets itself when it makes the map);
  // null for a map no board shows.
  GameWindow* board() const { return board_; }
  void setBoard(GameWindow* board) { board_ = board; }

  // ---- life of the map (BrimMap.cpp) ----
  // Everything the run needs: the upgrade catalogue, the routes, the preloaded resources, the
  // unlock table, the sound tags, the score, the listener told of the map (the screens make
  // their HUD), the spell sheet, the progress and its mode, the waves and shots, the sheets
  // and the two HUD emitters.
  void init();
  // The sprite folders, the effect helpers and the HUD images; sets running.
  void preloadResources();

  // The frame's step (its drawing is draw, BrimMapDraw.cpp).
  void update(float dt);

  // The speed told to the screens again (WorldListener::speedChanged): the HUD's speed
  // buttons follow it.
  void updateSpeedButtons();
  // The pause menu, but only while playing (the window lost its activation).
  void requestPause();
  // The level paused for the pause menu (WorldListener::gamePaused shows it).
  void pauseGame();
  // The level's two ends.
  void showVictory();
  void showDefeat();
  // The tutorial's hint goes with the level it was shown in (its end, or leaving it paused).
  void endTutorialHint();
  // The towers new at this level, or the level-title banner.
  void announceNewTowers();
  // -0.1 in easy, +0.1 in hard, 0 otherwise.
  float difficultyFactor() const;

  // ---- the play field under the pointer (BrimMapInput.cpp) ----
  // The board's input (BoardInput) calls these in play, in design pixels.
  // A press: on the wave hints it calls the waves early, or stops there while the call is
  // blocked; the unit under it is marked and the open tower menu acted on. True when the
  // press stops there.
  bool pressField(int32_t x, int32_t y, bool waveCallBlocked);
  // The open menu's item under the pointer lights.
  void hoverMenu(int32_t x, int32_t y);
  // A release at map coordinates on the spots and towers: their menus open and close; false
  // when the release stops there.
  bool releaseOnField(float mx, float my);
  // The player calls the next waves now: two gold for every second left before they were due,
  // shown where the press was (x, y in design pixels).
  void callWavesEarly(int32_t x, int32_t y);
  // A press on the open tower menu, at map coordinates.
  void actOnMenu(int32_t mx, int32_t my);
  // A locked spot for its gold and crystals, when both suffice; stored in the profile.
  void buyLockedSpot(BrimFrameEntry* spotFrame);
  // The tower menu's item v: 0 sells, a tier upgrades (or takes the in-tier step first); a
  // negative v does nothing.
  void actOnTowerMenu(int32_t v);
  // The first tower closer than 50 px; null for none.
  BrimTower* findTowerAt(int32_t x, int32_t y) const;
  // True when a tap met an open menu: closed when it is the spot's or the tower's, else deleted.
  bool closeOrDropMenu(const BrimFrameEntry* spotFrame, const BrimTower* owner);

  // ---- the level's side of the screen flow (BrimMapFlow.cpp) ----
  // What the player sees, as the screens answer (WorldListener::uiState); without screens,
  // the level's own state in the same codes.
  UiState uiState() const;
  // The flow's only writers, each named by the move it makes. A move that changes the level's
  // state tells the screens (WorldListener::levelStateChanged), which show it.
  // The level start stops time and drops the aimed spell [loading]; the level file read
  // puts the level in play, its speed kept; the start's end and the unlock message's "ok"
  // play it at normal speed [playing].
  void enterLoading();
  void enterLevel();
  void enterPlay();
  // The level is won or lost: time stops, and the shop after the result window goes on to
  // the next level or restarts this one [won, lost].
  void endLevel(bool victory);
  // The pause menu over the level stops its time.
  void pauseForMenu();
  // The shop's "return_ac" has done what the level's end asked of it.
  void leaveShopAfterLevel();
  // The player's speed: 0 stops, 1 normal, 2 fast.
  void chooseSpeed(float speed);
  // The spell button of that HUD index aimed for casting; dropped once cast or taken back.
  void aimSpell(int32_t index);
  void dropSpell();

  // ---- level loading (BrimMapLevel.cpp) ----
  // brim/levels_<normal|hardcore>/level_EE_LL.xml of the map's mode, episode and level.
  std::u16string levelFilePath() const;
  void loadLevel();
  // False when the level file cannot make a playable level: the level select is shown under
  // a message instead, and the level never enters play.
  bool startLevel();
  // The level start in its steps: beginLevelStart (the view, the score and the old level's
  // units, towers and modifiers), loadSheets (the records anew), finishLevelStart (the
  // level file on those records, with startLevel's result). A caller that keeps the records
  // of an earlier start may run the first and the last alone.
  void beginLevelStart();
  bool finishLevelStart();
  // Reads the level file into the map. False (with the reason in why) when the file cannot
  // make a playable level; the level's lists are then left empty.
  bool parseLevelXml(const std::u16string& path, std::string* why = nullptr);
  // Deletes the loaded level's contents: hints, waves, spots, animations, ambience, effects.
  void clearLevelContents();

  // ---- drawing (BrimMapDraw.cpp) ----
  // The frame's drawing: the level, its sprites and effects, then the HUD's windows.
  CXResultEnum draw(render::Graphics* graphics);
  // States that show the level: playing, won, lost, paused, the unlock message and a spell
  // button's not-enough-gems dialog.
  bool isLevelState() const;
  // Pre-draws the path dots of the level into the path layer, over the visible design area.
  void renderStaticLayer();
  // The same on the given renderer over the given visible rectangle (x, y, width, height).
  void renderStaticLayer(render::Render* renderer, const float view[4]);
  // Debug text: per wave, each entry's state and whole seconds until it spawns.
  void drawWaveTimes(render::Graphics* graphics, BrimWaveManager* manager);
  // One countdown text beside a wave hint icon; align 0 left, 1 right of the point.
  struct WaveHintText {
    std::u16string text;
    float x = 0.0f;
    float y = 0.0f;
    int32_t align = 0;
  };
  std::vector<WaveHintText> waveHintTexts() const;
  // Alpha of the path glow while a spell is aimed: 0.2 to 0.4, period 2 pi / 5 s.
  static float pathGlowAlpha(float time);

  // ---- units (BrimMapUnits.cpp) ----
  // A unit of the entry at the spawn point with its route to the goal.
  BrimUnit* spawnUnit(BrimWaveUnitEntry* entry, BrimPoint* spawnPoint);
  // Everything that points at the unit lets go of it before it is deleted.
  void mobRemoved(BrimUnit* unit);
  // The unit is through: finished, its strength taken from the lives, the level lost at 0.
  void mobReachedGoal(BrimUnit* unit);
  // count carrier children (ids::kCarrierChildUnit) released where the unit walks, a tenth of
  // the link apart, from a tenth behind it (kept within 0 .. 0.85).
  void spawnChildren(BrimUnit* unit, int32_t count);
  // Every live unit's frame, in list order; units that join meanwhile update too.
  void updateUnits(float dt);

  // ---- towers (BrimMapTowers.cpp) ----
  // The tower at the spot when the gold covers its price with the permanent upgrades.
  BrimTower* buildTower(UnitProto* record, BrimFrameEntry* spot);
  // The sell factor (a half) of what the tier and its parent cost comes back; the tower's
  // shots and the modifiers that name it go with it.
  void sellTower(BrimTower* tower);
  // Its gold price with the player's permanent upgrades.
  float towerPrice(const UnitProto* record) const;
  // A blocking (debuffing) unit near the tower; never for a tower the boost spell guards.
  bool isTowerBlocked(const BrimTower* tower) const;
  bool isTowerDebuffed(const BrimTower* tower) const;
  // Boosts cleared, the map's modifiers' boosts added afresh, then every tower's frame with
  // the permanent upgrades applied to it.
  void updateTowers(float dt);
  // The wave list's indices of the units nearer than radius to (x, y), in list order: from
  // the towers' grid while it is built, else by a walk of the list. Valid until the next ask.
  const std::vector<uint32_t>& unitsWithin(float x, float y, float radius) const;
  // Every tower and shot of the level.
  void clearTowers();

  // ---- path network (BrimMapPaths.cpp) ----
  // First point with the id; first point flagged "spawn" / "goal" exactly 1.
  BrimPoint* findPoint(int32_t id) const;
  BrimPoint* findSpawn() const;
  BrimPoint* findGoal() const;
  // The point a wave's spawn number names; -1 names the first spawn point.
  BrimPoint* waveSpawn(int32_t spawn) const;
  // First link joining the two points, in either direction.
  BrimLink* findLink(const BrimPoint* a, const BrimPoint* b) const;
  // The link's curve; false (and no curve) when an end point is missing.
  bool linkCurve(const BrimLink* link, BrimCurve& out) const;
  // Chord length over t = 0 .. 0.9 (the last tenth is not counted); 0 for no link.
  float linkLength(const BrimLink* link) const;
  BrimVec2 linkNormalAt(const BrimLink* link, float t) const;
  // Parameter after walking distance along the shifted link; 1 once the end is passed.
  float advanceOnLink(const BrimLink* link, float t0, float distance, float offset) const;
  // Rebuild the lists from every child of the level file's points / links element.
  void loadPoints(const tinyxml2::XMLElement* element);
  void loadLinks(const tinyxml2::XMLElement* element);
  // A dot at each link's start and then every 25 px along it.
  std::vector<BrimVec2> pathDotPositions() const;
  void drawPathDots(render::Graphics* graphics, render::Image* dotImage) const;

  // ---- routes (BrimMapRoutes.cpp) ----
  std::vector<BrimPoint*> neighbours(const BrimPoint* point) const;
  // Straight distance when a link joins the points, else -1.
  float edgeWeight(const BrimPoint* a, const BrimPoint* b) const;
  std::vector<int32_t> findPath(const BrimPoint* from, const BrimPoint* to) const;
  // Position at progress a (0 .. 1) along a trajectory.
  BrimVec2 trajectoryPoint(const std::vector<BrimTrajectorySample>& samples, float a) const;
  // Every (spawn, lane) that the loaded waves walk, wave by wave and entry by entry.
  std::vector<BrimLaneDemand> laneDemands() const;

  // ---- sheets (BrimMapSheets.cpp) ----
  // Converts the three record sheets and (re)loads the record database from them; the
  // sheet loading of the map calls it.
  void loadRecordSheets();
  // The records, then the setup sheet; resets the sell factor.
  void loadSheets();
  // Setup sheet queries; an episode without a row gives 0 rows, -1 counts, false.
  int32_t getEpisodeCount() const;
  int32_t getEpisodeLevelCount(int32_t episodeId) const;
  int32_t getEpisodeHardcoreLevelCount(int32_t episodeId) const;
  // The hardcore count in hardcore, else the normal one.
  int32_t getEpisodeLevelCount(int32_t episode, int32_t mode) const;
  int32_t getEpisodeStarsRequired(int32_t episodeId) const;
  bool getEpisodeFlag(int32_t episodeId) const;
  // Levels of episodes 0, 1, ... up to the first missing id, of rows with normal levels.
  int32_t getLevelTotals() const;

  // ---- progress and upgrades (BrimMapProgress.cpp) ----
  // Open when it has normal levels and either enough stars overall or its flag.
  bool isEpisodeUnlocked(int32_t episodeId) const;
  // The hardcore mode of an episode is available (always). The level
  // select offers it only where the episode has hardcore levels.
  bool isHardcoreUnlocked(int32_t episode) const;
  // Gives back the crystals of every bought upgrade step and marks every upgrade unbought.
  void refundUpgrades();
  // The mode the player chose: played from now on and kept in the profile.
  void chooseMode(int32_t mode);
  // The mode the profile keeps played again (hardcore left, the map made); none without one.
  void playStoredMode();

  // ---- the map's parts ----
  // Lives, start budget, sell factor, upgrade bonuses and the score.
  MapEconomy& economy() { return economy_; }
  const MapEconomy& economy() const { return economy_; }
  // Zoom, pan, the visible design rectangle and the level file's coordinate scale.
  MapView& view() { return view_; }
  const MapView& view() const { return view_; }
  // The level's state, the shop's after-level action, the game speed, the aimed spell; read
  // here, written by the flow operations above.
  const MapFlow& flow() const { return flow_; }
  // The mode, episode and level chosen, and the path of the level file.
  MapSelection& selection() { return selection_; }
  const MapSelection& selection() const { return selection_; }
  // The debug keys and displays.
  MapDebug& debug() { return debug_; }
  const MapDebug& debug() const { return debug_; }
  // The tutorial's forced build spot and drop chance.
  MapTutorialRules& tutorialRules() { return tutorialRules_; }
  const MapTutorialRules& tutorialRules() const { return tutorialRules_; }
  // The game time and the last frame's unscaled time.
  MapClock& clock() { return clock_; }
  const MapClock& clock() const { return clock_; }
  // The five per-frame draw lists and the pre-drawn path layer.
  MapDrawLists& drawLists() { return drawLists_; }
  const MapDrawLists& drawLists() const { return drawLists_; }
  // The images of the "brim/ui" set.
  MapImages& images() { return images_; }
  const MapImages& images() const { return images_; }
  // The HUD, the progress store, the catalogue, tables and sheets the map holds for the run.
  MapServices& services() { return services_; }
  const MapServices& services() const { return services_; }
  // The level file's spots, path network, routes, art layer, waves, hints, modifiers and ambience.
  MapContent& content() { return content_; }
  const MapContent& content() const { return content_; }
  // The towers, shots, effects, animations and emitters in play, the marked unit, the tower menu.
  MapActors& actors() { return actors_; }
  const MapActors& actors() const { return actors_; }

 private:
  // The level's state set, and the screens told.
  void setLevelState(LevelState state);

  // The parts, made with the map and kept together in one block that lives as long as it
  // (BrimMap.cpp): held apart from this header, which needs none of theirs.
  struct Parts;
  WorldListener& listener_;
  GameWindow* board_ = nullptr;
  std::unique_ptr<Parts> parts_;
  MapEconomy& economy_;
  MapView& view_;
  MapFlow& flow_;
  MapSelection& selection_;
  MapDebug& debug_;
  MapTutorialRules& tutorialRules_;
  MapClock& clock_;
  MapDrawLists& drawLists_;
  MapImages& images_;
  MapServices& services_;
  MapContent& content_;
  MapActors& actors_;
};
