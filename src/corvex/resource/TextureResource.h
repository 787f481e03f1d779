#pragma once
#include <memory>
#include <string>

#include "corvex/files/ImageContainer.h"
#include "corvex/resource/ResourceHandle.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/resource/TexturePixels.h"

namespace render {
class ImageData;
class Render;
class Texture;
}  // namespace render

namespace resource {

// How a texture resource reaches the renderer's device textures. The renderer registers
// them once; the resource layer itself never calls into the renderer's classes.
struct DeviceTextureHooks {
  // Creates a device texture of the renderer and fills it from the decoder: its width,
  // height and format, one level, the pixels through ImageData::ReadPixels at the locked
  // pitch, and a hit mask of width x height bits (see render::FillFromImage).
  CXResultEnum (*create)(render::Render* render, render::ImageData* data, render::Texture** out) = nullptr;
  void (*destroy)(render::Texture* texture) = nullptr;
};

// The named resource behind every drawn image: a picture file found by name with the
// texture extensions, or one layer of a layout (which may be a region of an atlas page).
// Loading decodes the picture into the renderer's device texture with its hit mask; with
// no renderer set, or no device hooks registered, it decodes into a texture in memory
// (GetPixels).
class ResourceTexture : public TypedResource<ResourceTexture>, public base::ImageInfo {
 public:
  ResourceTexture() = default;
  ~ResourceTexture() override;

  CXResultEnum SetRender(render::Render* render);
  // Makes the texture the layer `layerName` of a container, which must outlive it.
  CXResultEnum SetSource(file::ImageContainer* container, const std::u16string& layerName);

  CXResultEnum DoLoad() override;
  CXResultEnum DoUnLoad() override;

  static void SetDeviceTextureHooks(const DeviceTextureHooks& hooks);

  static const std::u16string* GetExtensions() { return file::GetTextureExtensions(); }
  static int GetExtensionCount() { return file::kTextureExtensionCount; }

  render::Texture* GetTexture() const { return mTexture; }
  // The atlas page's texture resource when the image is a region of one.
  const ResourceHandle& GetAtlas() const { return mAtlas; }
  // The decoded texture in memory (loaded without a renderer), or none.
  const TexturePixels* GetPixels() const { return mPixels.get(); }
  file::ImageContainer* GetSource() const { return mSource; }
  const std::u16string& GetSourceName() const { return mSourceName; }

 private:
  CXResultEnum LoadLayer(int* extensionIndex, std::unique_ptr<file::FileInfo>& info, bool* done);

  ResourceHandle mAtlas;
  render::Render* mRender = nullptr;        // not owned
  render::Texture* mTexture = nullptr;      // owned while loaded
  file::ImageContainer* mSource = nullptr;  // not owned
  std::u16string mSourceName;
  std::unique_ptr<TexturePixels> mPixels;
  bool mLoading = false;  // an atlas chain that comes back to this texture fails instead of recursing
};

}  // namespace resource
