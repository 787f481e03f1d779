/*
 * Decodes a picture into padded rows plus an unpadded hit mask, then answers pixel and hit queries
 * from them within the stored width and height.
 */
#include "corvex/resource/TexturePixels.h"

#include <cstring>

#include "corvex/resource/ImageData.h"

namespace resource {

CXResultEnum TexturePixels::Load(render::ImageData* data, uint32_t padding) {
  *this = TexturePixels();
  if (data == nullptr || data->GetWidth() < 1 || data->GetHeight() < 1) return CX_FAIL;
  // Summed in 64 bits so that it cannot wrap before the check against the largest int32_t, the
  // type of mPitch.
  const uint64_t pitch = static_cast<uint64_t>(data->GetRowBytes()) + padding;
  if (pitch > 0x7FFFFFFFu) return CX_FAIL;
  mBits.assign(pitch * data->GetRowCount(), 0);
  mMask.Resize(static_cast<uint64_t>(data->GetWidth()) * static_cast<uint64_t>(data->GetHeight()), false);
  render::ImageFill fill{data, &mMask};
  const CXResultEnum r = render::FillFromImage(&fill, static_cast<int32_t>(pitch), mBits.data());
  if (r != CX_OK) {
    *this = TexturePixels();
    return r;
  }
  mWidth = static_cast<uint32_t>(data->GetWidth());
  mHeight = static_cast<uint32_t>(data->GetHeight());
  mFormat = data->GetFormat();
  mPitch = static_cast<int32_t>(pitch);
  return CX_OK;
}

uint32_t TexturePixels::GetPixel(uint32_t x, uint32_t y) const {
  if (mFormat != render::IMAGE_ARGB32 || x >= mWidth || y >= mHeight) return 0;
  uint32_t value;
  // With 20 bytes per row and 12 of padding the pitch is 32, so pixel (2, 1) starts at byte 1 * 32
  // + 2 * 4 = 40.
  std::memcpy(&value, mBits.data() + static_cast<size_t>(y) * static_cast<uint32_t>(mPitch) + x * 4u, 4);
  return value;
}

bool TexturePixels::HitTest(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= mWidth || static_cast<uint32_t>(y) >= mHeight) return false;
  // Mask bits run on without row padding: at width 5, (2, 1) is bit 1 * 5 + 2 = 7.
  return mMask.Get(static_cast<uint64_t>(y) * mWidth + static_cast<uint32_t>(x)) != 0;
}

}  // namespace resource
