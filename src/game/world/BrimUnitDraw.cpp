// A unit's look: its frame in the map's draw lists, its shadow, and its health bar.
#include <cmath>
#include <random>
#include <string>

#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Texture.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimUnit.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/MapDebug.h"
#include "game/world/MapDrawLists.h"
#include "game/world/MapImages.h"
#include "game/world/MapView.h"
#include "game/world/SpriteSet.h"
#include "game/world/TMobShader.h"

namespace {

// The drawing's own generator starts from a fixed seed, so a drawn run repeats.
constexpr uint32_t kDrawSeed = 12345u;
// A packed colour is 0xAARRGGBB, each channel 0 to 255.
constexpr uint32_t kAlphaShift = 24;
constexpr uint32_t kRedShift = 16;
constexpr uint32_t kGreenShift = 8;
constexpr uint32_t kChannelMask = 0xFFu;
constexpr float kChannelMax = 255.0f;
// A flyer's shadow falls right of and below it.
constexpr float kShadowShiftX = 5.0f;
constexpr float kShadowDrop = 15.0f;

// Drawing has a generator of its own: the world's course must not depend on being drawn.
float drawRandom01() {
  // One static generator serves every unit, so the frame a held unit gets depends on how many of
  // these draws came before it.
  static std::minstd_rand generator(kDrawSeed);
  return static_cast<float>(generator() - std::minstd_rand::min()) /
         (static_cast<float>(std::minstd_rand::max() - std::minstd_rand::min()) + 1.0f);
}

}  // namespace

// Shifts one channel at a time down to the low byte, then masks it. The result puts alpha last
// although it is the top byte of the packed value: 0x80FF4000 gives red 1, green 64/255 (about
// 0.25), blue 0 and alpha 128/255 (about 0.5).
math::Point4 colorFromARGB(uint32_t packed) {
  auto channel = [packed](uint32_t shift) {
    return static_cast<float>((packed >> shift) & kChannelMask) / kChannelMax;
  };
  return math::Point4(channel(kRedShift), channel(kGreenShift), channel(0), channel(kAlphaShift));
}

// Picks the sprite group by state. The names are keys into the sprite set's groups, and null makes
// draw() leave the unit out. An ice or stone unit keeps its walk frames in a beam; drawFrame()
// repeats that test and must stay in step with it.
const char* BrimUnit::drawGroup(const UnitProto* record) const {
  const bool hard = record->ice || record->stone;
  switch (state_) {
    case UnitState::kWalking:
      return "walk";
    case UnitState::kDying:
    case UnitState::kFading:  // the last death frame, fading
      return "death";
    case UnitState::kCasting:
      return "special";
    case UnitState::kHeld:
      return hard ? "walk" : "death";
    default:
      return nullptr;
  }
}

// Turns the animation clock into an index that is below frames for any non-empty group. At 12
// frames a second a clock of 0.5 gives frame 6; in a group of five that is clamped to 4, since the
// clock is not wrapped here.
size_t BrimUnit::drawFrame(const UnitProto* record, size_t frames) const {
  // Without this, frames - 1 would wrap round to a huge unsigned index.
  if (frames == 0) return 0;
  size_t n;
  if (state_ == UnitState::kHeld && !(record->ice || record->stone)) {
    // Adding 0.5 and truncating gives 0 or 1, so the frame is 1 or 2: a draw of 0.3 gives 1, a
    // draw of 0.7 gives 2. The clamp below covers shorter groups.
    n = static_cast<size_t>(drawRandom01() + 0.5f) + 1;  // the held unit shakes
  } else if (state_ == UnitState::kFading) {
    n = frames - 1;
  } else {
    const float t = record->fps > 0.0f ? std::floor(animTime_ * record->fps) : 0.0f;
    // Converting a negative float to size_t is undefined, so anything not above zero becomes frame
    // 0.
    n = t > 0.0f ? static_cast<size_t>(t) : 0;
  }
  return n < frames ? n : frames - 1;
}

namespace {

// The first sprite of the set's unnamed group: the point that stands on the unit's position.
void basePoint(const UnitProto* record, float& bx, float& by) {
  // Zeroed first, so a missing record, set or group leaves a base point of 0, 0.
  bx = by = 0.0f;
  if (record == nullptr || record->spriteSet == nullptr) return;
  auto it = record->spriteSet->groups.find("");
  if (it != record->spriteSet->groups.end() && !it->second.empty()) {
    bx = it->second.front()->x;
    by = it->second.front()->y;
  }
}

}  // namespace

