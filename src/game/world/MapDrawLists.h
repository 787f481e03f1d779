#pragma once

#include <vector>

#include "game/world/ReleasedImage.h"

namespace render {
class Image;
}
class BrimFrameEntry;

// The painter's lists of one frame and the pre-drawn path layer. While the map draws, towers
// file their entries as ground, units theirs as ground or air with the matching underlay, and
// other sprite owners theirs as general sprites; the map's draw then merges the lists into the
// general one, draws it and ends the frame, deleting every entry, so the lists are empty
// between frames. Only these operations change them.
class MapDrawLists {
 public:
  MapDrawLists() = default;
  ~MapDrawLists() = default;
  MapDrawLists(const MapDrawLists&) = delete;
  MapDrawLists& operator=(const MapDrawLists&) = delete;

  // General map sprites; after the merge, everything the frame draws, in drawing order.
  const std::vector<BrimFrameEntry*>& drawList() const { return drawList_; }
  // Towers and ground units.
  const std::vector<BrimFrameEntry*>& groundList() const { return groundList_; }
  // Underlays of ground units, in the order filed.
  const std::vector<BrimFrameEntry*>& groundShadowList() const { return groundShadowList_; }
  // Flying units.
  const std::vector<BrimFrameEntry*>& airList() const { return airList_; }
  // Underlays of flying units.
  const std::vector<BrimFrameEntry*>& airShadowList() const { return airShadowList_; }

  // The lists own what is filed until the frame ends.
  void fileSprite(BrimFrameEntry* entry) { drawList_.push_back(entry); }
  void fileGround(BrimFrameEntry* entry) { groundList_.push_back(entry); }
  void fileGroundShadow(BrimFrameEntry* entry) { groundShadowList_.push_back(entry); }
  void fileAir(BrimFrameEntry* entry) { airList_.push_back(entry); }
  void fileAirShadow(BrimFrameEntry* entry) { airShadowList_.push_back(entry); }

  // ---- the merge of the map's draw ----
  // The general, ground and air lists each by depth, equal depths in the order filed.
  void sortByDepth();
  // The ground underlays, then the ground entries, after the general list.
  void appendGround();
  // The air underlays, then the air entries, after the general list.
  void appendAir();
  // Entries before the general list, in the order given.
  template <class It>
  void putFirst(It first, It last) {
    drawList_.insert(drawList_.begin(), first, last);
  }
  void putFirst(BrimFrameEntry* entry) { drawList_.insert(drawList_.begin(), entry); }
  // Deletes the merged entries and empties every list.
  void endFrame();
  // Deletes what was filed outside a draw (never merged, so every entry is in one list only)
  // and empties every list.
  void discardFiled();

  // ---- the path dots of the level, drawn once a level parse into a render target ----
  render::Image* pathLayer() const { return pathLayer_.get(); }
  // The layer is the map's from here on; null lets the old one go.
  void setPathLayer(render::Image* layer);

 private:
  std::vector<BrimFrameEntry*> drawList_;
  std::vector<BrimFrameEntry*> groundList_;
  std::vector<BrimFrameEntry*> groundShadowList_;
  std::vector<BrimFrameEntry*> airList_;
  std::vector<BrimFrameEntry*> airShadowList_;
  ReleasedImage pathLayer_;
};
