#pragma once
// The files of a made-up game's data root: written whole, and plain one-colour DDS pictures.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ddswriter/DdsWriter.h"

namespace worldtest {

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Picture(uint32_t width, uint32_t height) {
  ddswriter::Options options;
  options.width = width;
  options.height = height;
  return ddswriter::Write(options, ddswriter::Pixels(std::vector<uint32_t>(width * height, 0xFF336699u)));
}

}  // namespace worldtest