// The steps apply in order, and the set's extent cancels out. What remains is drawX_ + s * (bx -
// frame.x - width / 2) across and drawY_ + corpseDrop_ + frame.y + height / 2 - by down, the same
// centre getBounds() computes; change both together. With drawX_ 100, bx 20, frame.x 5 and width
// 10, the centre is at 110 facing left and 90 facing right.
math::Transform2D BrimUnit::frameTransform(const BrimFrameEntry& frame, const UnitProto* record) const {
  const float s = facingLeft_ ? 1.0f : -1.0f;
  float bx = 0.0f, by = 0.0f;
  basePoint(record, bx, by);
  math::Transform2D t;
  // Turned before any translation, so a falling flyer spins in place instead of swinging round its
  // map position.
  t.RotateDegrees(s * corpseTurn_);
  t.Translate(frame.width * s * -0.5f, frame.height * 0.5f);
  t.Translate(-frame.x * s, frame.y);
  t.Translate(setWidth_ * 0.5f * s, -setHeight_ * 0.5f);
  t.Translate(drawX_ - (setWidth_ * 0.5f - bx) * s, setHeight_ * 0.5f - by + drawY_ + corpseDrop_);
  return t;
}

void BrimUnit::draw(render::Graphics* graphics) {
  const UnitProto* record = getProto();
  if (entry_ == nullptr || record == nullptr || record->spriteSet == nullptr) return;
  const char* groupName = drawGroup(record);
  if (groupName == nullptr) return;
  auto it = record->spriteSet->groups.find(groupName);
  if (it == record->spriteSet->groups.end() || it->second.empty()) {
    // Without frames for the group, the set's default image is drawn at once at half size. Nothing
    // is filed in the draw lists and sprite_ keeps its earlier value, so getBounds() still answers
    // for the last real frame.
    render::Image* fallback = record->spriteSet->defaultImage.get();
    if (fallback != nullptr && graphics != nullptr) {
      math::Transform2D place;
      place.Scale(0.5f, 0.5f);
      place.Translate(drawX_, drawY_);
      graphics->DrawImage(fallback).Transform(place);
    }
    return;
  }
  // Remembered for getBounds(), which needs the frame that was really shown.
  sprite_ = it->second[drawFrame(record, it->second.size())];
  const math::Point4 colour(1.0f, 1.0f, 1.0f, alpha_ * fade_);
  auto* frame = new BrimFrameEntry();
  if (gGame != nullptr) frame->shader = gGame->getMobShader().Get<TMobShader>();
  frame->shaderColour = colorFromARGB(record->fillColor);
  frame->image = sprite_->image;
  frame->transform = frameTransform(*sprite_, record);
  frame->flipped = facingLeft_;
  frame->colour = colour;
  // corpseDrop_ is left out, so a falling corpse keeps the sort key of its map position.
  frame->sortKey = drawY_;
  // The shadow shares the unit's colour and so fades with it, but takes neither the corpse's drop
  // nor its turn: it stays put while the flyer falls.
  if (record->air && shadow_ != nullptr) {
    auto* under = new BrimFrameEntry();
    under->image = shadow_;
    under->flipped = facingLeft_;
    under->colour = colour;
    under->transform.Translate(drawX_ + kShadowShiftX, drawY_ + kShadowDrop);
    under->sortKey = drawY_;
    map_.drawLists().fileAirShadow(under);
  }
  // A walking unit on any layer other than exactly 0 is filed with the flyers.
  if (!record->air && layer_ == 0.0f) {
    map_.drawLists().fileGround(frame);
  } else {
    map_.drawLists().fileAir(frame);
  }
}

// The three outputs are written only when this returns true. The bar is hidden at full health, at
// zero and for the dead. Its alpha falls over the last 0.5 of healthBarTime_: 0.25 left gives 0.5.
bool BrimUnit::healthBar(float& redWidthShare, float& greenShare, float& barAlpha) const {
  const float maximum = getMaxHealth();
  // A copy: drawing leaves the unit's health as it is.
  const float shown = health_ < 0.0f ? 0.0f : health_;
  if (!(healthBarTime_ > 0.0f) || shown == maximum || shown == 0.0f || isDead()) return false;
  barAlpha = healthBarTime_ < 0.5f ? healthBarTime_ * 2.0f : 1.0f;
  redWidthShare = 1.0f;
  greenShare = maximum > 0.0f ? shown / maximum : 0.0f;
  return true;
}

