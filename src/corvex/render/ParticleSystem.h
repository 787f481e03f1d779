#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvex/foundation/Singleton.h"
#include "corvex/render/ParticleEmitter.h"
#include "platform/magic/Magic.h"

namespace render {

class Render;
class Image;

// Loads one particle file, keeps one prototype emitter per name and the file's atlases, and
// hands out independent emitters duplicated from the prototypes.
class ParticleSystem : public base::Singletone<ParticleSystem> {
 public:
  ParticleSystem() = default;
  ~ParticleSystem() override;

  // The base folder of the particle file and its atlases; a missing trailing '/' is added.
  void SetFolder(const std::string& folder) {
    mFolder = folder;
    if (!mFolder.empty() && mFolder.back() != '/') mFolder += '/';
  }
  const std::string& GetFolder() const { return mFolder; }
  // folder + name (UTF-8) through the file manager, unchanged and then with ".ptc". A missing
  // or unreadable file is logged and leaves the system as it was.
  void Load(const std::string& name, Render* render);
  // Reads an opened library file: prototypes from its folder tree, then its atlases.
  void LoadFile(magic::FileHandle file, Render* render);
  // A new emitter copied from the prototype of exactly that name (the caller owns it), or
  // null.
  ParticleEmitter* CreateEmitter(const std::string& name) const;
  // Releases and deletes every atlas image. The owner calls it before the renderer goes.
  void ReleaseAtlases();

  // Atlas of a list; null when the index names no loaded atlas.
  Image* GetAtlas(int index) const;
  // Puts an atlas image at an index (tests, tools); the system owns it after.
  void SetAtlas(int index, Image* image);
  size_t GetAtlasCount() const { return mAtlases.size(); }
  size_t GetPrototypeCount() const { return mPrototypes.size(); }
  // Deletes every prototype (and unloads its library emitter).
  void ClearPrototypes();

  std::string mFolder;             // prefix of the file and of the atlas names; ends with '/'
  int32_t mInterpolationMode = 1;  // 0 leave the emitter's own, 1 on, other off
  int32_t mLoopMode = 0;

 private:
  void WalkFolder(magic::FileHandle file, const char* path, int depth);

  std::map<std::string, std::unique_ptr<ParticleEmitter>> mPrototypes;
  std::vector<Image*> mAtlases;
};

}  // namespace render
