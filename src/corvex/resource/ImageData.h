#pragma once
// Picture decoders: a header is read first (size and format), then the top level's pixels
// are written into locked texture memory together with the hit mask.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvex/files/ImageContainer.h"
#include "corvex/files/Stream.h"
#include "corvex/foundation/Result.h"
#include "corvex/foundation/Singleton.h"

namespace render {

class HitMask;

// Formats of decoded pictures (the device texture formats with the same numbers).
enum ImageFormatEnum : int32_t {
  IMAGE_ARGB32 = 0,  // 32-bit pixels, bytes in memory B, G, R, A
  IMAGE_DXT1 = 1,
  IMAGE_DXT3 = 2,
  IMAGE_DXT5 = 3,
};

// Why a picture of the declared size is refused ("a PNG of 16000 x 16000 pixels, ..."), or
// null when it has pixels and fits the largest picture (file::LargestPictureWidth and
// Height). The text stays until the next call on the same thread.
const char* PictureSizeRefusal(const char* kind, uint64_t width, uint64_t height);

class ImageData {
 public:
  ImageData() = default;
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;
  virtual ~ImageData() = default;

  // extension: the file's extension ("." included), never null.
  virtual CXResultEnum ReadHeader(base::Stream* stream, const char16_t* extension) = 0;
  // The picture's name, which a refusal in the log gives.
  void SetName(const std::u16string& name) { mName = name; }
  // Fills the top level. The destination holds GetRowCount() rows of pitch bytes each, and
  // pitch is at least GetRowBytes(). The mask must hold width x height bits; only the bits
  // of visible pixels are written.
  virtual CXResultEnum ReadPixels(int32_t pitch, void* bits, HitMask* mask) = 0;
  virtual uint64_t GetDataSize() const { return static_cast<uint64_t>(mWidth) * static_cast<uint64_t>(mHeight) * 4u; }

  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }
  int32_t GetBytesPerPixel() const { return mBytesPerPixel; }
  // As the file announces it; only the top level is ever filled.
  int32_t GetMipLevelCount() const { return mMipLevels; }
  int32_t GetFormat() const { return mFormat; }

  // Bytes of one row of the top level: pixels for 32-bit pictures, 4x4 blocks for DXT.
  uint32_t GetRowBytes() const;
  // Rows of the top level (pixel rows, or rows of 4x4 blocks).
  uint32_t GetRowCount() const;

 protected:
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mBytesPerPixel = 0;
  int32_t mMipLevels = 1;
  int32_t mFormat = IMAGE_ARGB32;
  std::u16string mName;
  // The name as a refusal's log line gives it: " 'name'", or nothing.
  std::u16string Named() const { return mName.empty() ? std::u16string() : u" '" + mName + u"'"; }
};

// DDS files: 32-bit A8R8G8B8 / X8R8G8B8 pixels or DXT1/3/5 blocks, read by our own parser.
class ImageDataDDS : public ImageData {
 public:
  CXResultEnum ReadHeader(base::Stream* stream, const char16_t* extension) override;
  CXResultEnum ReadPixels(int32_t pitch, void* bits, HitMask* mask) override;

 private:
  base::Stream* mStream = nullptr;  // not owned
  uint32_t mDataSize = 0;           // file size - 128
  uint8_t mNoAlpha = 0;             // X8R8G8B8: the fourth byte carries nothing
};

// BMP, GIF, JPEG, PNG and TGA through DevIL, each checked before DevIL reads it.
class ImageDataDevil : public ImageData {
 public:
  ~ImageDataDevil() override;
  CXResultEnum ReadHeader(base::Stream* stream, const char16_t* extension) override;
  // Whether ReadHeader takes the file, decided as it decides: the file is checked and
  // decoded. The decoded picture is kept for the ReadHeader of the same bytes that follows
  // (a load after the start-up check), which takes it instead of decoding again; a few
  // megabytes of pictures are kept at most, beyond them a picture is decoded again. Without
  // `keep` the picture goes at once: one whose load may never come holds no memory.
  static CXResultEnum CheckFile(base::Stream* stream, const char16_t* extension, bool keep = true,
                                const std::u16string& name = std::u16string());
  // Lets every kept picture go.
  static void ForgetChecked();
  // How many files were read for the library in this process (checked, inflated, decoded,
  // or refused on the way); a load that takes a kept picture is not one of them (tests).
  static uint64_t LibraryDecodes();
  CXResultEnum ReadPixels(int32_t pitch, void* bits, HitMask* mask) override;

 private:
  struct Kept;
  static std::vector<Kept>& KeptPictures();
  void Release();
  // ReadHeader; read, when given, receives the file's bytes as read.
  CXResultEnum Decode(base::Stream* stream, const char16_t* extension, std::string* read);

  base::Stream* mStream = nullptr;  // not owned
  std::u16string mExtension;
  uint32_t mImageName = 0;
  uint8_t mHasImage = 0;
  const uint8_t* mPixels = nullptr;  // owned by DevIL's image
  uint8_t mFlipped = 0;
};

// Raw 32-bit ARGB values of a document layer, width x height of the layer's image info.
class ImageDataRaw : public ImageData {
 public:
  explicit ImageDataRaw(const base::ImageInfo& info) : mInfo(info) {}
  CXResultEnum ReadHeader(base::Stream* stream, const char16_t* extension) override;
  CXResultEnum ReadPixels(int32_t pitch, void* bits, HitMask* mask) override;

 private:
  base::ImageInfo mInfo;
  base::Stream* mStream = nullptr;  // not owned
};

// Filling a locked texture level from a decoder (the fill callback of a device texture):
// context is an ImageFill; the mask, when given, must hold width x height bits.
struct ImageFill {
  ImageData* data;
  HitMask* mask;
};
CXResultEnum FillFromImage(void* context, int32_t pitch, void* bits);

// Chooses the decoder by the extension (or the raw flag of the info) and reads its header.
class ImageLoader : public base::Singletone<ImageLoader> {
 public:
  // Lets the pictures a check kept and no load took go.
  ~ImageLoader() override;
  // A new decoder with its header read (the caller deletes it), or none. The stream must
  // outlive the decoder. A null extension gives none; a raw info takes the raw decoder
  // whatever the extension says.
  // name: the picture's, for the log.
  ImageData* Load(base::Stream* stream, const char16_t* extension, const base::ImageInfo* info,
                  const std::u16string& name = std::u16string());
  // Whether Load would give a decoder, decided as Load decides: the header is read, and a
  // picture that goes to the library is decoded by it, the decoded picture kept for the Load
  // of the same file (ImageDataDevil::CheckFile), so that a check at start-up costs its
  // pictures no second decoding; without `keep` that picture is let go (CheckFile).
  bool Readable(base::Stream* stream, const char16_t* extension, const base::ImageInfo* info, bool keep = true,
                const std::u16string& name = std::u16string());

 private:
  // The decoder Load chooses, its header not read; none for an extension of no decoder.
  static ImageData* Choose(const char16_t* extension, const base::ImageInfo* info);
};

}  // namespace render
