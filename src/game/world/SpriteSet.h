#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/OwnedList.h"
#include "corvex/foundation/Singleton.h"
#include "corvex/render/Texture.h"
#include "game/world/BrimFrameEntry.h"

namespace tinyxml2 {
class XMLElement;
}

// The layers of one layered image grouped by animation name. Units, towers, bullets and map
// icons draw from these.
class SpriteSet {
 public:
  using Group = base::OwnedList<BrimFrameEntry>;

  SpriteSet() = default;
  // Deletes the sprites (with their images), the default image and the container.
  ~SpriteSet();
  SpriteSet(const SpriteSet&) = delete;
  SpriteSet& operator=(const SpriteSet&) = delete;

  // The group names read from every set, in reading order ("" is the root layers).
  static const std::vector<std::string>& groupNames();

  // Reads every group below the prefix ("" for the whole image).
  void loadGroups(file::ImageContainer* source, const std::u16string& prefix);
  // The sprite of that full layer name in the group; null when missing.
  BrimFrameEntry* findSprite(const std::u16string& spriteName, const std::string& groupName) const;
  // (largest x + width, largest y + height) over every sprite; (0, 0) without sprites.
  std::pair<float, float> getExtent() const;

  std::u16string psdPath;
  int id = 0;
  std::unique_ptr<render::Image> defaultImage;
  bool hasPsd = false;
  std::u16string imgPath;
  std::unique_ptr<file::ImageContainer> container;
  // A missing group is added empty on first request (operator[]).
  std::map<std::string, Group> groups;
};

// The cache of sprite sets; sets live until clear or the end of the run.
class BrimResources : public base::Singletone<BrimResources> {
 public:
  ~BrimResources() override;

  // The set of a unit record ("psd", "img", "id"); shared by "psd" or by a non-empty "img".
  // Null when both are empty.
  SpriteSet* getSpriteSet(const tinyxml2::XMLElement* record);
  // The cached set of that path, or a new one opened from it.
  SpriteSet* getSpriteSetByPath(const std::u16string& path);
  // One set per direct subgroup of the layered image at path, named "brim/" + subgroup.
  void loadFolder(const std::u16string& path);
  SpriteSet* findSpriteSet(const std::u16string& path) const;
  BrimFrameEntry* getSprite(const std::u16string& setPath, const std::u16string& spriteName,
                            const std::string& groupName) const;
  void clear();

  base::OwnedList<SpriteSet> sets;
};
