#pragma once

#include <cstdint>
#include <vector>

#include "corvex/foundation/Math.h"
#include "corvex/foundation/Result.h"
#include "corvex/render/VertexFormat.h"
#include "corvex/resource/HitMask.h"
#include "corvex/resource/ResourceHandle.h"

namespace base {
class ImageInfo;
}
namespace resource {
class ResourceTexture;
}

namespace render {

class Render;
class ImageData;

// Pixel formats of device textures.
enum TextureFormatEnum : int32_t {
  TF_A8R8G8B8 = 0,  // 32-bit pixels, bytes in memory B, G, R, A
  TF_DXT1 = 1,
  TF_DXT3 = 2,
  TF_DXT5 = 3,
};

// Pixels on the device: loaded once from image data, or an empty render target. Registers
// itself with the renderer for device loss and reset.
class Texture {
 public:
  explicit Texture(Render* render);
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Creates the texture from decoded image data (32-bit pixels or DXT blocks) with its hit
  // mask. One mip level: only the top level is ever filled.
  virtual CXResultEnum Load(ImageData* data) = 0;
  // Creates a managed texture of that size and format and fills level 0 through fill,
  // which receives the locked pitch and memory. The texture gets one mip level unless the
  // caller fills them all (levels > 1 is kept only when fillAllLevels is set).
  using FillFunction = CXResultEnum (*)(void* context, int32_t pitch, void* bits);
  virtual CXResultEnum CreateFromPixels(uint32_t width, uint32_t height, TextureFormatEnum format, FillFunction fill,
                                        void* context) = 0;
  // An empty one-level A8R8G8B8 render-target texture.
  virtual CXResultEnum CreateRenderTarget(uint32_t width, uint32_t height) = 0;
  // Is the pixel opaque according to the hit mask (false outside or without a mask).
  virtual bool HitTest(int32_t x, int32_t y) const;
  virtual CXResultEnum Restore() = 0;
  virtual CXResultEnum ReleaseDevice() = 0;
  // The renderer goes first: forget it (the texture can no longer make device objects).
  virtual void DetachRender() { mRender = nullptr; }

  Render* GetRender() const { return mRender; }
  uint32_t GetWidth() const { return mWidth; }
  uint32_t GetHeight() const { return mHeight; }
  bool IsRenderTarget() const { return mRenderTarget != 0; }

  // Hit mask: one bit per pixel, bit x + y * width, least significant bit first.
  void ResizeHitMask(uint64_t bits) { mHitMask.Resize(bits, false); }
  void SetHitBit(uint64_t index, bool value) { mHitMask.Set(value ? 1 : 0, index); }
  bool GetHitBit(uint64_t index) const { return mHitMask.Get(index) != 0; }
  uint64_t GetHitMaskBits() const { return mHitMask.GetBitCount(); }
  HitMask& GetHitMask() { return mHitMask; }

 protected:
  Render* mRender;
  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  uint8_t mRenderTarget = 0;
  HitMask mHitMask;
};

// Where an image lies in its texture, in texture units (from the resource's image info).
struct AtlasRect {
  float leftU = 0.0f;
  float topV = 0.0f;
  float extentU = 1.0f;
  float extentV = 1.0f;
  uint8_t inAtlas = 0;  // the image is a region of an atlas texture
};

// What is drawn and hit-tested: a texture (an atlas when the image is a region of one),
// the image's size and where it lies in the texture.
class Image {
 public:
  Image() = default;
  virtual ~Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Takes a reference to a texture resource (resource::ResourceTexture): its texture (the
  // atlas page's when it lies in one), its size and its place in the texture.
  void SetResource(const resource::ResourceHandle& handle);
  const resource::ResourceHandle& GetResource() const { return mResource; }
  // Shows a region of a texture that others own (what taking a texture resource does):
  // width and height of the image, the atlas rectangle in texture units.
  void SetTextureRegion(Texture* texture, int32_t width, int32_t height, const AtlasRect& atlas);
  // Makes the image own a texture (render targets).
  void SetOwnedTexture(Texture* texture);

  // Drops the texture reference; an image that owns its texture deletes it.
  virtual void Release();
  bool HitTest(int32_t x, int32_t y) const;
  // Maps u, v of texture coordinate set `set` of count vertices into the atlas region.
  CXResultEnum RemapUV(void* vertices, uint32_t count, uint32_t set, const VertexFormat& format) const;

  Texture* GetTexture() const { return mTexture; }
  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }
  int32_t GetAtlasOffsetX() const { return mAtlasOffsetX; }
  int32_t GetAtlasOffsetY() const { return mAtlasOffsetY; }
  float GetAtlasScaleX() const { return mAtlasScaleX; }
  float GetAtlasScaleY() const { return mAtlasScaleY; }
  const AtlasRect& GetAtlasRect() const { return mAtlas; }
  bool OwnsTexture() const { return mOwnsTexture != 0; }

 protected:
  resource::ResourceHandle mResource;
  Texture* mTexture = nullptr;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mAtlasOffsetX = 0;
  int32_t mAtlasOffsetY = 0;
  float mAtlasScaleX = 1.0f;
  float mAtlasScaleY = 1.0f;
  AtlasRect mAtlas;
  // The resource holding the pixels (the atlas page), kept alive through mResource.
  const resource::ResourceTexture* mRoot = nullptr;
  uint8_t mHasRegion = 0;  // placed through a resource (or SetTextureRegion)
  uint8_t mOwnsTexture = 0;
};

// An image that owns a render-target texture and carries the projection, scale and offset
// with which a drawing context draws into it.
class RenderTarget : public Image {
 public:
  // buildProjection: the renderer's orthographic projection of the texture's size.
  RenderTarget(Texture* texture, uint8_t buildProjection);

  math::Matrix4* GetProjection() { return &mProjection; }
  // Also makes the shaders forget the projection, so a target made later at the same
  // address sends its own.
  void Release() override;

  // Public: the game application overwrites them for its offscreen target.
  math::Matrix4 mProjection{true};
  float mOffsetX = 0.0f;
  float mOffsetY = 0.0f;
  float mScaleX = 1.0f;
  float mScaleY = 1.0f;
};

}  // namespace render
