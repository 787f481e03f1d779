#pragma once
// A level of the game played without a window: the real game on the window and device
// doubles over a data root, driven by a small script at a fixed frame time.

#include <cstdint>
#include <string>
#include <vector>

class Game;

namespace levelsim {

// One scripted action at a game time: build, buy, upgrade, sell, cast or speed. An action
// that waits ("from") is tried from its time on until it goes through, as a player saving
// for it: the waiting builds, purchases, upgrades and sales go one after the other in script
// order, each waiting cast on its own. A cast that comes again ("every") waits anew each time
// it went through, as a player who casts whenever the spell is ready.
struct Action {
  float at = 0.0f;
  bool waits = false;
  bool repeats = false;
  std::string verb;
  std::vector<float> args;
  std::string line;  // as written, for the report
};

struct Script {
  int32_t episode = 0;
  int32_t level = 0;
  int32_t mode = 1;
  uint32_t seed = 1;
  float speed = 1.0f;
  float limit = 900.0f;         // seconds of game time
  bool traceLeaks = false;      // a line for every unit that reaches the goal
  std::vector<Action> actions;  // in script order; the ones that do not wait in time order
};

// Reads the script text; false with the reason when a line does not read.
bool parseScript(const std::string& text, Script& out, std::string& why);

// The real game started over the data root, with the per-user folder given (it is made);
// null when the start fails.
Game* startGame(const std::string& dataRoot, const std::string& userFolder);

// Plays the script's level on the started game, drawing every frame on the recording
// device when asked; the summary, one "name: value" line each.
std::string play(Game& game, const Script& script, bool draw);

}  // namespace levelsim
