#pragma once
// Images without a device: a texture that only carries a hit mask.
#include <cstdint>

#include "corvex/render/Texture.h"

namespace scenetest {

// Every pixel opaque unless told otherwise.
class MaskTexture : public render::Texture {
 public:
  MaskTexture(uint32_t w, uint32_t h) : Texture(nullptr) {
    mWidth = w;
    mHeight = h;
    ResizeHitMask(static_cast<uint64_t>(w) * h);
    for (uint64_t i = 0; i < static_cast<uint64_t>(w) * h; ++i) SetHitBit(i, true);
  }
  CXResultEnum Load(render::ImageData*) override { return CX_FAIL; }
  CXResultEnum CreateFromPixels(uint32_t, uint32_t, render::TextureFormatEnum, FillFunction, void*) override {
    return CX_FAIL;
  }
  CXResultEnum CreateRenderTarget(uint32_t, uint32_t) override { return CX_FAIL; }
  CXResultEnum Restore() override { return CX_OK; }
  CXResultEnum ReleaseDevice() override { return CX_OK; }
};

// An image over a texture someone else owns.
inline render::Image* MakeImage(render::Texture* texture, int32_t w, int32_t h) {
  auto* image = new render::Image();
  image->SetTextureRegion(texture, w, h, render::AtlasRect());
  return image;
}

}  // namespace scenetest
