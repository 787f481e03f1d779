#include "Simulation.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "corvex/foundation/Math.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Render.h"
#include "game/model/BrimProgress.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDSpellButton.h"
#include "game/screens/HUDWindow.h"
#include "game/screens/ScreenTouch.h"
#include "game/screens/WorldScreens.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapClock.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SpellSheet.h"
#include "platform/bass/Bass.h"
#include "platform/headless/RecordingDevice.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/CodePage.h"

namespace levelsim {

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Arguments each verb takes; a cast also takes only its spell, aimed at the crowd.
int arity(const std::string& verb) {
  if (verb == "build" || verb == "upgrade") return 2;  // spot, record id / tier's levelid
  if (verb == "buy" || verb == "sell" || verb == "speed") return 1;
  if (verb == "cast") return 3;  // spell button id, x, y
  return -1;
}

// Outcomes after which a waiting action is tried again: what gold, crystals, a recharge or
// the next wave can change.
bool worthWaiting(const std::string& outcome) {
  return outcome == "too little gold" || outcome == "not bought" || outcome == "recharging" || outcome == "no target";
}
bool wentThrough(const std::string& outcome) {
  return outcome == "built" || outcome == "bought" || outcome == "upgraded" || outcome == "stepped" ||
         outcome == "sold" || outcome == "cast";
}

// Where a player throws an area spell: on the walking unit with the most walking units
// within the spell's circle; the first such unit of the list (the longest on the road)
// among equals. False when no unit walks.
bool crowdPoint(BrimMap& map, float diameter, float& x, float& y) {
  if (map.content().waves() == nullptr) return false;
  std::vector<const BrimUnit*> walking;
  for (const BrimUnit* unit : map.content().waves()->units)
    if (unit->alive() != 0 && !unit->isDead() && unit->invisibleTime() <= 0.0f) walking.push_back(unit);
  size_t best = 0;
  const BrimUnit* chosen = nullptr;
  const float reach = diameter * 0.5f;
  for (const BrimUnit* unit : walking) {
    size_t near = 0;
    for (const BrimUnit* other : walking) {
      const float dx = other->drawX() - unit->drawX();
      const float dy = other->drawY() - unit->drawY();
      if (dx * dx + dy * dy <= reach * reach) ++near;
    }
    if (near > best) {
      best = near;
      chosen = unit;
    }
  }
  if (chosen == nullptr) return false;
  x = chosen->drawX();
  y = chosen->drawY();
  return true;
}

std::string fixed(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

BrimFrameEntry* spotFrame(BrimMap& map, int32_t index) {
  if (map.content().mapLayer() == nullptr || index < 0 ||
      static_cast<size_t>(index) >= map.content().mapLayer()->spots.size())
    return nullptr;
  return map.content().mapLayer()->spots[static_cast<size_t>(index)];
}

BrimTower* towerOn(BrimMap& map, const BrimFrameEntry* spot) {
  for (BrimTower* tower : map.actors().towers())
    if (spot != nullptr && tower->spot() == spot) return tower;
  return nullptr;
}

// The tower menu's item as a press on it acts: the menu opens for the tower, the item acts
// and the menu goes. With offered, only an item the menu shows at a price the gold pays for
// is pressed; otherwise the reason, and an empty text when the item acted.
std::string actOnTower(BrimMap& map, BrimTower* tower, int32_t value, bool offered = false) {
  map.actors().setContextMenu(nullptr);
  map.actors().setContextMenu(std::make_unique<BrimContextMenu>(map));
  BrimContextMenu* menu = map.actors().contextMenu();
  menu->openForTower(tower);
  std::string reason;
  if (offered) {
    bool shown = false;
    for (const BrimContextMenuItem* item : menu->items) shown = shown || item->value == value;
    if (!shown) reason = "not offered";
    else if (menu->priceOf(value) > static_cast<float>(map.economy().score()->gold)) reason = "too little gold";
  }
  if (reason.empty()) map.actOnTowerMenu(value);
  map.actors().setContextMenu(nullptr);
  return reason;
}

std::string perform(BrimMap& map, BoardInput& input, const Action& a) {
  const auto arg = [&a](size_t i) { return static_cast<int32_t>(a.args[i]); };
  if (a.verb == "speed") return "speed " + fixed(a.args[0], 0);
  if (a.verb == "cast") {
    for (const std::unique_ptr<HUDSpellButton>& b : hudOf(map)->spellButtons) {
      HUDSpellButton* button = b.get();
      if (button->spellId != arg(0)) continue;
      if (button->state != HUDSpellButton::kReady) return "recharging";
      float x = a.args.size() > 1 ? a.args[1] : 0.0f;
      float y = a.args.size() > 2 ? a.args[2] : 0.0f;
      if (a.args.size() == 1) {
        const SpellSheetRow* row = button->row();
        const UnitProto* record = row != nullptr && map.services().protoDatabase() != nullptr
                                      ? map.services().protoDatabase()->findProto(row->recordId)
                                      : nullptr;
        if (!crowdPoint(map, record != nullptr ? record->r : 0.0f, x, y)) return "no target";
      }
      // A chosen spell and a release on the map, as the player casts.
      map.aimSpell(button->index);
      input.onTouchUp(map, static_cast<int32_t>(x), static_cast<int32_t>(y));
      return !map.flow().spellAimed() ? "cast" : "not cast";
    }
    return "no such spell";
  }
  BrimFrameEntry* spot = spotFrame(map, arg(0));
  if (spot == nullptr) return "no such spot";
  auto* def = static_cast<SpotDef*>(spot->record);
  BrimTower* tower = towerOn(map, spot);
  if (a.verb == "buy") {
    const bool wasFree = def->free;
    map.buyLockedSpot(spot);
    return !wasFree && def->free ? "bought" : "not bought";
  }
  if (a.verb == "build") {
    if (tower != nullptr) return "taken";
    if (def->type != 0 && !def->free) return "locked";
    UnitProto* record =
        map.services().protoDatabase() != nullptr ? map.services().protoDatabase()->findProto(arg(1)) : nullptr;
    if (record == nullptr) return "no such tower";
    return map.buildTower(record, spot) != nullptr ? "built" : "too little gold";
  }
  if (tower == nullptr) return "no tower";
  if (a.verb == "sell") {
    actOnTower(map, tower, 0);
    return "sold";
  }
  const int32_t before = tower->chosenTier();
  const int32_t steps = tower->tierSteps();
  // The rank as the tower's menu offers it: there or not, and its price against the gold.
  const std::string offer = actOnTower(map, tower, arg(1), true);
  if (!offer.empty()) return offer;
  if (tower->tierSteps() != steps) return "stepped";
  return tower->chosenTier() != before ? "upgraded" : "not upgraded";
}

// The announcements of a level start, closed by their "ok" as a player closes them.
void dismiss(BrimMap& map, BoardInput& input) {
  HUDWindow* top = hudOf(map) != nullptr ? hudOf(map)->top() : nullptr;
  const BrimButtonFrame* ok = top != nullptr ? top->findButton(u"ok") : nullptr;
  if (ok != nullptr) {
    const auto x = static_cast<int32_t>(ok->x + ok->width / 2.0f);
    const auto y = static_cast<int32_t>(ok->y + ok->height / 2.0f);
    input.onTouchDown(map, x, y);
    input.onTouchUp(map, x, y);
  }
}

void drawFrame(Game& game, BrimMap& map) {
  render::Render* render = game.GetRender();
  if (render == nullptr) return;
  render->BeginScene();
  {
    render::Graphics g(render);
    map.draw(&g);
  }
  render->EndScene();
  render->Present();
  render->ExecuteCommands();
}

}  // namespace

bool parseScript(const std::string& text, Script& out, std::string& why) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    std::istringstream words(line.substr(0, hash));
    std::string word;
    if (!(words >> word)) continue;
    const auto fail = [&](const std::string& what) {
      why = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (word == "level") {
      if (!(words >> out.episode >> out.level)) return fail("level takes an episode and a level");
    } else if (word == "mode") {
      if (!(words >> out.mode) || out.mode < 0 || out.mode > 3) return fail("mode is 0 to 3");
    } else if (word == "seed") {
      if (!(words >> out.seed) || out.seed == 0) return fail("seed is a number above 0");
    } else if (word == "speed") {
      if (!(words >> out.speed) || (out.speed != 1.0f && out.speed != 2.0f)) return fail("speed is 1 or 2");
    } else if (word == "leaks") {
      out.traceLeaks = true;
    } else if (word == "limit") {
      if (!(words >> out.limit) || !(out.limit > 0.0f)) return fail("limit is seconds above 0");
    } else if (word == "at" || word == "from" || word == "every") {
      Action a;
      a.waits = word != "at";
      a.repeats = word == "every";
      if (!(words >> a.at >> a.verb) || !(a.at >= 0.0f)) return fail(word + " takes a time and an action");
      const int n = arity(a.verb);
      if (n < 0) return fail("unknown action '" + a.verb + "'");
      if (a.waits && a.verb == "speed") return fail("speed does not wait");
      if (a.repeats && a.verb != "cast") return fail("only a cast comes again");
      for (int i = 0; i < n; ++i) {
        float v = 0.0f;
        if (!(words >> v)) {
          // A cast with its spell alone goes to the crowd.
          if (a.verb == "cast" && i == 1 && words.eof()) break;
          return fail(a.verb == "cast" ? std::string("cast takes 1 or 3 numbers")
                                       : a.verb + " takes " + std::to_string(n) + " numbers");
        }
        a.args.push_back(v);
      }
      if (a.verb == "speed" && a.args[0] != 1.0f && a.args[0] != 2.0f) return fail("speed is 1 or 2");
      if (!a.waits) {
        for (auto it = out.actions.rbegin(); it != out.actions.rend(); ++it) {
          if (it->waits) continue;
          if (a.at < it->at) return fail("actions go in time order");
          break;
        }
      }
      std::ostringstream shown;
      shown << a.verb;
      for (float v : a.args) shown << ' ' << v;
      a.line = shown.str();
      out.actions.push_back(a);
    } else {
      return fail("unknown word '" + word + "'");
    }
    if (words >> word) return fail("more than the line takes");
  }
  return true;
}

