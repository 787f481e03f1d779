#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writes route cache files (the game only reads them): little-endian, no header. Every
// count is written as the number of items given, so tests damage a file by editing the
// bytes afterwards.
namespace routecache {

struct Sample {
  int32_t tag = 0;
  float nx = 0.0f;
  float ny = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
};

struct Lane {
  int32_t key = 0;
  std::vector<Sample> samples;
};

struct Record {
  int32_t linkIndex = 0;
  std::vector<std::pair<int32_t, float>> extra;
  std::vector<Lane> lanes;
};

std::string Write(const std::vector<Record>& records);
// Creates the parent folders; false when the file cannot be written.
bool WriteFile(const std::string& path, const std::vector<Record>& records);

}  // namespace routecache
