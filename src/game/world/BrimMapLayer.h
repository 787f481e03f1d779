#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BrimEffect;
class BrimFrameEntry;
class BrimMap;

namespace render {
class Image;
}

// The level's art: the sprites of its layered document and the build-spot markers, with
// the three spot images.
class BrimMapLayer {
 public:
  // Loads the spot images, then the art at the path (no art for an empty path).
  explicit BrimMapLayer(const std::string& artPath, BrimMap* map = nullptr);
  ~BrimMapLayer();
  BrimMapLayer(const BrimMapLayer&) = delete;
  BrimMapLayer& operator=(const BrimMapLayer&) = delete;

  // The top-level pictures of the art document become sprites; its "fx" group places the
  // map's ambient emitters.
  void loadArt(const std::string& artPath);
  // Image of a spot type; types outside 0-2 show image 0.
  render::Image* spotImage(int32_t type) const;
  // Stable sort of the sprites by layer index.
  void sortSprites();
  // The first visible spot marker whose centre is within 40 px of the point.
  BrimFrameEntry* findSpriteNear(float x, float y) const;

  std::vector<BrimFrameEntry*> sprites;                        // owned
  std::vector<BrimFrameEntry*> spots;                          // markers, also in sprites
  render::Image* spotImages[3] = {nullptr, nullptr, nullptr};  // of the "brim/spots" set

 private:
  BrimMap* map_;
};

// Level ambience from one layer of the art's "fx" group: an effect fired after a first
// delay and then now and again.
class AmbientEmitter {
 public:
  // The effect and its timing follow the map's episode.
  AmbientEmitter(float x, float y, int32_t episode);

  // Advances the timer with the scaled frame time; fires into the map's level effects.
  void tick(float s, BrimMap& map);
  void fire(BrimMap& map);

  std::string effectName;
  float x = 0.0f;
  float y = 0.0f;
  uint8_t looping = 1;
  float firstDelay = 0.0f;
  float maxRepeatDelay = 0.0f;
  float repeatDelay = 0.0f;
  float timer = 0.0f;
  uint8_t fired = 0;
  BrimEffect* effect = nullptr;  // owned by the map's level effects
};

// "brim/data/" + the part of a level's "li" text after its last "/brim/data/"; a text that
// starts with "brim/data/" stands as it is. Empty (no art) for any other text.
std::string levelArtPath(const std::string& li);
