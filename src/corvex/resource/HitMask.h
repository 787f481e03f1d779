#pragma once
#include <cstdint>
#include <vector>

namespace render {

// One bit per pixel: does the pixel count for mouse hit tests. Bit i lives in byte i / 8
// at bit i % 8, least significant bit first; pixel (x, y) of an image of width w is bit
// x + y * w.
class HitMask {
 public:
  // 0 or 1; 0 outside the mask.
  int Get(uint64_t index) const {
    if (index >= mBits) return 0;
    return (mBytes[index / 8] >> (index % 8)) & 1;
  }
  // Sets the bit when value is non-zero, clears it otherwise; outside the mask nothing.
  // Inline: the decoders call it for every pixel.
  void Set(int value, uint64_t index) {
    if (index >= mBits) return;
    const uint8_t bit = static_cast<uint8_t>(1u << (index % 8));
    if (value) mBytes[index / 8] |= bit;
    else mBytes[index / 8] &= static_cast<uint8_t>(~bit);
  }
  // Bit first + i for each of the count flags (each 0 or 1); bits outside the mask are
  // left alone. Eight flags at a time where they fill a byte: a decoder's row at once.
  void SetRun(uint64_t first, const uint8_t* flags, uint64_t count);
  // Count 0 frees the buffer. With keep, the first ceil(min(old, new) / 8) bytes survive;
  // every other byte starts cleared.
  void Resize(uint64_t bits, bool keep);
  void Clear();

  uint64_t GetBitCount() const { return mBits; }
  const std::vector<uint8_t>& GetBytes() const { return mBytes; }
  // Hands the bytes over (a device texture adopting the mask) and leaves the mask empty.
  std::vector<uint8_t> TakeBytes();

  static uint64_t ByteCount(uint64_t bits) { return bits == 0 ? 0 : (bits - 1) / 8 + 1; }

 private:
  std::vector<uint8_t> mBytes;
  uint64_t mBits = 0;
};

}  // namespace render
