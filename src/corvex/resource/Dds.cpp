/*
 * Picks the fields textures need out of DDS header bytes and works out the sixteen alphas of a
 * compressed block, leaving its colours undecoded. Numbers are put together byte by byte, so
 * neither the host's byte order nor the pointer's alignment matters. No lengths are passed in: the
 * caller must supply the whole magic, header or block.
 */
#include "corvex/resource/Dds.h"

namespace render::dds {

namespace {
uint32_t Word(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint32_t Half(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
}  // namespace

bool IsMagic(const uint8_t* bytes) { return bytes[0] == 'D' && bytes[1] == 'D' && bytes[2] == 'S' && bytes[3] == ' '; }

Header ParseHeader(const uint8_t* bytes) {
  Header h;
  h.height = Word(bytes + 8);
  h.width = Word(bytes + 12);
  h.mipCount = Word(bytes + 24);
  h.formatFlags = Word(bytes + 76);
  h.fourCC = Word(bytes + 80);
  h.bitCount = Word(bytes + 84);
  h.redMask = Word(bytes + 88);
  h.greenMask = Word(bytes + 92);
  h.blueMask = Word(bytes + 96);
  h.alphaMask = Word(bytes + 100);
  return h;
}

uint32_t BlockBytes(int32_t format) { return format == 1 ? 8u : 16u; }

void DecodeBlockAlpha(int32_t format, const uint8_t* block, uint8_t alpha[16]) {
  if (format == 1) {
    // Three-colour mode (first colour not above the second): index 3 is transparent.
    const uint32_t c0 = Half(block);
    const uint32_t c1 = Half(block + 2);
    const uint32_t indices = Word(block + 4);
    for (int i = 0; i < 16; ++i) {
      const uint32_t code = (indices >> (2 * i)) & 3u;
      alpha[i] = (c0 <= c1 && code == 3) ? 0 : 255;
    }
    return;
  }
  if (format == 2) {
    for (int i = 0; i < 16; ++i) {
      const uint32_t nibble = (block[i / 2] >> ((i % 2) * 4)) & 0xFu;
      // Times 17 spreads 0 to 15 over 0 to 255: 8 gives 136, 15 gives 255.
      alpha[i] = static_cast<uint8_t>(nibble * 17u);
    }
    return;
  }
  // DXT5: two endpoints, then 48 bits of 3-bit indices.
  const uint32_t a0 = block[0];
  const uint32_t a1 = block[1];
  uint32_t table[8];
  table[0] = a0;
  table[1] = a1;
  if (a0 > a1) {
    // Six blends, rounded down: with ends 255 and 0, entry 2 is 6 * 255 / 7 = 218.
    for (uint32_t k = 1; k <= 6; ++k) table[k + 1] = ((7 - k) * a0 + k * a1) / 7;
  } else {
    for (uint32_t k = 1; k <= 4; ++k) table[k + 1] = ((5 - k) * a0 + k * a1) / 5;
    table[6] = 0;
    table[7] = 255;
  }
  uint64_t bits = 0;
  // Indices cross byte borders (pixel 5 uses bits 15 to 17), so the six bytes are joined first.
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) alpha[i] = static_cast<uint8_t>(table[(bits >> (3 * i)) & 7u]);
}

}  // namespace render::dds
