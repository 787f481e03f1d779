// One 1/60 s step of a busy level: 500 units on the routes of three spawn points and six
// lanes, 40 towers of every kind and tier the sample data has (boost, reveal, income and
// splash among them) firing at them, on the data set's records and sprite sets. The counts
// are settings: --units=N and --towers=M (at most 160 towers, in four bands of spots).
//
// MapUpdate times the level map's whole update. UnitsFloor times the floor of our own: the
// same units only advanced along their routes by a plain loop of their own updates, with no
// towers, modifiers or bullets. After the run the figure is printed: the full update's time
// over the floor's (processor time, steadier on a busy machine), with the absolute time per
// step and the heap bytes per live unit; with repetitions, the medians of each case's.
//   build/<preset>/bench/world/bench_world [--units=2000 --towers=160]
//       [--benchmark_repetitions=9]
// (Not interleaved: the floor leaves the map's one-shot flashes of the units through to
// the goal for the full update to clear, which would time them as its own.)
//
// The two cases run seconds apart, and this machine's speed drifts between them, so a second
// figure follows: --rounds=K (default 240) rounds of a block of 60 full steps next to a block
// of 12 floor steps, each block's processor time per step taken by itself; the median of the
// rounds' ratios. The floor's blocks are short because units walking untouched change the
// level the towers meet (longer ones left a sixth fewer effects alive than the full update
// alone keeps); the line gives the effects alive to compare with the case's counter. The
// floor's own goal flashes are dropped after its block, untimed.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "Simulation.h"
#include "corvex/foundation/Math.h"
#include "game/world/BrimBullet.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "support/ActorAccess.h"

// Bytes in use on the heap: the sanitizer's count when it owns the heap, else the C library's.
namespace {
int64_t liveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<int64_t>(mallinfo2().uordblks);
#endif
}
}  // namespace

namespace {

int kUnits = 500;
int kTowers = 40;
constexpr int kMaxTowers = 160;
constexpr float kDt = 1.0f / 60.0f;
const float kLanes[6] = {-95.0f, -80.0f, -65.0f, -50.0f, -35.0f, -20.0f};
// Kinds that neither split nor summon, so that the count stays as made: walkers, flyers, a
// stone one and an invisible one.
const int kKinds[] = {1, 2, 3, 4, 36, 37, 38};
// Every tier of the four tower kinds.
const int kTiers[][2] = {{10000, 0}, {10000, 1}, {10000, 2}, {10000, 100}, {10000, 200},
                         {20000, 0}, {20000, 1}, {20000, 2}, {20000, 100}, {20000, 200},
                         {30000, 0}, {30000, 1}, {30000, 2}, {30000, 100}, {30000, 200},
                         {40000, 0}, {40000, 1}, {40000, 2}, {40000, 100}, {40000, 200}};

// Three spawn points joining one path to the goal; 40 spots on both sides of it; one wave
// per spawn point naming the six lanes (so that their trajectories are built) that never
// starts.
std::string levelText() {
  std::string s = "<map><li>/brim/data/levels/level_01_01/art</li><budget>0</budget><points>";
  s += "<point id=\"1\" x=\"-40\" y=\"120\"><param name=\"spawn\" value=\"1\"/></point>";
  s += "<point id=\"2\" x=\"-40\" y=\"384\"><param name=\"spawn\" value=\"1\"/></point>";
  s += "<point id=\"3\" x=\"-40\" y=\"650\"><param name=\"spawn\" value=\"1\"/></point>";
  s += "<point id=\"4\" x=\"260\" y=\"384\"/><point id=\"5\" x=\"520\" y=\"200\"/>";
  s += "<point id=\"6\" x=\"780\" y=\"560\"/>";
  s += "<point id=\"7\" x=\"1064\" y=\"384\"><param name=\"goal\" value=\"1\"/></point></points><links>";
  s += "<link sid=\"1\" eid=\"4\" anchor_x=\"120\" anchor_y=\"200\"/>";
  s += "<link sid=\"2\" eid=\"4\" anchor_x=\"110\" anchor_y=\"384\"/>";
  s += "<link sid=\"3\" eid=\"4\" anchor_x=\"120\" anchor_y=\"570\"/>";
  s += "<link sid=\"4\" eid=\"5\" anchor_x=\"380\" anchor_y=\"260\"/>";
  s += "<link sid=\"5\" eid=\"6\" anchor_x=\"650\" anchor_y=\"380\"/>";
  s += "<link sid=\"6\" eid=\"7\" anchor_x=\"930\" anchor_y=\"520\"/></links><spots>";
  // Forty spots a band, on both sides of the path; the first band is the 40-tower level.
  const float bands[4][2] = {{150.0f, 600.0f}, {290.0f, 470.0f}, {40.0f, 700.0f}, {230.0f, 520.0f}};
  for (int i = 0; i < kTowers; ++i) {
    const float x = 40.0f + 24.0f * static_cast<float>(i % 40);
    const float* band = bands[(i / 40) % 4];
    const float y = (i % 2 == 0 ? band[0] : band[1]) + static_cast<float>((i * 37) % 90);
    s += "<spot x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\"><param name=\"type\" value=\"0\"/><param name=\"tower_id\" value=\"0\"/>"
         "<param name=\"radius_mult\" value=\"1\"/><param name=\"damage_mult\" value=\"1\"/>"
         "<param name=\"income_mult\" value=\"1\"/></spot>";
  }
  s += "</spots><waves timeout=\"100000\">";
  for (int spawn = 1; spawn <= 3; ++spawn) {
    s += "<wave timeout=\"100000\" spawn=\"" + std::to_string(spawn) + "\" wipeAward=\"0\" scale=\"1\">";
    for (float lane : kLanes) s += "<unit id=\"1\" upgrade=\"1\" x=\"0\" y=\"" + std::to_string(lane) + "\"/>";
    s += "</wave>";
  }
  return s + "</waves></map>";
}

class Level {
 public:
  static Level& get() {
    static Level level;
    return level;
  }

