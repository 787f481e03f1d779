/*
 * Places images inside textures and answers hit tests and coordinate mapping for them. An image
 * borrows the texture of a resource, possibly an atlas page, or owns one as a render target does.
 * Taking a new source starts with Release, so state that must survive is set after it. The offset
 * and scale worked out from the atlas rectangle turn image pixels into texture pixels, which are
 * then looked up in the hit mask.
 */
#include "corvex/render/Texture.h"

#include "corvex/render/Render.h"
#include "corvex/resource/TextureResource.h"

namespace render {

Texture::Texture(Render* render) : mRender(render) {
  if (mRender) mRender->RegisterTexture(this);
}

Texture::~Texture() {
  // mRender is null after DetachRender, so a texture that outlives its renderer does not call it.
  if (mRender) mRender->UnregisterTexture(this);
}

bool Texture::HitTest(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= mWidth || static_cast<uint32_t>(y) >= mHeight) return false;
  if (mHitMask.GetBitCount() == 0) return false;
  // The sum is done in 64 bits so that large textures do not overflow it. In a texture 64 wide,
  // pixel (3, 2) is bit 3 + 2 * 64 = 131.
  return GetHitBit(static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * mWidth);
}

void Image::SetResource(const resource::ResourceHandle& handle) {
  resource::ResourceHandle keep = handle;  // the new reference before the old one goes
  Release();
  mResource = keep;
  auto* res = mResource.Get<resource::ResourceTexture>();
  // Without a texture resource the image keeps the handle but has no texture or root, so HitTest
  // gives false.
  if (res == nullptr) return;
  // The pixels live in the texture at the root of the source chain (the atlas page).
  const resource::ResourceTexture* root = res;
  // The limit of 16 ends the walk even if the atlas links form a loop.
  for (int depth = 0; depth < 16 && root->GetAtlas(); ++depth) root = root->GetAtlas().Get<resource::ResourceTexture>();
  AtlasRect atlas{res->u, res->v, res->du, res->dv, res->inAtlas};
  // SetTextureRegion starts with Release, which empties mResource and mRoot, so both are set again
  // after it.
  resource::ResourceHandle held = mResource;
  SetTextureRegion(root->GetTexture(), static_cast<int32_t>(res->width), static_cast<int32_t>(res->height), atlas);
  mResource = held;
  mRoot = root;
  // Decoded without a device (no renderer): the offsets come from the pixels in memory.
  if (mTexture == nullptr && root->GetPixels() != nullptr) {
    const float tw = static_cast<float>(root->GetPixels()->GetWidth());
    const float th = static_cast<float>(root->GetPixels()->GetHeight());
    mAtlasOffsetX = static_cast<int32_t>(atlas.leftU * tw + 0.5f);
    mAtlasOffsetY = static_cast<int32_t>(atlas.topV * th + 0.5f);
    if (atlas.extentU * tw != 0.0f) mAtlasScaleX = static_cast<float>(mWidth) / (atlas.extentU * tw);
    if (atlas.extentV * th != 0.0f) mAtlasScaleY = static_cast<float>(mHeight) / (atlas.extentV * th);
  }
}

void Image::SetTextureRegion(Texture* texture, int32_t width, int32_t height, const AtlasRect& atlas) {
  Release();
  mTexture = texture;
  mWidth = width;
  mHeight = height;
  mAtlas = atlas;
  mHasRegion = 1;
  mAtlasOffsetX = mAtlasOffsetY = 0;
  mAtlasScaleX = mAtlasScaleY = 1.0f;
  if (texture == nullptr) return;
  const float tw = static_cast<float>(texture->GetWidth());
  const float th = static_cast<float>(texture->GetHeight());
  // Adding 0.5 rounds to the nearest pixel: 0.1 of a 256-pixel page is 25.6, which gives 26.
  mAtlasOffsetX = static_cast<int32_t>(atlas.leftU * tw + 0.5f);
  mAtlasOffsetY = static_cast<int32_t>(atlas.topV * th + 0.5f);
  // The region's size in texture pixels: an image 128 wide stored in 64 of them gets scale 2.
  const float regionW = atlas.extentU * tw;
  const float regionH = atlas.extentV * th;
  // A degenerate region keeps scale 1 rather than dividing by zero.
  mAtlasScaleX = regionW != 0.0f ? static_cast<float>(width) / regionW : 1.0f;
  mAtlasScaleY = regionH != 0.0f ? static_cast<float>(height) / regionH : 1.0f;
}

