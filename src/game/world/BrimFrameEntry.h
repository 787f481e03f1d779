#pragma once

#include <string>

#include "corvex/foundation/Math.h"
#include "corvex/foundation/Result.h"

namespace base {
class ImageInfo;
}
namespace file {
class ImageContainer;
}
namespace layer {
class ImageLayer;
class Layer;
}  // namespace layer
namespace render {
class Graphics;
class Image;
class ParticleEmitter;
class ShaderTextured;
}  // namespace render

// One drawable picture with its rectangle: a layer of a layout, a sprite of a sprite set, or a
// draw item of the level map's lists.
class BrimFrameEntry {
 public:
  BrimFrameEntry();
  // Deletes the image when it owns it.
  virtual ~BrimFrameEntry();
  BrimFrameEntry(const BrimFrameEntry&) = delete;
  BrimFrameEntry& operator=(const BrimFrameEntry&) = delete;

  virtual CXResultEnum draw(render::Graphics* graphics, float scale);
  virtual bool hitTest(int x, int y);
  virtual void update(float dt);

  render::ShaderTextured* shader = nullptr;
  math::Point4 shaderColour{0.0f, 0.0f, 0.0f, 0.0f};
  bool ownsImage = false;
  math::Point4 colour{1.0f, 1.0f, 1.0f, 1.0f};
  render::Image* image = nullptr;
  std::u16string name;
  bool additive = false;
  bool flipped = false;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  int layerIndex = 0;
  math::Transform2D transform;
  float sortKey = 0.0f;
  void* record = nullptr;  // the user's own record (a build spot's, for one)
  render::ParticleEmitter* emitter = nullptr;
  std::string tag;
  bool visible = true;
};

// The scale a hovered or pressed button grows to: at half a unit a second, and it shrinks back
// to 1 at a whole unit a second (some of the screens' buttons grow at the faster rate).
constexpr float kHoverScale = 1.1f;
constexpr float kHoverGrowthRate = 0.5f;

// A layout picture that acts as a HUD button: hit inside its rectangle, grows while pressed.
class BrimButtonFrame : public BrimFrameEntry {
 public:
  // Drawn about its own centre at the press scale, then scaled by s about the view centre.
  CXResultEnum draw(render::Graphics* graphics, float s) override;
  // Inside only strictly within the rectangle; the state follows the last test.
  bool hitTest(int x, int y) override;
  // Pressed: grows to 1.1 in 0.2 s; released: back to 1.0 in 0.1 s.
  void update(float dt) override;
  // Where draw puts the image's centre.
  math::Transform2D placement(float s) const;

  float scale = 1.0f;
  static constexpr int kReleased = 0;
  static constexpr int kPressed = 1;
  int state = kReleased;
};

// The screen centre of the HUD screens: the middle of the level map's view rectangle (the
// visible design rectangle); the design screen's middle while there is no map.
math::Point3 viewCentre();

// A new entry with every field of the source that never owns the picture: the level map's
// per-frame lists delete their entries after drawing, while the picture stays with its owner.
BrimFrameEntry* copyFrameEntry(const BrimFrameEntry& source);

// A new entry of the named layer (rectangle, name, index, its image owned); null with a
// logged warning when the container lacks the layer.
BrimFrameEntry* createFrameEntry(file::ImageContainer* container, const std::u16string& layerName);
// The named layer's image, owned by the caller; null when it cannot be loaded.
render::Image* getPsdLayerImage(file::ImageContainer* container, const std::u16string& layerName);
const base::ImageInfo* findPsdLayer(file::ImageContainer* container, const std::u16string& layerName);
// The layer shows the named layer's image (owned) at its layout position less the origin.
// A missing layer leaves it untouched (with a logged warning).
void setImageLayerFromPsd(layer::ImageLayer* imageLayer, file::ImageContainer* container,
                          const std::u16string& layerName, const math::Point3& origin);
// Layer order, for sorting entries to draw as the layout stacks them.
bool frameEntryLess(const BrimFrameEntry* a, const BrimFrameEntry* b);
// Takes the layer out of its parent's children; nothing when it has no parent.
void detachLayer(layer::Layer* layer);
