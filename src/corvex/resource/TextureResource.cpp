/*
 * Loads the picture behind a texture resource. A plain file, or a layer with its own picture, is
 * opened, decoded and handed to the registered hooks, or to TexturePixels when the renderer or a
 * hook is absent. A layer inside an atlas instead gets the atlas resource loaded and keeps a
 * handle to it. SetRender and SetSource must come before Load, which acts on what they stored.
 */
#include "corvex/resource/TextureResource.h"

#include "corvex/files/FileManager.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/resource/ImageData.h"

namespace resource {

namespace {
DeviceTextureHooks gHooks;
}

void ResourceTexture::SetDeviceTextureHooks(const DeviceTextureHooks& hooks) { gHooks = hooks; }

ResourceTexture::~ResourceTexture() = default;

CXResultEnum ResourceTexture::SetRender(render::Render* render) {
  mRender = render;
  return CX_OK;
}

CXResultEnum ResourceTexture::SetSource(file::ImageContainer* container, const std::u16string& layerName) {
  mSource = container;
  mSourceName = layerName;
  return CX_OK;
}

// With a source: the layer's file info, or (for a layer in an atlas) the atlas loaded and
// *done set.
CXResultEnum ResourceTexture::LoadLayer(int* extensionIndex, std::unique_ptr<file::FileInfo>& info, bool* done) {
  std::unique_ptr<file::ImageFileInfo> layer(
      mSource->GetImageFileInfo(mSourceName, GetExtensions(), GetExtensionCount(), extensionIndex));
  if (!layer) return CX_FAIL;
  // Copies just the ImageInfo part of the layer, which sets the inAtlas and atlasName that the
  // steps below depend on.
  static_cast<base::ImageInfo&>(*this) = static_cast<const base::ImageInfo&>(*layer);
  if (!inAtlas) {
    info.reset(layer.release());
    return CX_OK;
  }
  *done = true;
  mAtlas = ResourceManager::Instance()->Get<ResourceTexture>(atlasName);
  if (!mAtlas) return CX_FAIL;
  ResourceTexture* atlas = mAtlas.Get<ResourceTexture>();
  // The atlas is shared by name and may be loaded already; if not, it needs the renderer before
  // Load chooses between device and memory.
  atlas->SetRender(mRender);
  if (atlas->IsLoaded()) return CX_OK;
  const CXResultEnum r = atlas->Load();
  // An atlas that cannot load is not kept: an atlas chain that leads back here would
  // otherwise hold itself alive.
  if (r != CX_OK) mAtlas.Release();
  return r;
}

CXResultEnum ResourceTexture::DoLoad() {
  if (mLoading) return CX_FAIL;
  // Clears the flag on every return path; left set, it would make all later loads fail.
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(mLoading);

  int extensionIndex = 0;
  std::unique_ptr<file::FileInfo> info;
  if (mSource != nullptr) {
    bool done = false;
    const CXResultEnum r = LoadLayer(&extensionIndex, info, &done);
    // An atlas region ends here without an mTexture or mPixels of its own; its picture belongs to
    // the resource in mAtlas.
    if (r != CX_OK || done) return r;
  } else {
    info.reset(
        file::FileManager::Instance()->GetFileInfo(mName, GetExtensions(), GetExtensionCount(), &extensionIndex));
    if (!info) return CX_FAIL;
  }

  std::unique_ptr<base::Stream> stream(info->OpenStream());
  if (!stream) return CX_FAIL;
  if (extensionIndex < 0 || extensionIndex >= GetExtensionCount()) return CX_FAIL;
  // Index 0 takes the extension from the resource name, a higher one from the table, such as
  // GetExtensions()[2] for 2.
  const std::u16string extension = extensionIndex == 0 ? base::GetExtension(mName) : GetExtensions()[extensionIndex];
  // The picture as the log names it: the layout's path and the layer's file, or the file.
  const std::u16string shown =
      mSource != nullptr ? mSource->GetPath() + u"/" + info->GetFoundPath() : info->GetFoundPath();
  std::unique_ptr<render::ImageData> data(render::ImageLoader::Instance()->Load(
      stream.get(), extension.c_str(), static_cast<base::ImageInfo*>(this), shown));
  if (!data) return CX_FAIL;
  // A layer keeps the size copied in LoadLayer; a plain file takes it from the decoded picture.
  if (mSource == nullptr) {
    width = static_cast<float>(data->GetWidth());
    height = static_cast<float>(data->GetHeight());
  }

  // Both hooks are required, since a texture created without a destroy hook could not be given
  // back.
  if (mRender == nullptr || gHooks.create == nullptr || gHooks.destroy == nullptr) {
    auto pixels = std::make_unique<TexturePixels>();
    const CXResultEnum r = pixels->Load(data.get());
    if (r != CX_OK) return r;
    mPixels = std::move(pixels);
    return CX_OK;
  }
  render::Texture* texture = nullptr;
  const CXResultEnum created = gHooks.create(mRender, data.get(), &texture);
  if (created != CX_OK) {
    if (texture) gHooks.destroy(texture);  // the resource stays unloaded and holds nothing
    return created;
  }
  if (texture == nullptr) return CX_FAIL;
  mTexture = texture;
  return CX_OK;
}

CXResultEnum ResourceTexture::DoUnLoad() {
  if (mTexture && gHooks.destroy) gHooks.destroy(mTexture);
  mTexture = nullptr;
  mPixels.reset();
  return CX_OK;
}

}  // namespace resource
