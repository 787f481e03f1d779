/*
 * Plays the groups of a sprite set over time and places each frame by the set's anchor.
 * currentFrame writes the placement into the frame itself, which belongs to a cached set shared by
 * all animators of that path, so its result must be used or copied before the next call.
 * BrimAnimatedSprite owns one animator and adds a delay, a fade and a followed unit. Its own
 * elapsed decides life and fade, while the animator's separate elapsed picks the picture.
 */
#include "game/world/SpriteAnimator.h"

#include <cmath>

#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Graphics.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimUnit.h"
#include "game/world/Game.h"
#include "game/world/MapDrawLists.h"
#include "game/world/SpriteSet.h"

namespace {

// One-shot animations play at 20 frames a second and fade out over their last 0.2 s.
constexpr float kSpriteFps = 20.0f;
constexpr float kFadeTime = 0.2f;

}  // namespace

SpriteAnimator::SpriteAnimator(const std::u16string& setPath, const std::u16string& groupName)
    : set(BrimResources::Instance()->getSpriteSetByPath(setPath)), group(groupName), path(setPath) {
  const SpriteSet::Group& anchors = set->groups["s_point"];
  // The first marker of the group counts; without one the anchor stays at 50, 30.
  if (!anchors.empty()) {
    anchorX = anchors.front()->x;
    anchorY = anchors.front()->y;
  }
}

int SpriteAnimator::frameCount() const {
  auto it = set->groups.find("");
  return it == set->groups.end() ? 0 : static_cast<int>(it->second.size());
}

void SpriteAnimator::advance(float dt) {
  elapsed += dt;
  // The overshoot is dropped: 12 root frames at 30 a second restart from 0 once 0.4 s is reached.
  // With no root frames the length is 0, so the first frame of the group stays.
  if (elapsed >= static_cast<float>(frameCount()) / fps) elapsed = 0.0f;
}

BrimFrameEntry* SpriteAnimator::currentFrame(float x, float y, float angle) {
  const SpriteSet::Group& frames = set->groups[base::ToNarrowString(group, base::CODEPAGE_UTF8)];
  // An empty group, the root one included, has nothing to show.
  if (frames.empty()) return nullptr;
  const auto step = static_cast<long long>(std::floor(fps * elapsed));
  const long long count = static_cast<long long>(frames.size());
  // Wraps a group shorter than the root one: step 9 of 8 frames shows frame 1. The second
  // remainder keeps a negative step in range, so -1 gives 7.
  BrimFrameEntry* frame = frames[static_cast<size_t>(((step % count) + count) % count)];
  float w = 0.0f;
  float h = 0.0f;
  for (const BrimFrameEntry* f : frames) {
    w = std::max(w, f->x + f->width);
    h = std::max(h, f->y + f->height);
  }
  math::Transform2D& t = frame->transform;
  t.Reset();
  t.RotateDegrees(angle);
  // The half extents below cancel out. At angle 0 a frame at x 10, 20 wide, with anchor 50 and
  // drawn at 200 moves by 10 + 10 - 50 + 200 = 170.
  t.Translate(frame->width * 0.5f, frame->height * 0.5f);
  t.Translate(frame->x, frame->y);
  t.Translate(-w * 0.5f, -h * 0.5f);
  t.Translate(w * 0.5f - anchorX + x, h * 0.5f - anchorY + y);
  return frame;
}

CXResultEnum SpriteAnimator::draw(render::Graphics* graphics, float x, float y, float angle) {
  BrimFrameEntry* frame = currentFrame(x, y, angle);
  if (graphics == nullptr || frame == nullptr || frame->image == nullptr) return CX_OK;
  graphics->DrawImage(frame->image).Align(2, 2).Transform(frame->transform);
  return CX_OK;
}

BrimAnimatedSprite::BrimAnimatedSprite(const std::u16string& setPath) : animator(new SpriteAnimator(setPath, u"")) {
  // Replaces the animator's default of 30, so 10 frames last 0.5 s.
  animator->fps = kSpriteFps;
}

BrimAnimatedSprite::~BrimAnimatedSprite() { delete animator; }

float BrimAnimatedSprite::duration() const { return static_cast<float>(animator->frameCount()) / animator->fps; }

float BrimAnimatedSprite::fadeAlpha() const {
  const float left = duration() - elapsed;
  // With 0.05 s left the alpha is 0.25. A sprite of two frames lasts 0.1 s and so starts at 0.5.
  return left < kFadeTime ? left / kFadeTime : 1.0f;
}

void BrimAnimatedSprite::follow(BrimUnit* unit) {
  // Null does not end a following already begun. The unit is not owned and draw reads it, so it
  // must stay alive while followed.
  if (unit != nullptr) followed = unit;
}

void BrimAnimatedSprite::update(float dt) {
  delay -= dt;
  // A sprite still waiting for its start neither shows nor ages: counting the wait into its
  // life ended a one-shot shorter than its delay before it was ever seen.
  if (delay > 0.0f) return;
  elapsed += dt;
  const float frames = static_cast<float>(animator->frameCount());
  // The limit lies one frame before the full length: 10 frames at 20 a second reach it after 0.45
  // s.
  if (animator->fps * elapsed > frames - 1.0f) {
    if (loop) {
      // Taking off the full 0.5 s leaves about -0.05, so the next round again lasts 0.5 s.
      elapsed -= frames / animator->fps;
      delay = 0.0f;
    } else {
      alive = false;
    }
  }
  if (delay <= 0.0f) animator->advance(dt);
}

CXResultEnum BrimAnimatedSprite::draw(render::Graphics* graphics) {
  if (graphics == nullptr) return CX_OK;
  if (duration() - elapsed < kFadeTime) graphics->SetColor(1.0f, 1.0f, 1.0f, fadeAlpha());
  if (delay < 0.0f) {
    if (followed != nullptr) {
      animator->draw(graphics, followed->drawX(), followed->drawY(), 0.0f);
    } else {
      animator->draw(graphics, x, y, 0.0f);
    }
  }
  // Back to opaque white, so the fade does not carry over to what is drawn next.
  graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  return CX_OK;
}

void BrimAnimatedSprite::addToDrawList() {
  BrimMap* map = Game::getMap();
  BrimFrameEntry* frame = animator->currentFrame(x, y, 0.0f);
  // The map deletes its draw items after drawing: it gets a copy, the set keeps its sprite.
  if (map != nullptr && frame != nullptr) map->drawLists().fileSprite(copyFrameEntry(*frame));
}
