#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/screens/HUDWindow.h"

namespace layer {
class ImageLayer;
class Layer;
class ParticlesLayer;
class TextLayer;
}  // namespace layer
class TabStrip;

// One level of the level select's grid: its plate picture by stars, the number, the stars
// earned, the "new" mark and the effect on the level to play next. It grows while hovered,
// about its centre.
class LevelPlate {
 public:
  // What the progress store says of the level, read for the whole grid at once.
  struct Progress {
    bool unlocked = false;
    int32_t stars = 0;    // as stored
    bool next = false;    // the first level without stars
    int32_t visited = 0;  // the episode's visited count for the mode
  };
  LevelPlate(int32_t episode, int32_t level, file::ImageContainer* container, const Progress& progress);
  ~LevelPlate();
  LevelPlate(const LevelPlate&) = delete;
  LevelPlate& operator=(const LevelPlate&) = delete;

  void update(float dt);
  // Strictly inside the plate picture's rectangle.
  bool contains(int32_t px, int32_t py) const;

  int32_t episode = 0;
  int32_t level = 0;
  bool unlocked = false;
  bool completed = false;
  int32_t stars = 0;
  bool hovered = false;
  float hoverScale = 1.0f;
  std::unique_ptr<layer::Layer> root;             // at the plate's centre, scaled
  std::unique_ptr<layer::ImageLayer> plate;       // the picture; the parent of the rest
  std::unique_ptr<layer::TextLayer> caption;      // the level number
  std::unique_ptr<layer::ImageLayer> starsPlate;  // null unless completed
  std::vector<std::unique_ptr<layer::ImageLayer>> starLayers;
  std::unique_ptr<layer::ImageLayer> newMark;
  std::unique_ptr<layer::TextLayer> newText;
  std::unique_ptr<layer::ParticlesLayer> particles;  // owns its emitter
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
};

// The levels of the map's episode in its mode as a grid of plates, with the mode tabs, the
// hardcore switch, the gem count and the episode title. The title, the marks and the tabs
// hang on the root board's layer, so they draw above every window.
class HUDLevelSelect : public HUDWindow {
 public:
  HUDLevelSelect();
  ~HUDLevelSelect() override;

  void draw(render::Graphics* graphics) override;
  void update(float dt) override;
  void onTouchMove(int32_t x, int32_t y) override;
  // A press on a mode tab switches the mode (not in hardcore).
  void onTouchDown(int32_t x, int32_t y) override;
  // The index of the plate under the point, locked ones too; -1 for none.
  int32_t hitTest(int32_t x, int32_t y) override;

  // Plates for every level of the current episode and mode, the old ones deleted.
  void buildPlates();
  void deletePlates();

  std::vector<std::unique_ptr<LevelPlate>> plates;  // level order
  std::unique_ptr<layer::TextLayer> title;
  std::unique_ptr<layer::ImageLayer> hardcoreNewImage;
  std::unique_ptr<layer::TextLayer> hardcoreNewText;
  std::unique_ptr<TabStrip> tabs;
};
