#pragma once
// Writes DDS files for tests and fuzz seeds: 32-bit pixels or DXT1/3/5 blocks, and single
// S3TC blocks built from their parts.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ddswriter {

struct Options {
  uint32_t width = 4;
  uint32_t height = 4;
  uint32_t mipCount = 1;
  // 0: 32-bit uncompressed (bit count and masks below), 1/2/3: DXT1/3/5, other: FourCC.
  uint32_t format = 0;
  uint32_t fourCC = 0;  // used when format is not 0..3
  uint32_t bitCount = 32;
  uint32_t redMask = 0x00FF0000u;
  uint32_t greenMask = 0x0000FF00u;
  uint32_t blueMask = 0x000000FFu;
  uint32_t alphaMask = 0xFF000000u;
  char magic[4] = {'D', 'D', 'S', ' '};
};

// The 128 header bytes followed by data as given.
std::string Write(const Options& options, const std::vector<uint8_t>& data);

// 32-bit pixels: values A R G B, stored little-endian (bytes B, G, R, A).
std::vector<uint8_t> Pixels(const std::vector<uint32_t>& argb);

// DXT1 block (8 bytes used): two 5:6:5 colours and 16 two-bit indices (pixel 0 first).
std::vector<uint8_t> Dxt1Block(uint16_t color0, uint16_t color1, const std::array<uint8_t, 16>& indices);
// DXT3 block: 16 four-bit alphas, then a DXT1 colour block of opaque white.
std::vector<uint8_t> Dxt3Block(const std::array<uint8_t, 16>& alphas);
// DXT5 block: two endpoints and 16 three-bit indices, then an opaque colour block.
std::vector<uint8_t> Dxt5Block(uint8_t alpha0, uint8_t alpha1, const std::array<uint8_t, 16>& indices);

}  // namespace ddswriter
