#pragma once
// The DDS container as far as textures use it, and the alpha of S3TC blocks (for hit masks).
#include <cstdint>

#include "corvex/foundation/Result.h"

namespace render::dds {

constexpr uint32_t kMagicSize = 4;
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kFileHeaderSize = kMagicSize + kHeaderSize;

// Pixel-format flags.
constexpr uint32_t kFlagAlphaPixels = 0x1;
constexpr uint32_t kFlagFourCC = 0x4;
constexpr uint32_t kFlagRgb = 0x40;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

struct Header {
  uint32_t height = 0;
  uint32_t width = 0;
  uint32_t mipCount = 0;
  uint32_t formatFlags = 0;
  uint32_t fourCC = 0;
  uint32_t bitCount = 0;
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  uint32_t alphaMask = 0;
};

// Reads the fields out of the 124 header bytes that follow the magic (little-endian).
Header ParseHeader(const uint8_t* bytes);
bool IsMagic(const uint8_t* bytes);

// Bytes of one 4x4 block: 8 for DXT1, 16 for DXT3 and DXT5 (formats 1 to 3).
uint32_t BlockBytes(int32_t format);

// The 16 alphas of one block, row by row, for DXT1 (1), DXT3 (2) and DXT5 (3).
void DecodeBlockAlpha(int32_t format, const uint8_t* block, uint8_t alpha[16]);

}  // namespace render::dds
