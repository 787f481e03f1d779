/*
 * Declares a texture backed by Direct3D 9 objects. Loaded and filled textures sit in the managed
 * pool and stay through ReleaseDevice, while a render target sits in the default pool, is dropped
 * there, and is made again by Restore from the size it remembers.
 */
#pragma once

#include "corvex/render/Texture.h"
#include "platform/d3d9/D3D9.h"

namespace render {

class RenderDX9;

class TextureDX9 : public Texture {
 public:
  explicit TextureDX9(RenderDX9* render);
  ~TextureDX9() override;

  CXResultEnum Load(ImageData* data) override;
  CXResultEnum CreateFromPixels(uint32_t width, uint32_t height, TextureFormatEnum format, FillFunction fill,
                                void* context) override;
  CXResultEnum CreateRenderTarget(uint32_t width, uint32_t height) override;
  CXResultEnum Restore() override;
  CXResultEnum ReleaseDevice() override;

  // Without the renderer the loading and creating methods fail, but objects already held stay
  // until released.
  void DetachRender() override {
    Texture::DetachRender();
    mRenderDX9 = nullptr;
  }
  // The level-0 surface, fetched on first use and kept; null when it cannot be fetched.
  d3d9::Surface* GetSurface();
  d3d9::Texture* GetD3DTexture() const { return mTexture; }

 private:
  void ReleaseObjects();

  d3d9::Texture* mTexture = nullptr;
  d3d9::Surface* mSurface = nullptr;
  RenderDX9* mRenderDX9;
};

}  // namespace render
