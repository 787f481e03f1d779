// A tower's look: its frame on the map's ground list or drawn at once, stars and boost icon.
#include <cmath>

#include "corvex/render/Graphics.h"
#include "corvex/render/Texture.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/MapDebug.h"
#include "game/world/MapDrawLists.h"
#include "game/world/MapImages.h"
#include "game/world/MapView.h"
#include "game/world/SpriteSet.h"

namespace {

// A tower's sprite set has 32 directions, 11.25 degrees each, counted against the heading.
constexpr int32_t kDirections = 32;
constexpr int32_t kLastDirection = kDirections - 1;
// 360 / 32: one full turn split evenly over the directions.
constexpr float kDirectionSector = 11.25f;
// The star mark sits right of the anchor, the boost icon above it; at most 12 stars are drawn.
constexpr float kStarsShiftX = 15.0f;
constexpr int32_t kMaxStarsDrawn = 12;
// In map units: the zoom multiplies it along with the tower's position.
constexpr float kBoostIconRise = 50.0f;

}  // namespace

// Sectors count down as the heading grows: 0 gives 31, 90 gives 31 - 8 = 23, 359 gives 0. Just one
// turn is corrected: -5 floors to sector -1, so 32 becomes 0, and exactly 360 gives -1, which
// becomes 31, the same as heading 0.
int32_t BrimTower::directionIndex(float h) {
  int32_t d = kLastDirection - static_cast<int32_t>(std::floor(h / kDirectionSector));
  if (d > kLastDirection) d -= kDirections;
  if (d < 0) d = kLastDirection;
  return d;
}

BrimFrameEntry* BrimTower::currentFrame() const {
  const UnitProto* tier = getTierProto(-1);
  if (tier == nullptr || tier->spriteSet == nullptr) return nullptr;
  const auto group = [&](const char* name) -> const SpriteSet::Group* {
    auto it = tier->spriteSet->groups.find(name);
    // An empty group counts as missing, so the last index worked out below is never -1.
    return it != tier->spriteSet->groups.end() && !it->second.empty() ? &it->second : nullptr;
  };
  // Whole frames played so far: 0.5 s at 10 frames a second is frame 5. Without a frame rate the
  // first frame stays.
  const float ft = tier->fps > 0.0f ? std::floor(animTime_ * tier->fps) : 0.0f;
  const int64_t t = static_cast<int64_t>(ft);
  const auto at = [](const SpriteSet::Group* g, int64_t n, bool clampToLast) -> BrimFrameEntry* {
    if (g == nullptr) return nullptr;
    const int64_t last = static_cast<int64_t>(g->size()) - 1;
    if (n < 0) n = 0;
    // Past the end, a clamped animation holds its last frame; the other kind shows frame 0 for
    // every later n, as this is no modulo.
    if (n > last) n = clampToLast ? last : 0;
    return (*g)[static_cast<size_t>(n)];
  };
  // A rotating tower in its arc reload skips this branch and takes its frame from "blast" below.
  if (tier->rotating && state_ != TowerState::kArcReload) {
    // The update keeps the direction frame; drawing only reads the heading.
    const int64_t base = static_cast<int64_t>(directionIndex(heading_)) * 4;
    // Each direction starts four frames after the one before: direction 23 starts at 92, and two
    // frames into firing shows 94.
    return at(group(""), state_ == TowerState::kFiring ? base + t : base, true);
  }
  if (state_ == TowerState::kFiring) return at(group("blast"), t, true);
  // One frame behind the firing animation; at t = 0 the -1 is raised to frame 0.
  if (state_ == TowerState::kArcReload) return at(group("blast"), t - 1, true);
  return at(group("idle"), t, false);
}

math::Transform2D BrimTower::placement(const BrimFrameEntry& frame) const {
  const UnitProto* tier = getTierProto(-1);
  float bx = setWidth_ / 2.0f, by = setHeight_;
  framePoint(tier, "base_point", 0, bx, by);
  // The image is drawn about its centre: the centre of its layer rectangle goes there.
  math::Transform2D t;
  // With anchor 100, frame x 10, width 40 and base point 32, the centre goes to 98. The image then
  // starts at 78, the whole set at 68, and 68 + 32 is the anchor again.
  t.Translate(anchorX_ + frame.x + frame.width / 2.0f - bx, anchorY_ + frame.y + frame.height / 2.0f - by);
  return t;
}

void BrimTower::draw(render::Graphics* graphics) {
  BrimFrameEntry* frame = currentFrame();
  if (frame == nullptr) return;
  // The set's frame belongs to the tier's record, so this tower's place and alpha go into an entry
  // of its own.
  auto* entry = new BrimFrameEntry();
  entry->image = frame->image;
  entry->transform = placement(*frame);
  entry->colour = math::Point4(1.0f, 1.0f, 1.0f, alpha_);
  entry->sortKey = anchorY_;
  map_.drawLists().fileGround(entry);
  if (map_.debug().debugShowWaveTimes() && target_ != nullptr && graphics != nullptr)
    graphics->DrawLine(math::Point3(x_, y_, 0.0f), math::Point3(target_->x(), target_->y(), 0.0f));
}

void BrimTower::drawDirect(render::Graphics* graphics) {
  BrimFrameEntry* frame = currentFrame();
  if (frame == nullptr || frame->image == nullptr || graphics == nullptr) return;
  math::Transform2D t = placement(*frame);
  // Zoom first, then pan, so that the pan is not scaled; draw() files its placement without
  // either.
  t.Scale(map_.view().zoom(), map_.view().zoom());
  t.Translate(map_.view().panX(), map_.view().panY());
  graphics->SetColor(1.0f, 1.0f, 1.0f, alpha_);
  graphics->DrawImage(frame->image).Align(2, 2).Transform(t);
}

void BrimTower::drawOverlay(render::Graphics* graphics) {
  const UnitProto* tier = getTierProto(-1);
  if (tier == nullptr || graphics == nullptr) return;
  // Counts above 3 have no picture of their own.
  if (tier->stars > 0 && tier->stars <= 3 && map_.images().starImage(tier->stars - 1) != nullptr) {
    math::Transform2D t;
    // The zoom moves the mark but does not resize it: at zoom 2 and pan 10, x 100 gives 2 * 115 +
    // 10 = 240.
    t.Translate(map_.view().zoom() * (x_ + kStarsShiftX) + map_.view().panX(),
                map_.view().zoom() * y_ + map_.view().panY());
    for (int32_t i = 0; i < tier->stars && i < kMaxStarsDrawn; ++i)
      graphics->DrawImage(map_.images().starImage(tier->stars - 1)).Transform(t);
  }
  if (boosted_ && map_.images().powerBuffImage() != nullptr) {
    math::Transform2D t;
    t.Translate(map_.view().zoom() * x_ + map_.view().panX(),
                map_.view().zoom() * (y_ - kBoostIconRise) + map_.view().panY());
    graphics->DrawImage(map_.images().powerBuffImage()).Align(2, 2).Transform(t);
  }
}