// The corpse's turn is not taken into account, so the box stays upright while a flyer tumbles.
math::Rect BrimUnit::getBounds() const {
  if (sprite_ == nullptr) return math::Rect(drawX_, drawY_ + corpseDrop_, 0.0f, 0.0f);
  float bx = 0.0f, by = 0.0f;
  basePoint(getProto(), bx, by);
  // The drawing's horizontal sign: a unit facing left is drawn mirrored about its base point,
  // so its box is mirrored with it, or a tap on the picture would miss it.
  const float s = facingLeft_ ? 1.0f : -1.0f;
  return math::Rect(drawX_ + s * (bx - (sprite_->x + sprite_->width / 2.0f)),
                    drawY_ + corpseDrop_ + (sprite_->y + sprite_->height / 2.0f) - by, sprite_->width, sprite_->height);
}

void BrimUnit::drawOverlay(render::Graphics* graphics) {
  const UnitProto* record = getProto();
  if (graphics == nullptr || record == nullptr) return;
  // Comes before the bar's checks, so the debug figures also show for units whose bar is hidden.
  if (map_.debug().debugShowRanges()) drawDebug(graphics, map_);
  float red = 0.0f, green = 0.0f, a = 0.0f;
  if (map_.images().barImage() == nullptr || !healthBar(red, green, a)) return;
  // The bar sits three quarters of the set's height above the unit. With zoom 2, drawY_ 100, panY
  // 10 and a height of 40, h is 30 and py is 200 + 10 - 60 = 150. The bar image itself is not
  // zoomed.
  const float h = 0.75f * (record->spriteSet != nullptr ? record->spriteSet->getExtent().second : 0.0f);
  const float px =
      map_.view().zoom() * drawX_ + map_.view().panX() - static_cast<float>(map_.images().barImage()->GetWidth() / 2);
  const float py = map_.view().zoom() * drawY_ + map_.view().panY() - map_.view().zoom() * h;
  // Red goes down at full width first; the green share then covers its left part, leaving the lost
  // health red.
  graphics->SetColor(1.0f, 0.0f, 0.0f, a);
  math::Transform2D full;
  full.Translate(px, py);
  graphics->DrawImage(map_.images().barImage()).Transform(full);
  graphics->SetColor(0.0f, 1.0f, 0.0f, a);
  math::Transform2D part;
  part.Scale(green, 1.0f);  // about the left edge
  part.Translate(px, py);
  graphics->DrawImage(map_.images().barImage()).Transform(part);
}

std::u16string BrimUnit::debugText() const {
  // Fractions are cut off, not rounded: 12.9 of 40 reads 12/40, and a unit with 0.4 health left
  // reads 0.
  const auto whole = [](float v) { return std::to_string(static_cast<int64_t>(v)); };
  return base::ToWideString(whole(health_) + "/" + whole(getMaxHealth()));
}

void BrimUnit::drawDebug(render::Graphics* graphics, const BrimMap& map) const {
  // The map's zoom and pan place it over the unit, as the bar is placed.
  const auto sx = [&map](float v) { return map.view().zoom() * v + map.view().panX(); };
  const auto sy = [&map](float v) { return map.view().zoom() * v + map.view().panY(); };
  if (auto* font = screenFont(GameWindow::kMain32_2).Get<render::Font>(); font != nullptr && font->IsLoaded()) {
    // The text takes the font set on graphics, so the previous one is put back for whatever draws
    // next.
    render::Font* previous = graphics->mFont;
    graphics->mFont = font;
    auto command = graphics->DrawText(debugText()).Scale(0.5f);
    command.GetTransform().Translate(sx(drawX_), sy(drawY_));
    graphics->mFont = previous;
  }
  const math::Rect b = getBounds();
  // getBounds() gives the centre, so half the size is taken off to reach the corner.
  const float left = b.x - b.width / 2.0f;
  const float top = b.y - b.height / 2.0f;
  graphics->DrawLine(sx(left), sy(top), sx(left + b.width), sy(top));
  graphics->DrawLine(sx(left), sy(top), sx(left), sy(top + b.height));
}
