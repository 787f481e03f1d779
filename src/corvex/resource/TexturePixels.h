#pragma once
// A texture in memory with the device's contract: the top level in rows of `pitch` bytes
// (32-bit pixels B, G, R, A, or rows of 4x4 DXT blocks) and a hit mask of width x height
// bits. Texture resources decode into it while they have no renderer; the device texture
// is filled by the same ImageData::ReadPixels call.
#include <cstdint>
#include <vector>

#include "corvex/foundation/Result.h"
#include "corvex/resource/HitMask.h"

namespace render {
class ImageData;
}

namespace resource {

class TexturePixels {
 public:
  // One level from the decoder; rows are padding bytes longer than they need to be (a
  // device may lock with a larger pitch). A failed fill leaves the object empty.
  CXResultEnum Load(render::ImageData* data, uint32_t padding = 0);

  uint32_t GetWidth() const { return mWidth; }
  uint32_t GetHeight() const { return mHeight; }
  int32_t GetFormat() const { return mFormat; }
  int32_t GetPitch() const { return mPitch; }
  // Always 1: only the top level is filled from a file.
  int32_t GetMipLevelCount() const { return 1; }
  const std::vector<uint8_t>& GetBits() const { return mBits; }
  const render::HitMask& GetHitMask() const { return mMask; }

  // The 32-bit value A R G B of a pixel of a 32-bit texture (0 outside or for DXT).
  uint32_t GetPixel(uint32_t x, uint32_t y) const;
  bool HitTest(int32_t x, int32_t y) const;

 private:
  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  int32_t mFormat = 0;
  int32_t mPitch = 0;
  std::vector<uint8_t> mBits;
  render::HitMask mMask;
};

}  // namespace resource
