// What every seed writer of the fuzz corpus shares: the corpus folder is the only
// argument, and each seed text goes to its own file seed0, seed1, ... in it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

namespace fuzzseeds {

// Creates the folder and writes the seeds into it; false when a file cannot be opened.
inline bool WriteSeeds(const std::filesystem::path& folder, std::span<const std::string> seeds) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  int index = 0;
  for (const std::string& seed : seeds) {
    const std::string path = (folder / ("seed" + std::to_string(index++))).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fwrite(seed.data(), 1, seed.size(), f);
    std::fclose(f);
  }
  return true;
}

// The whole of a seed writer's main(): its exit code.
inline int WriteSeedsMain(int argc, char** argv, std::span<const std::string> seeds) {
  if (argc != 2) return 1;
  return WriteSeeds(argv[1], seeds) ? 0 : 1;
}

}  // namespace fuzzseeds
