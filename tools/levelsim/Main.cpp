// levelsim [--draw] [--data FOLDER] SCRIPT: plays a level of the data set without a window
// and prints its summary. The course depends only on the data, the script and its seed.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "Simulation.h"

int main(int argc, char** argv) {
  bool draw = false;
  std::string data = LEVELSIM_DATA_ROOT;
  std::string scriptPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--draw") {
      draw = true;
    } else if (arg == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (scriptPath.empty() && arg.rfind("--", 0) != 0) {
      scriptPath = arg;
    } else {
      scriptPath.clear();
      break;
    }
  }
  if (scriptPath.empty()) {
    std::cerr << "usage: levelsim [--draw] [--data FOLDER] SCRIPT\n";
    return 2;
  }
  std::ifstream file(scriptPath, std::ios::binary);
  if (!file) {
    std::cerr << "levelsim: cannot read " << scriptPath << "\n";
    return 2;
  }
  std::ostringstream text;
  text << file.rdbuf();
  levelsim::Script script;
  std::string why;
  if (!levelsim::parseScript(text.str(), script, why)) {
    std::cerr << "levelsim: " << scriptPath << ": " << why << "\n";
    return 2;
  }
  scriptPath = std::filesystem::absolute(scriptPath).string();
  data = std::filesystem::absolute(data).string();
  // A per-user folder of its own: no profile, bought upgrade or owned spot carries over.
  const std::filesystem::path user =
      std::filesystem::temp_directory_path() / ("levelsim-" + std::to_string(::getpid()));
  std::filesystem::remove_all(user);
  Game* game = levelsim::startGame(data, user.string());
  if (game == nullptr) {
    std::cerr << "levelsim: the game did not start on " << data << "\n";
    std::filesystem::remove_all(user);
    return 3;
  }
  const std::string summary = levelsim::play(*game, script, draw);
  std::cout << summary << std::flush;
  std::error_code error;
  std::filesystem::remove_all(user, error);
  return 0;
}
