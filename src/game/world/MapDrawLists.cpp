/*
 * Merges a frame's lists into one drawing order and then frees the entries. Sorting has to come
 * before the appends, which copy pointers in their present order; the later append is drawn on
 * top.
 */
#include "game/world/MapDrawLists.h"

#include <algorithm>

#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"

void MapDrawLists::sortByDepth() {
  std::stable_sort(drawList_.begin(), drawList_.end(), drawDepthLess);
  std::stable_sort(groundList_.begin(), groundList_.end(), drawDepthLess);
  std::stable_sort(airList_.begin(), airList_.end(), drawDepthLess);
}

void MapDrawLists::appendGround() {
  drawList_.insert(drawList_.end(), groundShadowList_.begin(), groundShadowList_.end());
  drawList_.insert(drawList_.end(), groundList_.begin(), groundList_.end());
}

void MapDrawLists::appendAir() {
  drawList_.insert(drawList_.end(), airShadowList_.begin(), airShadowList_.end());
  drawList_.insert(drawList_.end(), airList_.begin(), airList_.end());
}

void MapDrawLists::endFrame() {
  // Deleting through the general list frees each entry once, as the other lists hold the same
  // pointers by now. Both appends must have run before.
  for (BrimFrameEntry* entry : drawList_) delete entry;
  drawList_.clear();
  groundList_.clear();
  groundShadowList_.clear();
  airList_.clear();
  airShadowList_.clear();
}

void MapDrawLists::discardFiled() {
  for (std::vector<BrimFrameEntry*>* list :
       {&drawList_, &groundList_, &groundShadowList_, &airList_, &airShadowList_}) {
    // Every list deletes its own here, so after a merge this would delete entries twice.
    for (BrimFrameEntry* entry : *list) delete entry;
    list->clear();
  }
}

void MapDrawLists::setPathLayer(render::Image* layer) { pathLayer_.reset(layer); }
