/*
 * Decodes an image file from a stream with DevIL and writes it out as 32-bit pixels, with an
 * optional hit mask made from the alpha. ReadHeader does the whole decoding and keeps the image
 * bound in DevIL; ReadPixels copies it out and releases it, so each ReadPixels needs its own
 * successful ReadHeader before it.
 */
#include <IL/il.h>

#include <cstring>
#include <memory>
#include <string>

#include "Core/Resource/HitMask.h"
#include "Core/Resource/ImageData.h"

namespace render {

namespace {

// The match is exact and case-sensitive: ".PNG" or ".jpeg" falls through to detection by content.
ILenum TypeOf(const std::u16string& extension) {
  if (extension == u".bmp") return IL_BMP;
  if (extension == u".dds") return IL_DDS;
  if (extension == u".gif") return IL_GIF;
  if (extension == u".jpg") return IL_JPG;
  if (extension == u".png") return IL_PNG;
  if (extension == u".tga") return IL_TGA;
  return IL_TYPE_UNKNOWN;  // DevIL looks at the bytes
}

// Errors left by an earlier user must not be taken for this load's.
void DrainErrors() {
  // ilGetError hands out one stored error per call; the limit ends the loop even if errors keep
  // coming.
  for (int i = 0; i < 256 && ilGetError() != IL_NO_ERROR; ++i) {
  }
}

}  // namespace

ImageDataDevil::~ImageDataDevil() { Release(); }

// The image has to go before the library is shut down, and mPixels points into that image. The two
// flags let this run after a partial ReadHeader, and make a repeated call do nothing.
void ImageDataDevil::Release() {
  mPixels = nullptr;
  if (mHasImage) {
    const ILuint name = mImageName;
    ilDeleteImages(1, &name);
    mHasImage = 0;
  }
  if (mInitialised) {
    ilShutDown();
    mInitialised = 0;
  }
}

CXResultEnum ImageDataDevil::ReadHeader(base::Stream* stream, const char16_t* extension) {
  mStream = stream;
  mExtension = extension ? extension : u"";
  if (stream == nullptr) return CX_FAIL;

  ilInit();
  mInitialised = 1;
  DrainErrors();
  ILuint name = 0;
  ilGenImages(1, &name);
  mImageName = name;
  mHasImage = 1;
  ilBindImage(name);

  const uint32_t size = stream->GetSize();
  bool loaded = false;
  {
    std::string file;
    // A stream that gives fewer bytes than it claims fails the load.
    if (stream->Seek(0, 0) == 0 && base::ReadBytes(stream, size, file) == CX_OK)
      loaded = ilLoadL(TypeOf(mExtension), file.data(), size) == IL_TRUE && ilGetError() == IL_NO_ERROR;
  }  // the copy of the file goes on every path
  if (!loaded) {
    Release();
    return CX_FAIL;
  }
  // Brings palette, grey and RGB files to one layout, so the size and pixel queries below must
  // come after it.
  if (ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) != IL_TRUE || ilGetError() != IL_NO_ERROR) {
    Release();
    return CX_FAIL;
  }
  const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
  const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
  const ILint bpp = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
  const ILint dataSize = ilGetInteger(IL_IMAGE_SIZE_OF_DATA);
  // Some files store the bottom row first; ReadPixels uses this to turn them over.
  mFlipped = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT ? 1 : 0;
  mPixels = ilGetData();
  if (ilGetError() != IL_NO_ERROR || mPixels == nullptr) {
    Release();
    return CX_FAIL;
  }
  // The pixel loop reads width x height x bpp bytes: the image must hold them.
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide || (bpp != 3 && bpp != 4) ||
      static_cast<int64_t>(width) * height * bpp > static_cast<int64_t>(dataSize)) {
    Release();
    return CX_FAIL;
  }
  mWidth = width;
  mHeight = height;
  mBytesPerPixel = bpp;
  return CX_OK;
}

CXResultEnum ImageDataDevil::ReadPixels(int32_t pitch, void* bits, HitMask* mask) {
  // The sign is tested before the cast, since -1 would turn into a huge pitch and pass. A refused
  // call releases the image too.
  if (mPixels == nullptr || bits == nullptr || pitch < 0 || static_cast<uint32_t>(pitch) < GetRowBytes()) {
    Release();
    return CX_FAIL;
  }
  const uint32_t w = static_cast<uint32_t>(mWidth);
  const uint32_t h = static_cast<uint32_t>(mHeight);
  const uint32_t bpp = static_cast<uint32_t>(mBytesPerPixel);
  uint8_t* dst = static_cast<uint8_t*>(bits);
  for (uint32_t i = 0; i < h; ++i) {
    // With h = 4 and a flipped image, output row 0 reads source row 3 and row 3 reads row 0.
    const uint32_t source = mFlipped ? h - 1 - i : i;
    const uint8_t* in = mPixels + static_cast<size_t>(source) * w * bpp;
    uint8_t* out = dst + static_cast<size_t>(i) * static_cast<uint32_t>(pitch);
    for (uint32_t x = 0; x < w; ++x, in += bpp) {
      const uint8_t a = bpp == 4 ? in[3] : 255;
      // Packs the pixel as 0xAARRGGBB: opaque 10 20 30 (hex) becomes 0xFF102030, which
      // little-endian memory holds as 30 20 10 FF. memcpy is used because the pitch need not keep
      // rows aligned to 4 bytes.
      const uint32_t value = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(in[0]) << 16 |
                             static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]);
      std::memcpy(out + x * 4u, &value, 4);
      // Alpha 50 counts as a hit and 49 does not. The bit index follows the output rows and
      // ignores pitch padding: with w = 10, row 2, column 3 is bit 23.
      if (mask) mask->Set(a >= 50, static_cast<uint64_t>(i) * w + x);
    }
  }
  Release();
  return CX_OK;
}

}  // namespace render
