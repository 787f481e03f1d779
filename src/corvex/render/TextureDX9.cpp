#include "corvex/render/TextureDX9.h"

#include "corvex/render/RenderDX9.h"
#include "corvex/resource/ImageData.h"
#include "platform/win32/Heap.h"

namespace render {

TextureDX9::TextureDX9(RenderDX9* render) : Texture(render), mRenderDX9(render) {}

TextureDX9::~TextureDX9() { ReleaseObjects(); }

void TextureDX9::ReleaseObjects() {
  if (mSurface) mSurface->Release();
  if (mTexture) mTexture->Release();
  mSurface = nullptr;
  mTexture = nullptr;
}

CXResultEnum TextureDX9::Load(ImageData* data) {
  d3d9::Device* device = mRenderDX9 ? mRenderDX9->GetDevice() : nullptr;
  if (device == nullptr || data == nullptr) return CX_FAIL;
  // A texture without pixels cannot be made.
  if (data->GetWidth() <= 0 || data->GetHeight() <= 0) return CX_FAIL;
  ReleaseObjects();
  mWidth = static_cast<uint32_t>(data->GetWidth());
  mHeight = static_cast<uint32_t>(data->GetHeight());
  mRenderTarget = 0;
  d3d9::Format f = d3d9::D3DFMT_A8R8G8B8;
  if (data->GetFormat() == IMAGE_DXT1) f = d3d9::D3DFMT_DXT1;
  else if (data->GetFormat() == IMAGE_DXT3) f = d3d9::D3DFMT_DXT3;
  else if (data->GetFormat() == IMAGE_DXT5) f = d3d9::D3DFMT_DXT5;
  // One level whatever the file announces: only the top one is filled, and a sampler
  // that blends between levels would mix in empty ones.
  if (d3d9::Failed(device->CreateTexture(mWidth, mHeight, 1, 0, f, d3d9::D3DPOOL_MANAGED, &mTexture))) {
    mTexture = nullptr;
    return CX_FAIL;
  }
  // A picture of megabytes is staged whole and then copied into the driver's storage: the
  // heap's free pages go back first, so that neither copy comes on top of them.
  if (uint64_t{mWidth} * mHeight * 4 >= win32::kOwnPagesFrom) win32::ReturnFreePages();
  d3d9::LockedRect locked;
  if (d3d9::Failed(mTexture->LockRect(0, &locked, nullptr, 0))) return CX_FAIL;
  mHitMask.Resize(static_cast<uint64_t>(mWidth) * mHeight, false);
  const CXResultEnum r = data->ReadPixels(locked.Pitch, locked.pBits, &mHitMask);
  if (d3d9::Failed(mTexture->UnlockRect(0))) return CX_FAIL;
  return r;
}

CXResultEnum TextureDX9::CreateFromPixels(uint32_t width, uint32_t height, TextureFormatEnum format, FillFunction fill,
                                          void* context) {
  d3d9::Device* device = mRenderDX9 ? mRenderDX9->GetDevice() : nullptr;
  if (device == nullptr || width == 0 || height == 0) return CX_FAIL;
  ReleaseObjects();
  mWidth = width;
  mHeight = height;
  mRenderTarget = 0;
  d3d9::Format f = d3d9::D3DFMT_A8R8G8B8;
  if (format == TF_DXT1) f = d3d9::D3DFMT_DXT1;
  else if (format == TF_DXT3) f = d3d9::D3DFMT_DXT3;
  else if (format == TF_DXT5) f = d3d9::D3DFMT_DXT5;
  // One level: only the top one is ever filled, and a sampler must not blend in empty ones.
  if (d3d9::Failed(device->CreateTexture(width, height, 1, 0, f, d3d9::D3DPOOL_MANAGED, &mTexture))) {
    mTexture = nullptr;
    return CX_FAIL;
  }
  d3d9::LockedRect locked;
  if (d3d9::Failed(mTexture->LockRect(0, &locked, nullptr, 0))) return CX_FAIL;
  ResizeHitMask(static_cast<uint64_t>(width) * height);
  CXResultEnum r = fill ? fill(context, locked.Pitch, locked.pBits) : CX_OK;
  if (d3d9::Failed(mTexture->UnlockRect(0))) return CX_FAIL;
  return r;
}

CXResultEnum TextureDX9::CreateRenderTarget(uint32_t width, uint32_t height) {
  d3d9::Device* device = mRenderDX9 ? mRenderDX9->GetDevice() : nullptr;
  if (width == 0 || height == 0) return CX_FAIL;
  mWidth = width;
  mHeight = height;
  mRenderTarget = 1;
  if (device == nullptr) return CX_FAIL;
  ReleaseObjects();
  if (d3d9::Failed(device->CreateTexture(width, height, 1, d3d9::D3DUSAGE_RENDERTARGET, d3d9::D3DFMT_A8R8G8B8,
                                         d3d9::D3DPOOL_DEFAULT, &mTexture))) {
    mTexture = nullptr;
    return CX_FAIL;
  }
  return CX_OK;
}

CXResultEnum TextureDX9::Restore() {
  if (!mRenderTarget || mTexture) return CX_OK;
  return CreateRenderTarget(mWidth, mHeight);
}

CXResultEnum TextureDX9::ReleaseDevice() {
  if (mRenderTarget) ReleaseObjects();
  return CX_OK;
}

d3d9::Surface* TextureDX9::GetSurface() {
  if (mSurface == nullptr && mTexture != nullptr) {
    if (d3d9::Failed(mTexture->GetSurfaceLevel(0, &mSurface))) mSurface = nullptr;
  }
  return mSurface;
}

}  // namespace render