  // Units made up to kUnits again, spread along the routes of every spawn and lane; they
  // take no lasting harm, so that the count only falls by those through to the goal. The
  // entry of a unit gone through is used again, as a level's waves hold a fixed set of
  // entries: a new one for every unit made would grow the waves' walk with the run's length.
  void topUp() {
    BrimMap& map = *Game::getMap();
    std::unordered_set<const BrimWaveUnitEntry*> inUse;
    for (const BrimUnit* unit : map.content().waves()->units) inUse.insert(unit->entry());
    int made = 0;
    while (static_cast<int>(map.content().waves()->units.size()) < kUnits) {
      const int n = serial++;
      BrimWaveProto* wave = map.content().waves()->waves[static_cast<size_t>(n % 3)];
      BrimWaveUnitEntry* entry = nullptr;
      for (BrimWaveUnitEntry* gone : wave->entries) {
        if (gone->state() == BrimWaveUnitEntry::kReachedGoal && inUse.count(gone) == 0) {
          entry = gone;
          break;
        }
      }
      if (entry == nullptr) {
        entry = new BrimWaveUnitEntry();
        wave->entries.push_back(entry);
      }
      entry->id = kKinds[n % 7];
      entry->upgrade = 1;
      entry->x = -1.0f;
      entry->y = kLanes[(n / 3) % 6];
      entry->markSpawned();
      entry->wave = wave;
      inUse.insert(entry);
      BrimUnit* unit = map.spawnUnit(entry, wave->spawnPoint(map));
      if (unit == nullptr) break;
      ActorAccess::health(*unit) = 1.0e9f;
      ++made;
    }
    if (made > 0) {
      // Newcomers start somewhere along their first link, not all at the spawn point.
      for (size_t i = map.content().waves()->units.size() - static_cast<size_t>(made);
           i < map.content().waves()->units.size(); ++i)
        ActorAccess::progress(*map.content().waves()->units[i]) = math::Random01();
    }
  }

  bool ready = false;
  int64_t bytesPerUnit = 0;

