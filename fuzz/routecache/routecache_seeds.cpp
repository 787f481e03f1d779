// Writes a few route cache files into the corpus folder named on the command line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "routecache/RouteCacheWriter.h"

// Builds route cache files as byte strings from two sample lanes, some of them bent on purpose,
// and saves them under their seed names.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  using namespace routecache;
  Lane centre{0, {}};
  // Twenty samples whose fourth value climbs in steps of 5, from 0 to 95.
  for (int i = 0; i < 20; ++i) centre.samples.push_back({0, 0.0f, 1.0f, 5.0f * i, 0.0f});
  Lane side{-20, {{1, 0.0f, 1.0f, 0.0f, -20.0f}, {2, 0.0f, 1.0f, 5.0f, -20.0f}}};
  // The level in routecache_fuzz.cpp has three links, so 7 matches none of them; "short" is cut
  // after 30 bytes.
  const std::pair<const char*, std::string> seeds[] = {
      {"empty_store", Write({})},
      {"two_links", Write({{0, {{1, 0.5f}}, {centre, side}}, {1, {}, {centre}}})},
      {"repeated_link", Write({{1, {}, {side}}, {1, {}, {centre, centre}}})},
      {"bad_index", Write({{7, {}, {centre}}})},
      {"short", Write({{0, {}, {centre}}}).substr(0, 30)},
  };
  for (const auto& [name, bytes] : seeds) {
    if (std::FILE* f = std::fopen((folder / name).c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
