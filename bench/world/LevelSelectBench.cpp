// The level select built over an episode of N levels whose every other level has a record
// with stars, on the sample data's layout and fonts: the grid reads the progress store in one
// walk, so the build grows with N (the fit Google Benchmark prints after the cases says by
// which power). The per-user folder is on /dev/shm when there is one: the build saves once.
//   build/<preset>/bench/world/bench_level_select [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <tinyxml2.h>

#include "Simulation.h"
#include "game/model/BrimProgress.h"
#include "game/screens/HUDLevelSelect.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"

namespace {

BrimMap* startedMap() {
  static BrimMap* map = [] {
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path user =
        (std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) /
        ("bench-level-select-" + std::to_string(::getpid()));
    return levelsim::startGame(BENCH_DATA_ROOT, user.string()) != nullptr ? Game::getMap() : nullptr;
  }();
  return map;
}

// The records of levels 0 .. n - 1 of episode 0 in the easy mode, none other: every other
// one with two stars, written straight into the profile (a save each would be the case's
// cost).
void recordLevels(BrimProgress& progress, int n) {
  tinyxml2::XMLElement* profile = progress.profileElement();
  profile->DeleteChild(profile->FirstChildElement("levels"));
  tinyxml2::XMLElement* levels = profile->InsertNewChildElement("levels");
  for (int i = 0; i < n; ++i) {
    tinyxml2::XMLElement* e = levels->InsertNewChildElement("level");
    e->SetAttribute("n", i);
    e->SetAttribute("episode", 0);
    e->SetAttribute("mode", 0);
    if (i % 2 == 1) e->SetAttribute("stars", 2);
  }
}

void LevelSelectBuild(benchmark::State& state) {
  BrimMap* map = startedMap();
  if (map == nullptr || map->services().progress() == nullptr) {
    state.SkipWithError("the game did not start on the sample data");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  map->services().setSetupRow(0, SetupRow{n, 0, 0, true});
  map->selection().setEpisode(0);
  map->selection().setMode(0);
  recordLevels(*map->services().progress(), n);
  for (auto _ : state) {
    HUDLevelSelect screen;
    benchmark::DoNotOptimize(screen.plates.data());
  }
  state.SetComplexityN(n);
}
BENCHMARK(LevelSelectBuild)->RangeMultiplier(2)->Range(256, 4096)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