 private:
  Level() {
    const std::filesystem::path user =
        std::filesystem::temp_directory_path() / ("bench-world-" + std::to_string(::getpid()));
    Game* game = levelsim::startGame(BENCH_DATA_ROOT, user.string());
    BrimMap* map = Game::getMap();
    if (game == nullptr || map == nullptr) return;
    const std::filesystem::path file = user / "bench_level.xml";
    std::ofstream(file) << levelText();
    map->selection().setMode(1);
    map->selection().setLevelPath(std::u16string(file.u16string()));
    math::SetRandomSeed(1);
    if (!map->startLevel() || map->content().mapLayer() == nullptr) return;
    map->enterPlay();
    map->economy().setLives(1.0e9f);
    map->economy().score()->gold = 100000000;
    for (int i = 0; i < kTowers; ++i) {
      const auto& tier = kTiers[i % 20];
      BrimTower* tower = map->buildTower(map->services().protoDatabase()->findProto(tier[0]),
                                         map->content().mapLayer()->spots[static_cast<size_t>(i)]);
      if (tower != nullptr && tier[1] != 0) tower->upgrade(tier[1], 0.0f);
    }
    const int64_t before = liveHeapBytes();
    topUp();
    bytesPerUnit = (liveHeapBytes() - before) / kUnits;
    // A few seconds for the towers to turn, fire and hold their abilities.
    for (int frame = 0; frame < 300; ++frame) {
      map->update(kDt);
      if (frame % 60 == 0) topUp();
    }
    ready = map->uiState() == UiState::kPlaying;
  }
  int serial = 0;
};

std::vector<double> gFullNs;
std::vector<double> gFloorNs;

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// Times one step per iteration on the bench level; every 60 steps, untimed, the aside runs
// and the units are topped up. False when the level did not start.
template <class Step, class Aside>
bool TimeSteps(benchmark::State& state, Step step, Aside aside) {
  Level& level = Level::get();
  if (!level.ready) {
    state.SkipWithError("the bench level did not start");
    return false;
  }
  BrimMap& map = *Game::getMap();
  int64_t steps = 0;
  for (auto _ : state) {
    step(map);
    if (++steps % 60 == 0) {
      state.PauseTiming();
      aside(map);
      level.topUp();
      state.ResumeTiming();
    }
  }
  state.counters["units"] = static_cast<double>(map.content().waves()->units.size());
  state.counters["effects"] =
      static_cast<double>(map.actors().spriteEffects().size() + map.actors().levelEffects().size());
  state.counters["bullets"] =
      static_cast<double>(map.actors().bullets() != nullptr ? map.actors().bullets()->bullets.size() : 0);
  return true;
}

void MapUpdate(benchmark::State& state) {
  if (TimeSteps(
          state, [](BrimMap& map) { map.update(kDt); }, [](BrimMap&) {}))
    state.counters["heap_bytes_per_unit"] = static_cast<double>(Level::get().bytesPerUnit);
}
BENCHMARK(MapUpdate)->Unit(benchmark::kMicrosecond);

void UnitsFloor(benchmark::State& state) {
  TimeSteps(
      state,
      [](BrimMap& map) {
        for (BrimUnit* unit : map.content().waves()->units) unit->update(kDt);
      },
      [](BrimMap& map) { map.content().waves()->update(map, 0.0f); });  // those through go
}
BENCHMARK(UnitsFloor)->Unit(benchmark::kMicrosecond);

// Keeps each case's time per step of every repetition for the figure, and reports as usual.
// With --benchmark_repetitions the figure is the ratio of the two cases' medians.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations <= 0) continue;
      const double ns = run.cpu_accumulated_time * 1e9 / static_cast<double>(run.iterations);
      if (run.benchmark_name() == "MapUpdate") gFullNs.push_back(ns);
      if (run.benchmark_name() == "UnitsFloor") gFloorNs.push_back(ns);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

int kRounds = 240;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The rounds of full and floor blocks side by side; prints their figure.
void alternateRounds() {
  Level& level = Level::get();
  if (!level.ready || kRounds <= 0) return;
  BrimMap& map = *Game::getMap();
  constexpr int kBlock = 60, kFloorBlock = 12;
  std::vector<double> ratios, full, floor;
  double effects = 0.0;
  for (int round = 0; round < kRounds; ++round) {
    const double t0 = threadSeconds();
    for (int i = 0; i < kBlock; ++i) map.update(kDt);
    const double t1 = threadSeconds();
    effects += static_cast<double>(map.actors().spriteEffects().size() + map.actors().levelEffects().size());
    level.topUp();
    const size_t flashes = map.actors().oneShotEmitters().size();
    const double t2 = threadSeconds();
    for (int i = 0; i < kFloorBlock; ++i) {
      for (BrimUnit* unit : map.content().waves()->units) unit->update(kDt);
    }
    const double t3 = threadSeconds();
    map.content().waves()->update(map, 0.0f);  // those through go
    map.actors().keepOneShotEmitters(flashes);
    level.topUp();
    if (t3 > t2 && t1 > t0) {
      full.push_back((t1 - t0) / kBlock);
      floor.push_back((t3 - t2) / kFloorBlock);
      ratios.push_back(full.back() / floor.back());
    }
  }
  if (ratios.empty()) return;
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "side by side, %d rounds of %d full and %d floor steps: %.2f x (quartiles %.2f-%.2f; update %.3f ms a step, "
      "floor %.3f ms; %.0f effects alive)\n",
      kRounds, kBlock, kFloorBlock, median(ratios), ratios[ratios.size() / 4], ratios[ratios.size() * 3 / 4],
      median(full) * 1e3, median(floor) * 1e3, effects / static_cast<double>(kRounds));
}

// Takes --units=N, --towers=M and --rounds=K out of the arguments.
void readCounts(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--rounds=", 0) == 0) {
      kRounds = std::max(0, std::atoi(arg.c_str() + 9));
    } else if (arg.rfind("--units=", 0) == 0) {
      kUnits = std::max(1, std::atoi(arg.c_str() + 8));
    } else if (arg.rfind("--towers=", 0) == 0) {
      kTowers = std::clamp(std::atoi(arg.c_str() + 9), 0, kMaxTowers);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  readCounts(argc, argv);
  benchmark::Initialize(&argc, argv);
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double full = median(gFullNs);
  const double floor = median(gFloorNs);
  if (full > 0.0 && floor > 0.0) {
    std::printf(
        "level update over its floor at %d units, %d towers: %.2f x (update %.3f ms a step, floor %.3f ms; %lld heap bytes per unit)\n",
        kUnits, kTowers, full / floor, full / 1e6, floor / 1e6, static_cast<long long>(Level::get().bytesPerUnit));
  }
  alternateRounds();
  benchmark::Shutdown();
  return 0;
}