void Image::SetOwnedTexture(Texture* texture) {
  Release();
  mTexture = texture;
  // mHasRegion stays 0 after Release, so offsets and scales left by an earlier region are not
  // used.
  mOwnsTexture = texture != nullptr;
  mWidth = texture ? static_cast<int32_t>(texture->GetWidth()) : 0;
  mHeight = texture ? static_cast<int32_t>(texture->GetHeight()) : 0;
}

void Image::Release() {
  mResource.Release();
  mRoot = nullptr;
  // An owned texture is deleted here and not by the image's destructor.
  if (mOwnsTexture) delete mTexture;
  mTexture = nullptr;
  mOwnsTexture = 0;
  mHasRegion = 0;
}

bool Image::HitTest(int32_t x, int32_t y) const {
  const resource::TexturePixels* pixels = mTexture == nullptr && mRoot ? mRoot->GetPixels() : nullptr;
  // Tested against the image's own size, so a point beyond its edge cannot hit a neighbour in the
  // atlas.
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || (mTexture == nullptr && pixels == nullptr)) return false;
  int32_t tx = x, ty = y;
  if (mHasRegion) {
    // Image pixels to texture pixels: scale is image pixels per texture pixel, so divide.
    tx = static_cast<int32_t>(static_cast<float>(x) / mAtlasScaleX + static_cast<float>(mAtlasOffsetX) + 0.5f);
    // With scale 2 and offset 128, y = 10 becomes 10 / 2 + 128 + 0.5 = 133.5, cut to 133.
    ty = static_cast<int32_t>(static_cast<float>(y) / mAtlasScaleY + static_cast<float>(mAtlasOffsetY) + 0.5f);
  }
  return mTexture ? mTexture->HitTest(tx, ty) : pixels->HitTest(tx, ty);
}

CXResultEnum Image::RemapUV(void* vertices, uint32_t count, uint32_t set, const VertexFormat& format) const {
  if (!mHasRegion || !mAtlas.inAtlas) return CX_OK;
  // The pair holds the set's component count and its byte offset within a vertex; u and v need two
  // components.
  if (set >= format.texCoordSets.size() || format.texCoordSets[set].first < 2) return CX_FAIL;
  if (vertices == nullptr) return count == 0 ? CX_OK : CX_FAIL;
  uint8_t* base = static_cast<uint8_t*>(vertices) + format.texCoordSets[set].second;
  for (uint32_t i = 0; i < count; ++i) {
    float* uv = reinterpret_cast<float*>(base + static_cast<size_t>(i) * format.stride);
    // With extent 0.25 and left edge 0.5, u = 0.5 becomes 0.625. The vertices are changed in
    // place, so a second call would map them again.
    uv[0] = uv[0] * mAtlas.extentU + mAtlas.leftU;
    uv[1] = uv[1] * mAtlas.extentV + mAtlas.topV;
  }
  return CX_OK;
}

void RenderTarget::Release() {
  // Has to come before Image::Release, which deletes the texture through which the renderer is
  // reached.
  if (mTexture != nullptr && mTexture->GetRender() != nullptr) mTexture->GetRender()->ForgetShaderValue(&mProjection);
  Image::Release();
}

RenderTarget::RenderTarget(Texture* texture, uint8_t buildProjection) {
  // Goes first because it sets the width and height from which the projection is built.
  SetOwnedTexture(texture);
  if (buildProjection && texture != nullptr && texture->GetRender() != nullptr)
    texture->GetRender()->BuildProjection(static_cast<float>(mWidth), static_cast<float>(mHeight), 0, mProjection);
}

}  // namespace render
