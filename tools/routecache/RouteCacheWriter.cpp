/*
 * Serialises route cache records into a byte string and saves it to disk. Write walks records,
 * extras, lanes and samples depth first and puts a 32-bit count before each list. Integers and
 * floats alike pass through putU32, so its byte order holds for the whole output.
 */
#include "routecache/RouteCacheWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace routecache {
namespace {

// Shifting instead of copying memory puts the lowest byte first on any host: 0x0102 gives 02 01 00
// 00.
void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void putInt(std::string& out, int32_t v) { putU32(out, static_cast<uint32_t>(v)); }
void putFloat(std::string& out, float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  putU32(out, u);
}

}  // namespace

std::string Write(const std::vector<Record>& records) {
  std::string out;
  putU32(out, static_cast<uint32_t>(records.size()));
  for (const Record& r : records) {
    putInt(out, r.linkIndex);
    putU32(out, static_cast<uint32_t>(r.extra.size()));
    for (const auto& [key, value] : r.extra) {
      putInt(out, key);
      putFloat(out, value);
    }
    putU32(out, static_cast<uint32_t>(r.lanes.size()));
    for (const Lane& lane : r.lanes) {
      putInt(out, lane.key);
      putU32(out, static_cast<uint32_t>(lane.samples.size()));
      for (const Sample& s : lane.samples) {
        putInt(out, s.tag);
        putFloat(out, s.nx);
        putFloat(out, s.ny);
        putFloat(out, s.x);
        putFloat(out, s.y);
      }
    }
  }
  return out;
}

bool WriteFile(const std::string& path, const std::vector<Record>& records) {
  std::error_code ec;
  const std::filesystem::path p(path);
  // The error code is not examined; a folder that could not be made shows when the stream fails to
  // open, and the returned state reports that.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream file(p, std::ios::binary | std::ios::trunc);
  const std::string bytes = Write(records);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace routecache
