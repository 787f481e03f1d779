#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvex/foundation/Math.h"
#include "corvex/foundation/OwnedList.h"
#include "game/world/OwnedEmitter.h"

namespace render {
class Graphics;
class Image;
}  // namespace render

class BrimFrameEntry;
class BrimUnit;

// A particle effect on the map: its emitters drawn through one transform.
class BrimParticle {
 public:
  // One looping, playing emitter of that name; none for an empty name or a missing
  // prototype (such an object goes at the map's next update).
  explicit BrimParticle(const std::string& effectName);
  virtual ~BrimParticle();
  BrimParticle(const BrimParticle&) = delete;
  BrimParticle& operator=(const BrimParticle&) = delete;

  virtual void draw(render::Graphics* graphics);
  virtual void update(float dt);
  // A unit leaving the map is forgotten by whatever points at it.
  virtual void forgetUnit(const BrimUnit* /*unit*/) {}

  // At least one emitter, and every one of them playing.
  bool isPlaying() const;
  // Every emitter stops emitting and ends once its particles are gone.
  void finish();

  std::vector<OwnedEmitter> emitters;
  math::Transform2D transform;
};

// A chain of emitters, one every 30 px, from a fixed start to a moving unit; it grows to
// its full length in a tenth of a second.
class BrimBeamParticle : public BrimParticle {
 public:
  BrimBeamParticle(float startX, float startY, BrimUnit* target, const std::string& effectName);

  // Follows the target: one surplus emitter goes per update, missing ones come at once.
  void update(float dt) override;
  void draw(render::Graphics* graphics) override;
  // The beam keeps pointing where the unit was last seen.
  void forgetUnit(const BrimUnit* unit) override;

  // Where emitter i is drawn: along the beam, the last one 30 px short of the end, all of it
  // scaled by grow.
  math::Point3 emitterPosition(size_t i) const;
  // Emitters needed for the length: one per started 30 px.
  static size_t emittersFor(float length);

  std::string effectName;
  float segment = 30.0f;
  float grow = 0.0f;
  float startX = 0.0f;
  float startY = 0.0f;
  BrimUnit* target = nullptr;
  float angle = 0.0f;   // degrees, 0 down the screen, 90 to the right
  float length = 0.0f;  // from the start to the target as last seen
  float endX = 0.0f;
  float endY = 0.0f;

 private:
  void aim();
  void addEmitter();
};

// The icons at the spawn points of the started waves, while the next waves can be called
// early.
class BrimWaveHints {
 public:
  BrimWaveHints();
  ~BrimWaveHints();
  BrimWaveHints(const BrimWaveHints&) = delete;
  BrimWaveHints& operator=(const BrimWaveHints&) = delete;

  // An icon for the point, kept on screen: inside the width, between 100 and 668 in height.
  void addHint(float pointX, float pointY);
  void clear();
  // Strictly inside an icon.
  bool hitTest(float x, float y) const;

  render::Image* image = nullptr;  // "ui/wave_hint", the sprite set's
  float offset = 0.0f;
  base::OwnedList<BrimFrameEntry> icons;
  float deadline = 0.0f;  // the waves' clock when the next waves start by themselves
};

// Icons and amounts rising from where something happened, fading over their last quarter
// second.
class FloatingIcons {
 public:
  struct Icon {
    bool alive = true;
    render::Image* image = nullptr;
    std::u16string text;
    float x = 0.0f;
    float y = 0.0f;
    int32_t kind = 0;
    float life = 0.75f;
    float age = 0.0f;
    float velocityX = 0.0f;
    float velocityY = -1.0f;  // in 15 px per second
  };

  FloatingIcons();
  ~FloatingIcons();
  FloatingIcons(const FloatingIcons&) = delete;
  FloatingIcons& operator=(const FloatingIcons&) = delete;

  // The kinds with a picture; any other kind (kTextOnly) shows only the text the caller sets.
  static constexpr int32_t kImmuneIcon = 2;
  static constexpr int32_t kMoneyIcon = 4;
  static constexpr int32_t kTextOnly = 5;
  static constexpr size_t kKinds = 5;
  Icon* add(float x, float y, int32_t kind);
  void update(float dt);
  void draw(render::Graphics* graphics);
  void clear();
  // The icon's drawing alpha.
  static float alphaOf(const Icon& icon);

  render::Image* kindImages[kKinds] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  base::OwnedList<Icon> icons;
};

// Order of the map's sorted draw lists: the smaller depth goes first.
bool drawDepthLess(const BrimFrameEntry* a, const BrimFrameEntry* b);
