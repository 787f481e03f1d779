#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvex/foundation/Result.h"
#include "game/screens/HUDWindow.h"

namespace layer {
class ImageLayer;
class Layer;
class TextLayer;
}  // namespace layer
struct UpgradeDef;
class ShopScrollBar;
class TabStrip;

// One upgrade in the shop's list: icon, name, a star per bought step, the next step's text
// and price with a buy button, or the completion text. The bought level is read and written
// as stored, whatever the mode (hardcore only ignores it for the bonuses).
class ShopItemPlate {
 public:
  ShopItemPlate(file::ImageContainer* container, const UpgradeDef& upgrade);
  // Deletes every layer of the plate.
  ~ShopItemPlate();
  ShopItemPlate(const ShopItemPlate&) = delete;
  ShopItemPlate& operator=(const ShopItemPlate&) = delete;

  // Stars, price, colours and texts from the stored level and the balance.
  void refresh();
  // The next step for its crystals, or the low-balance dialog when its switch is on.
  void buy();
  // Inside the buy button, and inside the list's visible band.
  bool hitBuyButton(int32_t x, int32_t y) const;
  void onTouchMove(int32_t x, int32_t y);
  void onTouchUp(int32_t x, int32_t y);
  // The buy button grows while hovered.
  void update(float dt);

  int32_t upgradeId = 0;
  uint8_t affordable = 0;
  float buttonScale = 1.0f;
  int32_t hovered = 0;
  std::unique_ptr<layer::ImageLayer> plate;  // the parent of every other layer
  std::unique_ptr<layer::ImageLayer> clearStar;
  std::vector<std::unique_ptr<layer::ImageLayer>> stars;
  std::unique_ptr<layer::ImageLayer> buyActive;
  std::unique_ptr<layer::ImageLayer> buyNormal;
  std::unique_ptr<layer::Layer> buyButton;
  std::unique_ptr<layer::ImageLayer> gem;
  std::unique_ptr<layer::TextLayer> price;
  std::unique_ptr<layer::TextLayer> description;
  std::unique_ptr<layer::TextLayer> name;
  std::unique_ptr<layer::ImageLayer> icon;
  uint8_t complete = 0;
  int32_t returnMode = 0;
  int32_t stepCount = 0;
  float buyWidth = 0.0f;
  float buyHeight = 0.0f;
};

// The upgrade shop: three tabs by section, a scrolling list of plates, the crystal count and
// the reset of bought upgrades. Return mode 0 (from a menu) offers "back_ac", 1 (from a level
// result) "return_ac".
class HUDShopWindow : public HUDWindow {
 public:
  explicit HUDShopWindow(int32_t returnMode);
  ~HUDShopWindow() override;

  // The plates of one section replace the shown ones; the list goes back to its top.
  void showSection(int32_t tab);
  // Scroll position 0 shows the first plates, 1 the last.
  void setListOffset(float position);

  void draw(render::Graphics* graphics) override;
  void update(float dt) override;
  void refresh() override;
  void onTouchMove(int32_t x, int32_t y) override;
  void onTouchUp(int32_t x, int32_t y) override;
  void onTouchDown(int32_t x, int32_t y) override;
  void onWheel(int32_t delta) override;
  // "" while the tutorial blocks the shop; the arrows scroll and answer ""; the reset opens
  // its dialog.
  std::u16string click(int32_t x, int32_t y) override;

  // The footer's after-draw hook: the buttons stay above the footer.
  CXResultEnum drawButtonsOver(render::Graphics* graphics, layer::Layer* layer);

  int32_t returnMode = 0;
  std::vector<std::unique_ptr<ShopItemPlate>> plates;
  std::unique_ptr<TabStrip> tabs;
  std::unique_ptr<ShopScrollBar> scrollBar;
  std::unique_ptr<layer::Layer> list;
  std::unique_ptr<layer::ImageLayer> header;
  std::unique_ptr<layer::ImageLayer> footer;
  std::unique_ptr<layer::TextLayer> captionText;
  std::unique_ptr<layer::TextLayer> gemsText;
  // The HUD's gem sign beside the count: on the board with the count, so the header does not
  // cover it.
  std::unique_ptr<layer::ImageLayer> gemIcon;
  static constexpr int32_t kNotDragging = 0;
  static constexpr int32_t kPressedInColumn = 1;  // pressed in the scroll column
  static constexpr int32_t kDragging = 2;
  int32_t dragState = kNotDragging;
  int32_t dragY = 0;
};
