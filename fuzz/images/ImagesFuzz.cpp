// The outside-picture decoder wrapper under arbitrary bytes. The first byte picks the
// extension the wrapper is told (PNG, JPEG, GIF, TGA, BMP, or none: the library looks at the
// bytes); the rest is the file. A picture that opens is read out whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "corvex/files/Stream.h"
#include "corvex/resource/HitMask.h"
#include "corvex/resource/ImageData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char16_t* const kExtensions[] = {u".png", u".jpg", u".gif", u".tga", u".bmp", u""};
  const char16_t* extension = kExtensions[data[0] % 6];
  base::MemoryStream stream(data + 1, static_cast<uint32_t>(size - 1));
  render::ImageDataDevil image;
  if (image.ReadHeader(&stream, extension) != CX_OK) return 0;
  const uint32_t pitch = image.GetRowBytes();
  std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * static_cast<uint32_t>(image.GetHeight()));
  image.ReadPixels(static_cast<int32_t>(pitch), pixels.data(), nullptr);
  return 0;
}
