/*
 * Builds sprite sets from layered containers or single pictures and keeps them in a list that
 * serves as a cache. A request searches the list by path first; on a miss the container is opened,
 * loadGroups turns the layers of the known groups into BrimFrameEntry objects, and the set joins
 * the list. loadFolder fills the list ahead of such requests with one set for each subgroup of a
 * single container. Later users with the same path share one set and its frames.
 */
#include "game/world/SpriteSet.h"

#include <algorithm>
#include <memory>

#include <tinyxml2.h>

#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Texture.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/Game.h"

namespace {

// The facings of a unit's sprite set, groups f_00 to f_15.
constexpr int kFacings = 16;
constexpr int kDecimal = 10;

// The callers put the result in a smart pointer and so own it; a failure is logged here and comes
// back as null.
file::ImageContainer* OpenLayers(const std::u16string& path) {
  file::ImageContainer* c = file::FileManager::Instance()->OpenImageContainer(path);
  if (c == nullptr) CX_LOG(u"Sprite set '%s' cannot be opened.\n") << path;
  return c;
}

// A missing attribute and an empty one look the same to the caller, which takes both as no file of
// that kind.
std::u16string Attribute(const tinyxml2::XMLElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v != nullptr ? base::ToWideString(v, base::CODEPAGE_UTF8) : std::u16string();
}

}  // namespace

SpriteSet::~SpriteSet() {
  // The groups are emptied before the container is let go, as their pictures were loaded through
  // it.
  for (auto& [name, group] : groups) group.clear();
  defaultImage.reset();
  container.reset();
}

const std::vector<std::string>& SpriteSet::groupNames() {
  // Built once, on the first call. loadGroups reads only the groups named here, so a layer in a
  // group of another name does not get into a set.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n{"rotate"};
    // Two digits with a leading zero: 5 gives "f_05" and 12 gives "f_12".
    for (int i = 0; i < kFacings; ++i)
      n.push_back(std::string("f_") + static_cast<char>('0' + i / kDecimal) + static_cast<char>('0' + i % kDecimal));
    for (const char* s :
         {"blast", "idle", "shot", "pivot", "fire", "s_point", "", "base_point", "walk", "death", "special"}) {
      n.push_back(s);
    }
    return n;
  }();
  return names;
}

void SpriteSet::loadGroups(file::ImageContainer* source, const std::u16string& prefix) {
  if (source == nullptr) return;
  for (const std::string& name : groupNames()) {
    const std::u16string wide = base::ToWideString(name, base::CODEPAGE_UTF8);
    // Prefix "tank" and group "idle" give "tank/idle"; without a prefix the group is looked for at
    // the top of the container.
    const std::u16string path = prefix.empty() ? wide : prefix + u"/" + wide;
    std::vector<std::u16string> layers;
    source->EnumerateImages(path, false, layers, false);
    // The entry is made even when no layer is found, so a group that exists can still be empty.
    Group& group = groups[name];
    for (const std::u16string& layerName : layers) {
      auto* sprite = new BrimFrameEntry();
      const base::ImageInfo* info = source->FindImageInfo(layerName);
      // A layer without info is still added, with its default place and size, so the frames keep
      // the order of the layers.
      if (info != nullptr) {
        sprite->x = info->x;
        sprite->y = info->y;
        sprite->width = info->width;
        sprite->height = info->height;
        sprite->layerIndex = info->index;
      }
      sprite->name = layerName;
      sprite->ownsImage = true;
      // Marker layers carry only a position; a picture that fails to load is drawn as nothing.
      if (gGame != nullptr && info != nullptr && info->hasImage != 0) {
        sprite->image = gGame->LoadImage(layerName, source);
        if (sprite->image == nullptr) CX_LOG(u"Sprite '%s' has no picture.\n") << layerName;
      }
      group.push_back(sprite);
    }
  }
}

BrimFrameEntry* SpriteSet::findSprite(const std::u16string& spriteName, const std::string& groupName) const {
  auto it = groups.find(groupName);
  if (it == groups.end()) return nullptr;
  for (BrimFrameEntry* sprite : it->second) {
    // The name must equal the whole layer name as the container listed it; the first match wins.
    if (sprite->name == spriteName) return sprite;
  }
  return nullptr;
}

