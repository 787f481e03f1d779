/*
 * Loads particle files into named prototype emitters and a list of atlas images, and hands out
 * copies of the prototypes. Load reads a whole file into memory, then LoadFile walks its folders
 * for emitters and appends one slot per static atlas. CreateEmitter gives the caller a duplicate,
 * so the prototypes stay here unplayed, and emitter draws find their textures through GetAtlas by
 * index.
 */
#include "corvex/render/ParticleSystem.h"

#include <memory>
#include <vector>

#include "corvex/files/FileManager.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/Render.h"
#include "corvex/render/Texture.h"

namespace render {
namespace {

// The root folder has depth 0, so depth 64 is still walked and depth 65 is refused.
constexpr int kMaxFolderDepth = 64;

}  // namespace

ParticleSystem::~ParticleSystem() {
  ClearPrototypes();
  // The atlas images are released by ReleaseAtlases while the renderer still exists.
  mAtlases.clear();
}

void ParticleSystem::ClearPrototypes() {
  for (auto& [name, emitter] : mPrototypes) emitter.reset();  // in name order
  mPrototypes.clear();
}

void ParticleSystem::Load(const std::string& name, Render* render) {
  const std::u16string path = base::ToWideString(mFolder + name);
  const std::u16string extensions[2] = {u"", u".ptc"};
  // The name is tried as given and with the .ptc extension.
  std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->GetFileInfo(path, extensions, 2));
  if (!info) {
    CX_LOG(u"Particle file %s not found\n") << path;
    return;
  }
  std::unique_ptr<base::Stream> stream(info->OpenStream());
  if (!stream) {
    CX_LOG(u"Particle file %s cannot be opened\n") << path;
    return;
  }
  uint32_t size = 0;
  if (!base::GetReadableSize(stream.get(), &size)) {
    CX_LOG(u"Particle file %s is too large\n") << path;
    return;
  }
  // One zero byte more than the file holds; the size given to the library leaves it out. The
  // buffer lives until the end of this function, past CloseFile.
  std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
  if (stream->Read(buffer.data(), size) != size) {
    CX_LOG(u"Particle file %s cannot be read\n") << path;
    return;
  }
  magic::FileHandle file = magic::OpenFileInMemory(buffer.data(), size);
  if (file <= 0) {
    CX_LOG(u"Particle file %s: %s\n") << path << base::ToWideString(magic::GetLastErrorText());
    return;
  }
  LoadFile(file, render);
  // Emitters keep their own copy of what they need; the file can go.
  magic::CloseFile(file);
}

void ParticleSystem::LoadFile(magic::FileHandle file, Render* render) {
  if (file <= 0) return;
  WalkFolder(file, "", 0);
  const int atlases = magic::GetStaticAtlasCount(file);
  for (int i = 0; i < atlases; ++i) {
    magic::StaticAtlas atlas;
    Image* image = nullptr;
    if (magic::GetStaticAtlas(file, i, &atlas) == magic::kOk && atlas.file) {
      const std::u16string name = base::ToWideString(mFolder + atlas.file);
      // Without a renderer nothing is loaded and the slot stays null, yet the emitters are still
      // available.
      if (render && render->LoadImage(name, nullptr, &image, nullptr) != CX_OK) {
        CX_LOG(u"Particle atlas %s cannot be loaded\n") << name;
        image = nullptr;
      }
    }
    // Kept even when empty, so that list index = atlas index; a draw skips empty ones.
    mAtlases.push_back(image);
  }
}

// Depth-first walk that relies on the library's current folder: each call enters path, handles its
// entries and steps back out. The search data is local, so every level resumes its own search.
void ParticleSystem::WalkFolder(magic::FileHandle file, const char* path, int depth) {
  // Nothing to undo on this return: the folder was not entered, so the step back to the parent is
  // skipped.
  if (depth > kMaxFolderDepth || magic::SetCurrentFolder(file, path) != magic::kOk) return;
  magic::FindData find;
  const bool hasAtlas = magic::GetStaticAtlasCount(file) > 0;
  for (const char* name = magic::FindFirst(file, &find, magic::kFindAll); name; name = magic::FindNext(file, &find)) {
    if (find.animate == 0) {
      const std::string folder = name;  // the walk below moves the current folder
      WalkFolder(file, folder.c_str(), depth + 1);
      continue;
    }
    magic::EmitterHandle handle = magic::LoadEmitter(file, name);
    if (handle <= 0) continue;
    auto* emitter = new ParticleEmitter(handle);
    const char* textureFile = magic::GetFileName(file);
    if (textureFile && magic::HasTextures(file)) emitter->mTextureFile = textureFile;
    // The map takes ownership here, and the key carries no folder path, so equal names in
    // different folders collide.
    mPrototypes[name].reset(emitter);  // a later emitter of the same name replaces the earlier
    // Mode 0 keeps the library's own setting, 1 switches interpolation on and any other value
    // switches it off.
    if (mInterpolationMode != 0) magic::SetInterpolationMode(handle, mInterpolationMode == 1);
    emitter->SetLoopMode(mLoopMode);
    emitter->mHasAtlas = hasAtlas ? 1 : 0;
  }
  // Back to the parent, so that the caller's FindNext and LoadEmitter work in the folder they
  // started in.
  magic::SetCurrentFolder(file, "..");
}

// An unknown name gives null, as does a duplicate the library refuses. The caller owns the new
// emitter.
ParticleEmitter* ParticleSystem::CreateEmitter(const std::string& name) const {
  auto it = mPrototypes.find(name);
  return it == mPrototypes.end() ? nullptr : it->second->Duplicate();
}

// Each image is released before it is deleted. The list ends up empty, so a second call does
// nothing and GetAtlas returns null for every index.
void ParticleSystem::ReleaseAtlases() {
  for (Image* image : mAtlases) {
    if (!image) continue;
    image->Release();
    delete image;
  }
  mAtlases.clear();
}

// Takes ownership of image. Slots opened up by growing are null: index 5 on a list of two adds
// empty slots 2 to 4. Setting the image a slot already holds must not free it, hence the
// comparison.
void ParticleSystem::SetAtlas(int index, Image* image) {
  if (index < 0) return;
  if (static_cast<size_t>(index) >= mAtlases.size()) mAtlases.resize(static_cast<size_t>(index) + 1, nullptr);
  Image*& slot = mAtlases[static_cast<size_t>(index)];
  if (slot && slot != image) {
    slot->Release();
    delete slot;
  }
  slot = image;
}

Image* ParticleSystem::GetAtlas(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= mAtlases.size()) return nullptr;
  return mAtlases[static_cast<size_t>(index)];
}

}  // namespace render
