/*
 * Loads each input of up to 16 MiB as a .dds image and, if the loader returns one, converts it to
 * texture pixels.
 */
#include <cstddef>
#include <cstdint>
#include <memory>

#include "corvex/resource/ImageData.h"
#include "corvex/resource/TexturePixels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  base::MemoryStream stream(data, static_cast<uint32_t>(size));
  std::unique_ptr<render::ImageData> image(render::ImageLoader::Instance()->Load(&stream, u".dds", nullptr));
  if (!image) return 0;
  resource::TexturePixels pixels;
  pixels.Load(image.get(), 3);
  return 0;
}
