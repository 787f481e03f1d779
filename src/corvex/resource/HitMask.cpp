/*
 * Resizes, fills and hands over a bit mask packed eight pixels to a byte. The byte vector and the
 * bit count change together, because the bounds checks in Get and Set rely on the count alone.
 */
#include "corvex/resource/HitMask.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace render {

void HitMask::Resize(uint64_t bits, bool keep) {
  if (bits == 0) {
    mBytes = std::vector<uint8_t>();
    mBits = 0;
    return;
  }
  std::vector<uint8_t> fresh(ByteCount(bits), 0);
  if (keep && mBits != 0) {
    const uint64_t n = ByteCount(std::min(mBits, bits));
    std::copy_n(mBytes.begin(), n, fresh.begin());
  }
  mBytes.swap(fresh);
  mBits = bits;
}

void HitMask::SetRun(uint64_t first, const uint8_t* flags, uint64_t count) {
  if (first >= mBits) return;
  // Cannot wrap, as first is below mBits here.
  count = std::min(count, mBits - first);
  uint64_t i = 0;
  // Single bits up to a byte border: with first 13, flags 0 to 2 go here and flag 3 starts byte 2.
  for (; i < count && (first + i) % 8 != 0; ++i) Set(flags[i], first + i);
  uint8_t* out = mBytes.data() + (first + i) / 8;
  for (; count - i >= 8; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, flags + i, 8);
    if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
    // Flag k sits at bit 8k (little-endian load); the product gathers it at bit 56 + k.
    *out++ = static_cast<uint8_t>((eight * 0x0102040810204080ull) >> 56);
  }
  for (; i < count; ++i) Set(flags[i], first + i);
}

void HitMask::Clear() { std::fill(mBytes.begin(), mBytes.end(), 0); }

std::vector<uint8_t> HitMask::TakeBytes() {
  std::vector<uint8_t> out;
  out.swap(mBytes);
  mBits = 0;
  return out;
}

}  // namespace render