Game* startGame(const std::string& dataRoot, const std::string& userFolder) {
  std::error_code error;
  std::filesystem::create_directories(userFolder, error);
  ::setenv("XDG_DATA_HOME", userFolder.c_str(), 1);
  // The doubles stay until exit: the game is a singleton destroyed then.
  static auto* windows = new win32::WindowTestDouble(1366, 768);
  // Nothing is heard: the silent device, without probing for a sound card.
  bass::UseNullDevice(true);
  static auto* device = new d3d9::RecordingDirect3D();
  (void)windows;
  device->Install();
  // The screens hear the world and take the board's input, as in the program.
  auto* game = new Game(std::make_unique<WorldScreens>(), std::make_unique<ScreenInput>());
  if (game->InitPlatform() != CX_OK) return nullptr;
  std::vector<std::u16string> args{u"--data_path", win32::Utf8ToUtf16(dataRoot)};
  game->SwapArguments(args);
  if (game->Init() != CX_OK) return nullptr;
  return game;
}

std::string play(Game& game, const Script& script, bool draw) {
  std::ostringstream report;
  BrimMap* map = Game::getMap();
  if (map == nullptr || hudOf(*map) == nullptr) return "result: no level map\n";
  BoardInput& input = game.input();
  // The start-up logos go by presses, as a player skips them.
  hudOf(*map)->update(0.0f);
  for (int press = 0; press < 20 && map->uiState() == UiState::kSplash; ++press) input.onTouchDown(*map, 512, 384);
  hudOf(*map)->update(0.0f);

  // The balance is that of a player who switched the tutorial off: its holds (a stopped
  // level until the first build, a forced spot) wait for presses a script does not make.
  BrimTutorial::Instance()->disable();
  map->selection().setMode(script.mode);
  map->selection().setEpisode(script.episode);
  map->selection().setLevel(script.level);
  math::SetRandomSeed(script.seed);
  map->loadLevel();
  if (map->uiState() != UiState::kPlaying && map->uiState() != UiState::kUnlockMessage)
    return "result: the level did not start\n";

  // The timed actions in time order; the waiting builds, purchases, upgrades and sales one
  // queue in script order; each waiting cast on its own.
  std::vector<const Action*> timed;
  std::vector<const Action*> queue;
  std::vector<const Action*> casts;
  for (const Action& a : script.actions) {
    if (!a.waits) timed.push_back(&a);
    else if (a.verb == "cast") casts.push_back(&a);
    else queue.push_back(&a);
  }
  std::vector<std::string> lastTry(script.actions.size());
  const auto tryWaiting = [&](const Action* a) {
    const std::string outcome = perform(*map, input, *a);
    const auto index = static_cast<size_t>(a - script.actions.data());
    lastTry[index] = outcome;
    if (wentThrough(outcome) || !worthWaiting(outcome)) {
      report << "action: " << fixed(map->clock().gameTime(), 3) << ' ' << a->line << ": " << outcome << '\n';
      // A cast that comes again waits for its spell anew; it ends only where it cannot go through.
      return !(a->repeats && wentThrough(outcome));
    }
    return false;
  };
  std::set<const BrimWaveUnitEntry*> leaked;
  float speed = script.speed;
  size_t next = 0;
  size_t queued = 0;
  int64_t frames = 0;
  std::string result = "time limit";
  const int64_t maxFrames = static_cast<int64_t>(script.limit / kDt) * 4 + 600;
  while (frames < maxFrames) {
    if (map->uiState() == UiState::kVictory || map->uiState() == UiState::kDefeat) {
      result = map->uiState() == UiState::kVictory ? "victory" : "defeat";
      break;
    }
    if (map->clock().gameTime() >= script.limit) break;
    if (map->uiState() == UiState::kUnlockMessage) {
      dismiss(*map, input);
    } else if (map->uiState() == UiState::kPlaying) {
      while (next < timed.size() && timed[next]->at <= map->clock().gameTime()) {
        const Action& a = *timed[next++];
        if (a.verb == "speed") speed = a.args[0];
        report << "action: " << fixed(map->clock().gameTime(), 3) << ' ' << a.line << ": " << perform(*map, input, a)
               << '\n';
      }
      while (queued < queue.size() && queue[queued]->at <= map->clock().gameTime() && tryWaiting(queue[queued]))
        ++queued;
      for (auto it = casts.begin(); it != casts.end();) {
        if ((*it)->at <= map->clock().gameTime() && tryWaiting(*it)) it = casts.erase(it);
        else ++it;
      }
      if (map->flow().speed() != 0.0f) map->chooseSpeed(speed);
    }
    map->update(kDt);
    ++frames;
    if (script.traceLeaks && map->content().waves() != nullptr) {
      const auto& loaded = map->content().waves()->waves;
      for (size_t w = 0; w < loaded.size(); ++w) {
        for (const BrimWaveUnitEntry* entry : loaded[w]->entries) {
          if (entry->state() != BrimWaveUnitEntry::kReachedGoal || !leaked.insert(entry).second) continue;
          report << "leak: " << fixed(map->clock().gameTime(), 3) << " wave " << w << " unit " << entry->id << '\n';
        }
      }
    }
    if (draw) drawFrame(game, *map);
  }
  // What still waited when the level ended, with the reason of its last try.
  std::vector<const Action*> left(queue.begin() + static_cast<std::ptrdiff_t>(queued), queue.end());
  left.insert(left.end(), casts.begin(), casts.end());
  for (const Action* a : left) {
    if (a->repeats) continue;
    const std::string& why = lastTry[static_cast<size_t>(a - script.actions.data())];
    report << "action: never " << a->line << ": " << (why.empty() ? "not tried" : why) << '\n';
  }
  LevelRecord record;
  int32_t kills = 0;
  if (map->economy().score() != nullptr) map->economy().score()->getResult(record);
  if (map->content().waves() != nullptr) {
    for (const BrimWaveProto* wave : map->content().waves()->waves)
      for (const BrimWaveUnitEntry* entry : wave->entries)
        kills += entry->state() == BrimWaveUnitEntry::kKilled ? 1 : 0;
  }
  const BrimLevelScore* score = map->economy().score();
  // The stars the result window gave and the profile keeps.
  int32_t stars = 0;
  if (result == "victory" && map->services().progress() != nullptr)
    stars = map->services().progress()->getLevelResult(script.episode, script.level, script.mode).stars;
  report << "level: " << script.episode << ' ' << script.level << " mode " << script.mode << " seed " << script.seed
         << '\n'
         << "result: " << result << '\n'
         << "frames: " << frames << '\n'
         << "game time: " << fixed(map->clock().gameTime(), 3) << '\n'
         << "waves: " << (map->content().waves() != nullptr ? map->content().waves()->finishedGroups : 0) << '/'
         << (map->content().waves() != nullptr ? map->content().waves()->getWaveCount() : 0) << '\n'
         << "lives: " << fixed(map->economy().lives(), 2) << " of " << fixed(map->economy().startLives(), 2) << '\n'
         << "stars: " << stars << '\n'
         << "gold: " << (score != nullptr ? score->gold : 0) << '\n'
         << "crystals: " << (score != nullptr ? score->crystals : 0) << '\n'
         << "kills: " << kills << '\n'
         << "kill gold: " << (score != nullptr ? score->killGold : 0) << '\n'
         << "combo gold: " << (score != nullptr ? score->comboGold : 0) << '\n'
         << "leaks: " << (score != nullptr ? score->leaks : 0) << '\n'
         << "total score: " << record.total() << '\n';
  return report.str();
}

}  // namespace levelsim
