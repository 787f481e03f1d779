/*
 * Turns picture streams into texture pixels and, on request, a hit mask. ImageLoader picks a
 * decoder by the raw flag or the extension, and Load returns it only once ReadHeader has accepted
 * the stream. ReadPixels then writes rows into the caller's memory at the caller's pitch and marks
 * pixels whose alpha passes a small threshold. The DDS and raw decoders keep the stream pointer
 * between the two calls, so the stream must live until the pixels are read.
 */
#include "corvex/resource/ImageData.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "corvex/foundation/Log.h"
#include "corvex/resource/Dds.h"
#include "corvex/resource/HitMask.h"

namespace render {

// In the compressed formats a row is a row of 4x4 blocks, rounded up: a DXT1 image 10 pixels wide
// takes 3 blocks, 24 bytes.
uint32_t ImageData::GetRowBytes() const {
  const uint32_t w = static_cast<uint32_t>(mWidth < 0 ? 0 : mWidth);
  if (mFormat == IMAGE_ARGB32) return w * 4u;
  return (w + 3u) / 4u * dds::BlockBytes(mFormat);
}

uint32_t ImageData::GetRowCount() const {
  const uint32_t h = static_cast<uint32_t>(mHeight < 0 ? 0 : mHeight);
  return mFormat == IMAGE_ARGB32 ? h : (h + 3u) / 4u;
}

// Null means the size is accepted. Otherwise the reason sits in one buffer per thread, which the
// next refusal on that thread overwrites, so it must be used before asking again.
const char* PictureSizeRefusal(const char* kind, uint64_t width, uint64_t height) {
  const auto most = [](int32_t side) { return static_cast<uint64_t>(side); };
  if (width >= 1 && height >= 1 && width <= most(file::LargestPictureWidth()) &&
      height <= most(file::LargestPictureHeight()))
    return nullptr;
  static thread_local char text[160];
  if (width == 0 || height == 0) {
    std::snprintf(text, sizeof text, "a %s of %llu x %llu pixels: none to show", kind,
                  static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
  } else {
    std::snprintf(text, sizeof text, "a %s of %llu x %llu pixels, larger than the largest texture (%d x %d)", kind,
                  static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                  static_cast<int>(file::LargestPictureWidth()), static_cast<int>(file::LargestPictureHeight()));
  }
  return text;
}

namespace {

// The three characters after the dot, compared exactly; stops at the terminator.
bool Matches3(const char16_t* text, const char* three) {
  for (int i = 0; i < 3; ++i)
    if (text[i] != static_cast<char16_t>(three[i])) return false;
  return true;
}

}  // namespace

// --- DDS ---

CXResultEnum ImageDataDDS::ReadHeader(base::Stream* stream, const char16_t* /*extension*/) {
  mStream = stream;
  uint8_t bytes[dds::kFileHeaderSize];
  if (stream == nullptr || stream->Read(bytes, sizeof(bytes)) != sizeof(bytes)) return CX_FAIL;
  if (!dds::IsMagic(bytes)) return CX_FAIL;
  const dds::Header h = dds::ParseHeader(bytes + dds::kMagicSize);
  if (const char* why = PictureSizeRefusal("DDS", h.width, h.height)) {
    CX_LOG(u"Picture%s refused: %s\n") << Named() << why;
    return CX_FAIL;
  }
  mWidth = static_cast<int32_t>(h.width);
  mHeight = static_cast<int32_t>(h.height);
  // A count of zero is taken as the top level alone. The cap comes before the cast, so a huge
  // count cannot turn negative.
  mMipLevels = h.mipCount == 0 ? 1 : static_cast<int32_t>(h.mipCount > 32 ? 32 : h.mipCount);
  mBytesPerPixel = 4;
  uint32_t size = 0;
  if (!base::GetReadableSize(stream, &size)) return CX_FAIL;
  // The difference is unsigned: a size below the header's would wrap to a huge value and pass the
  // length test further down.
  mDataSize = size > dds::kFileHeaderSize ? size - dds::kFileHeaderSize : 0;

  if ((h.formatFlags & dds::kFlagFourCC) == 0) {
    // Only 32-bit pixels in the order blue, green, red, alpha are taken as they are.
    const bool rgb =
        h.bitCount == 32 && h.redMask == 0x00FF0000u && h.greenMask == 0x0000FF00u && h.blueMask == 0x000000FFu;
    if (!rgb || (h.alphaMask != 0xFF000000u && h.alphaMask != 0)) {
      CX_LOG(u"DDS: uncompressed pixels of %u bits, masks %x %x %x %x are not supported\n")
          << h.bitCount << h.redMask << h.greenMask << h.blueMask << h.alphaMask;
      return CX_FAIL;
    }
    mFormat = IMAGE_ARGB32;
    // With no alpha mask the fourth byte carries no alpha, so ReadPixels overwrites it with 255.
    mNoAlpha = h.alphaMask == 0 ? 1 : 0;
  } else if (h.fourCC == dds::FourCC('D', 'X', 'T', '1')) {
    mFormat = IMAGE_DXT1;
  } else if (h.fourCC == dds::FourCC('D', 'X', 'T', '3')) {
    mFormat = IMAGE_DXT3;
  } else if (h.fourCC == dds::FourCC('D', 'X', 'T', '5')) {
    mFormat = IMAGE_DXT5;
  } else {
    return CX_FAIL;
  }
  // A file that cannot fill its top level is refused before any texture is made for it.
  if (static_cast<uint64_t>(GetRowBytes()) * GetRowCount() > mDataSize) {
    CX_LOG(u"DDS: %ux%u image is cut short\n") << h.width << h.height;
    return CX_FAIL;
  }
  return CX_OK;
}

CXResultEnum ImageDataDDS::ReadPixels(int32_t pitch, void* bits, HitMask* mask) {
  if (mStream == nullptr || bits == nullptr) return CX_FAIL;
  const uint32_t rowBytes = GetRowBytes();
  const uint32_t rows = GetRowCount();
  // A pitch below the row size would make rows overlap. Negative values are caught before the cast
  // turns them into large ones.
  if (pitch < 0 || static_cast<uint32_t>(pitch) < rowBytes) return CX_FAIL;
  // The whole top level must be in the file; a truncated file fails instead of leaving
  // part of the texture undefined.
  if (static_cast<uint64_t>(rowBytes) * rows > mDataSize) return CX_FAIL;
  if (mStream->Seek(static_cast<int32_t>(dds::kFileHeaderSize), 0) != static_cast<int32_t>(dds::kFileHeaderSize))
    return CX_FAIL;
  uint8_t* dst = static_cast<uint8_t*>(bits);
  for (uint32_t r = 0; r < rows; ++r)
    if (mStream->Read(dst + static_cast<size_t>(r) * static_cast<uint32_t>(pitch), rowBytes) != rowBytes)
      return CX_FAIL;

  const uint32_t w = static_cast<uint32_t>(mWidth);
  const uint32_t h = static_cast<uint32_t>(mHeight);
  if (mask) mask->Clear();
  if (mFormat == IMAGE_ARGB32) {
    for (uint32_t y = 0; y < h; ++y) {
      uint8_t* row = dst + static_cast<size_t>(y) * static_cast<uint32_t>(pitch);
      for (uint32_t x = 0; x < w; ++x) {
        // A reference into the destination, so the 255 lands in the texture itself. It must be
        // written before the mask test, which would otherwise see the file's byte.
        uint8_t& a = row[x * 4u + 3u];
        if (mNoAlpha) a = 255;
        if (mask) mask->Set(a > 10, static_cast<uint64_t>(y) * w + x);
      }
    }
    return CX_OK;
  }
  if (mask == nullptr) return CX_OK;
  const uint32_t blockBytes = dds::BlockBytes(mFormat);
  const uint32_t columns = (w + 3u) / 4u;
  uint8_t alpha[16];
  for (uint32_t by = 0; by < rows; ++by) {
    const uint8_t* row = dst + static_cast<size_t>(by) * static_cast<uint32_t>(pitch);
    for (uint32_t bx = 0; bx < columns; ++bx) {
      dds::DecodeBlockAlpha(mFormat, row + static_cast<size_t>(bx) * blockBytes, alpha);
      for (uint32_t py = 0; py < 4; ++py) {
        const uint32_t y = by * 4u + py;
        if (y >= h) break;
        for (uint32_t px = 0; px < 4; ++px) {
          const uint32_t x = bx * 4u + px;
          // Edge blocks reach past the image. At width 10 the third block covers x 8 to 11, and x
          // 10 would land on the first bit of the next row.
          if (x >= w) break;
          mask->Set(alpha[py * 4u + px] > 10, static_cast<uint64_t>(y) * w + x);
        }
      }
    }
  }
  return CX_OK;
}

// --- Raw layer pixels ---

CXResultEnum ImageDataRaw::ReadHeader(base::Stream* stream, const char16_t* /*extension*/) {
  mStream = stream;
  // The size comes from the layer's info, not from the stream. Fractions are cut off: 12.7 becomes
  // 12.
  const float w = std::trunc(mInfo.width);
  const float h = std::trunc(mInfo.height);
  // Sizes that cannot be pixel counts are refused before they reach an integer; an empty
  // layer is a texture of no pixels.
  if (!(w >= 0.0f && w <= static_cast<float>(file::LargestPictureWidth())) ||
      !(h >= 0.0f && h <= static_cast<float>(file::LargestPictureHeight()))) {
    // A NaN fails this test as it failed the one above, so it is refused without a message, like a
    // negative size. The fmin keeps infinity within what the cast can hold.
    if (w >= 0.0f && h >= 0.0f)
      CX_LOG(u"Picture%s refused: %s\n") << Named()
                                         << PictureSizeRefusal("layer", static_cast<uint64_t>(std::fmin(w, 1e9f)),
                                                               static_cast<uint64_t>(std::fmin(h, 1e9f)));
    return CX_FAIL;
  }
  mWidth = static_cast<int32_t>(w);
  mHeight = static_cast<int32_t>(h);
  mBytesPerPixel = 4;
  return CX_OK;
}

CXResultEnum ImageDataRaw::ReadPixels(int32_t pitch, void* bits, HitMask* mask) {
  if (mStream == nullptr || (bits == nullptr && mHeight > 0)) return CX_FAIL;
  const uint32_t rowBytes = GetRowBytes();
  if (pitch < 0 || static_cast<uint32_t>(pitch) < rowBytes) return CX_FAIL;
  const uint32_t w = static_cast<uint32_t>(mWidth);
  uint8_t* dst = static_cast<uint8_t*>(bits);
  for (uint32_t y = 0; y < static_cast<uint32_t>(mHeight); ++y) {
    uint8_t* row = dst + static_cast<size_t>(y) * static_cast<uint32_t>(pitch);
    // Rows are read from wherever the stream stands. Unlike the DDS reader this does not seek
    // first, so the caller must have placed the stream at the pixels.
    if (mStream->Read(row, rowBytes) != rowBytes) return CX_FAIL;
    if (mask == nullptr) continue;
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t value;
      std::memcpy(&value, row + x * 4u, 4);
      // On a little-endian host alpha is the top byte, so this passes alpha 10 and up: 0x0A000000
      // counts, 0x09FFFFFF does not. The DDS reader starts at 11.
      mask->Set(value > 0x09FFFFFFu, static_cast<uint64_t>(y) * w + x);
    }
  }
  return CX_OK;
}

// Has the shape of a texture's fill callback; context must point to an ImageFill that stays alive
// during the call.
CXResultEnum FillFromImage(void* context, int32_t pitch, void* bits) {
  auto* fill = static_cast<ImageFill*>(context);
  if (fill == nullptr || fill->data == nullptr) return CX_FAIL;
  return fill->data->ReadPixels(pitch, bits, fill->mask);
}

// --- Choosing a decoder ---

ImageData* ImageLoader::Choose(const char16_t* extension, const base::ImageInfo* info) {
  if (extension == nullptr) return nullptr;
  if (info != nullptr && info->raw) return new ImageDataRaw(*info);
  if (extension[0] != u'.') return nullptr;
  const char16_t* kind = extension + 1;
  // The comparison is exact and stops after three characters: ".PNG" finds no decoder, ".pngx"
  // counts as png.
  if (Matches3(kind, "bmp") || Matches3(kind, "jpg") || Matches3(kind, "gif") || Matches3(kind, "png") ||
      Matches3(kind, "tga"))
    return new ImageDataDevil();
  if (Matches3(kind, "dds")) return new ImageDataDDS();
  return nullptr;
}

// The caller owns the result. Null stands for an unknown kind as well as a refused header.
ImageData* ImageLoader::Load(base::Stream* stream, const char16_t* extension, const base::ImageInfo* info,
                             const std::u16string& name) {
  ImageData* data = Choose(extension, info);
  if (data == nullptr) return nullptr;
  data->SetName(name);
  if (data->ReadHeader(stream, extension) != CX_OK) {
    delete data;
    return nullptr;
  }
  return data;
}

ImageLoader::~ImageLoader() { ImageDataDevil::ForgetChecked(); }

// Makes the same choice as Load but hands out no decoder. For an ImageDataDevil the object only
// tells the kind: the static CheckFile does the test, and keep matters to that path alone.
bool ImageLoader::Readable(base::Stream* stream, const char16_t* extension, const base::ImageInfo* info, bool keep,
                           const std::u16string& name) {
  const std::unique_ptr<ImageData> data(Choose(extension, info));
  if (data == nullptr) return false;
  if (dynamic_cast<ImageDataDevil*>(data.get()) != nullptr)
    return ImageDataDevil::CheckFile(stream, extension, keep, name) == CX_OK;
  data->SetName(name);
  return data->ReadHeader(stream, extension) == CX_OK;
}

}  // namespace render
