#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace file {
class ImageContainer;
}
namespace layer {
class ImageLayer;
class Layer;
class TextLayer;
}  // namespace layer

// The layer joins the root board's layer (nothing while there is no board).
void attachToBoard(layer::Layer* layer);
// The layer shows the layout picture (owned); its size, the picture's or else the layout's
// (untouched when the layout lacks it).
void showLayoutImage(layer::ImageLayer* target, file::ImageContainer* container, const std::u16string& name,
                     float& width, float& height);

// One tab: its root layer's position is the tab's bottom centre.
class TabStripItem {
 public:
  TabStripItem(file::ImageContainer* container, const std::u16string& captionKey);
  ~TabStripItem();
  TabStripItem(const TabStripItem&) = delete;
  TabStripItem& operator=(const TabStripItem&) = delete;

  void select();
  void deselect();
  // Enabled, and strictly inside the active picture standing on the anchor.
  bool hitTest(int32_t x, int32_t y) const;
  void hover(int32_t x, int32_t y);
  void update(float dt);

  uint8_t enabled = 1;
  uint8_t hovered = 0;
  uint8_t selected = 0;
  float scale = 1.0f;
  std::unique_ptr<layer::TextLayer> caption;
  std::unique_ptr<layer::Layer> root;
  std::unique_ptr<layer::Layer> inner;
  std::unique_ptr<layer::ImageLayer> active;
  std::unique_ptr<layer::ImageLayer> inactive;
  // Picture sizes (the picture's own, else the layout's).
  float activeWidth = 0.0f;
  float activeHeight = 0.0f;
  float inactiveWidth = 0.0f;
  float inactiveHeight = 0.0f;
};

// A row of tabs from the layout pictures "tabs/up_button_ac" and "tabs/up_button_in" with
// localised captions; one is selected. A disabled tab takes no room: the next one stands on
// the same spot, drawn above it.
class TabStrip {
 public:
  // enabledBits: bit i enables tab i.
  TabStrip(file::ImageContainer* container, const std::vector<std::u16string>& captionKeys, uint32_t enabledBits);
  ~TabStrip();
  TabStrip(const TabStrip&) = delete;
  TabStrip& operator=(const TabStrip&) = delete;

  // Out-of-range indexes (negative too) change nothing.
  void select(int32_t index);
  // Selects and answers the first tab under the point; -1 for none.
  int32_t click(int32_t x, int32_t y);
  void hover(int32_t x, int32_t y);
  void update(float dt);
  // The selected tab, -1 for none.
  int32_t selectedIndex() const;

  std::vector<std::unique_ptr<TabStripItem>> items;
  std::unique_ptr<layer::Layer> root;
};

// A vertical slider over a bar: position 0 at the top (slider y 221), 1 at the bottom (464).
class ShopScrollBar {
 public:
  explicit ShopScrollBar(file::ImageContainer* container);
  ~ShopScrollBar();
  ShopScrollBar(const ShopScrollBar&) = delete;
  ShopScrollBar& operator=(const ShopScrollBar&) = delete;

  // Grabs the slider when the point lies strictly inside it.
  void press(int32_t x, int32_t y);
  // Only while grabbed: follows y within the bar.
  void drag(int32_t y);
  void release() { dragState = kFree; }
  void reset();
  // Moves the slider to the position the owner set.
  void showPosition();
  float sliderY() const;

  static constexpr int32_t kFree = -1;
  static constexpr int32_t kGrabbed = 0;
  int32_t dragState = kFree;
  std::unique_ptr<layer::Layer> root;
  std::unique_ptr<layer::ImageLayer> slider;
  std::unique_ptr<layer::ImageLayer> bar;
  float position = 0.0f;
  float sliderWidth = 0.0f;
  float sliderHeight = 0.0f;
};
