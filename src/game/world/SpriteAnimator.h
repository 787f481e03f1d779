#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "corvex/foundation/OwnedList.h"
#include "corvex/foundation/Result.h"

namespace render {
class Graphics;
}

class BrimFrameEntry;
class BrimUnit;
class SpriteSet;

// Plays one group of a sprite set as a looping animation and places its frames.
class SpriteAnimator {
 public:
  // The set comes from the sprite cache; an empty group name plays the root layers.
  SpriteAnimator(const std::u16string& setPath, const std::u16string& groupName);

  // The loop length is that of the root group, whatever group plays.
  void advance(float dt);
  // The frame to show with its transform set for (x, y) and the angle in degrees; null for
  // an empty group.
  BrimFrameEntry* currentFrame(float x, float y, float angle);
  CXResultEnum draw(render::Graphics* graphics, float x, float y, float angle);
  // Sprites of the root group.
  int frameCount() const;

  SpriteSet* set = nullptr;
  std::u16string group;
  float elapsed = 0.0f;
  float anchorX = 50.0f;
  float anchorY = 30.0f;
  std::u16string path;
  float fps = 30.0f;
};

// Something drawn on the map for a while, kept in a list of its owner.
class BrimSprite {
 public:
  BrimSprite() = default;
  virtual ~BrimSprite() = default;
  BrimSprite(const BrimSprite&) = delete;
  BrimSprite& operator=(const BrimSprite&) = delete;

  virtual bool isAlive() const { return alive; }
  virtual CXResultEnum draw(render::Graphics* /*graphics*/) { return CX_OK; }
  virtual void addToDrawList() {}
  virtual void update(float /*dt*/) {}

  int kind = -1;
  std::u16string name;
  float x = 0.0f;
  float y = 0.0f;
  bool alive = true;
};

// A one-shot (or looping) animation of a set's root layers at 20 frames per second.
class BrimAnimatedSprite : public BrimSprite {
 public:
  explicit BrimAnimatedSprite(const std::u16string& setPath);
  ~BrimAnimatedSprite() override;

  // A one-shot sprite stops being alive once its last frame has passed.
  void update(float dt) override;
  // Fades out over the last 0.2 s; shows only once the delay has run out.
  CXResultEnum draw(render::Graphics* graphics) override;
  // A copy of the current frame joins the level map's draw list.
  void addToDrawList() override;

  float duration() const;
  // The drawing alpha: 1, falling to 0 over the last 0.2 s.
  float fadeAlpha() const;
  // Follows the unit's drawn position; none leaves the sprite where it is.
  void follow(BrimUnit* unit);

  float elapsed = 0.0f;
  SpriteAnimator* animator = nullptr;
  bool loop = false;
  float delay = 0.0f;
  BrimUnit* followed = nullptr;
};

// Operations on an owned list of sprites.
template <class T>
void addAnimation(base::OwnedList<T>& list, T* sprite) {
  if (sprite != nullptr) list.push_back(sprite);
}

template <class T>
void removeAnimation(base::OwnedList<T>& list, T* sprite) {
  auto it = std::find(list.begin(), list.end(), sprite);
  if (it != list.end()) list.erase(it);
}

// Updates every sprite, then deletes those no longer alive.
template <class T>
void updateAnimations(base::OwnedList<T>& list, float dt) {
  for (size_t i = 0; i < list.size(); ++i) list[i]->update(dt);
  list.keepIf([](T* sprite) { return sprite->isAlive(); });
}

template <class T>
void drawAnimations(const base::OwnedList<T>& list, render::Graphics* graphics) {
  for (T* sprite : list) sprite->draw(graphics);
}