// Measured from the origin, not from the leftmost sprite: one at x 10 that is 20 wide gives 30. A
// set without sprites gives 0, 0.
std::pair<float, float> SpriteSet::getExtent() const {
  float w = 0.0f;
  float h = 0.0f;
  for (const auto& [name, group] : groups) {
    for (const BrimFrameEntry* s : group) {
      w = std::max(w, s->x + s->width);
      h = std::max(h, s->y + s->height);
    }
  }
  return {w, h};
}

BrimResources::~BrimResources() { clear(); }

SpriteSet* BrimResources::getSpriteSet(const tinyxml2::XMLElement* record) {
  if (record == nullptr) return nullptr;
  const std::u16string psd = Attribute(record, "psd");
  const std::u16string img = Attribute(record, "img");
  if (psd.empty() && img.empty()) return nullptr;
  const std::u16string psdPath = u"brim/" + psd;
  const std::u16string imgPath = u"brim/" + img;
  for (SpriteSet* set : sets) {
    // One equal path is enough. The tests for empty names matter because a record without a psd
    // gets the bare path "brim/", and two such records would otherwise share a set.
    if ((!psd.empty() && set->psdPath == psdPath) || (!img.empty() && set->imgPath == imgPath)) return set;
  }
  auto* set = new SpriteSet();
  // The id is that of the record that first asked; later records with the same file get this set
  // unchanged.
  set->id = record->IntAttribute("id", 0);
  set->psdPath = psdPath;
  set->imgPath = imgPath;
  if (!psd.empty()) {
    set->hasPsd = true;
    set->container.reset(OpenLayers(psdPath));
    set->loadGroups(set->container.get(), u"");
  }
  if (!img.empty() && gGame != nullptr) {
    set->defaultImage.reset(gGame->LoadImage(imgPath));
    if (set->defaultImage == nullptr) CX_LOG(u"Sprite image '%s' is missing.\n") << imgPath;
  }
  sets.push_back(set);
  return set;
}

SpriteSet* BrimResources::findSpriteSet(const std::u16string& path) const {
  for (SpriteSet* set : sets) {
    // Only psdPath is compared, so a set made from a picture alone is not found by its picture's
    // path.
    if (set->psdPath == path) return set;
  }
  return nullptr;
}

SpriteSet* BrimResources::getSpriteSetByPath(const std::u16string& path) {
  if (SpriteSet* found = findSpriteSet(path)) return found;
  auto* set = new SpriteSet();
  set->psdPath = path;
  set->hasPsd = true;
  // If the container cannot be opened, the empty set is still stored and returned. Callers such as
  // SpriteAnimator get a set to work with, and the next request does not try the file again.
  set->container.reset(OpenLayers(path));
  set->loadGroups(set->container.get(), u"");
  sets.push_back(set);
  return set;
}

void BrimResources::loadFolder(const std::u16string& path) {
  // The container closes when this method returns and the sets get none of their own, so their
  // pictures have to be loaded within loadGroups.
  std::unique_ptr<file::ImageContainer> folder(OpenLayers(path));
  if (!folder) return;
  std::vector<std::u16string> subgroups;
  folder->EnumerateGroups(u"", subgroups, false);
  for (const std::u16string& name : subgroups) {
    auto* set = new SpriteSet();
    // This is the path getSpriteSet builds from a record, so one with psd "tank" finds the
    // subgroup "tank" without opening a file.
    set->psdPath = u"brim/" + name;
    set->imgPath = set->psdPath;
    set->hasPsd = true;
    set->loadGroups(folder.get(), name);
    // Added without a search, so where the path is already listed the earlier set is still the one
    // found.
    sets.push_back(set);
  }
}

BrimFrameEntry* BrimResources::getSprite(const std::u16string& setPath, const std::u16string& spriteName,
                                         const std::string& groupName) const {
  // Looks only among the sets already held and loads nothing, so null can also mean that the set
  // was not requested yet.
  const SpriteSet* set = findSpriteSet(setPath);
  return set != nullptr ? set->findSprite(spriteName, groupName) : nullptr;
}

void BrimResources::clear() { sets.clear(); }
