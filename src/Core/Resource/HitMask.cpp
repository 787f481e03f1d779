#include "Core/Resource/HitMask.h"

#include <algorithm>
#include <utility>

namespace render {

// The new bytes start at zero and are complete before the members change, so a failed allocation
// leaves the old mask intact. Zero bits also frees the storage.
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

void HitMask::Clear() { std::fill(mBytes.begin(), mBytes.end(), 0); }

// Hands the storage over without copying and leaves an empty mask.
std::vector<uint8_t> HitMask::TakeBytes() {
  std::vector<uint8_t> out;
  out.swap(mBytes);
  mBits = 0;
  return out;
}

}  // namespace render
