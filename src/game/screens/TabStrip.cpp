/*
 * Shows and drives a row of picture tabs, with one selected at a time, and a vertical scroll bar
 * with a draggable slider. Pictures and sizes come from a layout container, and a loaded picture's
 * own size wins over the layout's. A click selects the first enabled tab under the point; hover
 * only sets a flag, which update turns into the lit picture and a gradual change of scale. The bar
 * is grabbed by press, moved by drag, and keeps its place as a fraction of the track. Both attach
 * their root layer to the root board when built and detach it before their layers go.
 */
#include "game/screens/TabStrip.h"

#include <algorithm>

#include "corvex/files/ImageContainer.h"
#include "corvex/render/Texture.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/TextLayer.h"
#include "game/screens/HUDWindow.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"

namespace {

// A tab's caption: its line width, and how far below the tab's middle it sits.
constexpr float kCaptionWidth = 211.0f;
constexpr float kCaptionDrop = 6.0f;
// The first tab's left edge, and the step to the next enabled tab.
constexpr float kFirstTabX = 300.0f;
constexpr float kTabStep = 200.0f;
// The enabled bits cover the first 32 tabs.
constexpr size_t kEnabledBits = 32;
// The scroll bar's track: the slider's middle moves from kTrackTop down kTrackLength; the
// slider's top is kSliderReach above its middle.
constexpr float kTrackTop = 251.0f;
constexpr float kTrackLength = 243.0f;
// 251 + 243 = 494 for the slider's middle, so its top runs from 221 to 464.
constexpr float kTrackBottom = kTrackTop + kTrackLength;
constexpr float kSliderReach = 30.0f;

}  // namespace

// With no board, no board layer or no layer given, this does nothing, and the layer stays
// unattached.
void attachToBoard(layer::Layer* layer) {
  GameWindow* board = rootBoard();
  if (board != nullptr && board->GetLayer() != nullptr && layer != nullptr) board->GetLayer()->AddChild(layer);
}

void showLayoutImage(layer::ImageLayer* target, file::ImageContainer* container, const std::u16string& name,
                     float& width, float& height) {
  // The layout's size is taken first and the picture's replaces it. When neither is found, width
  // and height keep the values the caller gave.
  const base::ImageInfo* info = findPsdLayer(container, name);
  if (info != nullptr) {
    width = info->width;
    height = info->height;
  }
  render::Image* image = getPsdLayerImage(container, name);
  if (image != nullptr) {
    width = static_cast<float>(image->GetWidth());
    height = static_cast<float>(image->GetHeight());
  }
  target->SetImage(image, true);
}

TabStripItem::TabStripItem(file::ImageContainer* container, const std::u16string& captionKey) {
  root = std::make_unique<layer::Layer>();
  inner = std::make_unique<layer::Layer>();
  active = std::make_unique<layer::ImageLayer>();
  inactive = std::make_unique<layer::ImageLayer>();
  showLayoutImage(active.get(), container, u"tabs/up_button_ac", activeWidth, activeHeight);
  showLayoutImage(inactive.get(), container, u"tabs/up_button_in", inactiveWidth, inactiveHeight);
  caption = std::make_unique<layer::TextLayer>(screenFont(GameWindow::kMain42_1),
                                               LocalStrings::Instance()->get(captionKey), kCaptionWidth, 0.0f, 2, 1);
  caption->SetAlignment(2, 2);
  caption->SetPosition(activeWidth / 2.0f, activeHeight / 2.0f + kCaptionDrop);
  caption->AlignToPixels();
  inner->AddChild(inactive.get());
  inner->AddChild(active.get());
  inner->AddChild(caption.get());
  // Shifts the content so that the root's position is the middle of the tab's bottom edge: a
  // picture 201 wide and 80 high goes to (-100, -80). Scaling the root then grows the tab up and
  // sideways from its base. The whole-number half avoids a half-pixel offset.
  inner->SetPosition(-static_cast<float>(static_cast<int32_t>(inactiveWidth) / 2), -inactiveHeight);
  root->AddChild(inner.get());
}

// The layers go children first, the root last.
TabStripItem::~TabStripItem() {
  caption.reset();
  active.reset();
  inactive.reset();
  inner.reset();
  root.reset();
}

void TabStripItem::select() {
  caption->SetFont(screenFont(GameWindow::kMain42_3));
  selected = 1;
  // Jumps straight to full size; update leaves the scale of a selected tab alone and only applies
  // it to the root.
  scale = kHoverScale;
  active->SetVisible(true);
  inactive->SetVisible(false);
}

void TabStripItem::deselect() {
  caption->SetFont(screenFont(GameWindow::kMain32_2));
  // Clearing the flag lets the tab shrink. The scale is not reset here, so update brings it down
  // gradually from the selected size.
  hovered = 0;
  selected = 0;
  inactive->SetVisible(true);
  active->SetVisible(false);
}

bool TabStripItem::hitTest(int32_t x, int32_t y) const {
  if (!enabled) return false;
  const float rx = root->GetPosition().x;
  const float ry = root->GetPosition().y;
  // The box stands on the root's bottom middle and ignores the current scale, so it does not
  // change while the tab grows. The edges are excluded: with a width of 201 and the root at x 300,
  // 201 to 399 hit, and 200 and 400 miss.
  const float half = static_cast<float>(static_cast<int32_t>(activeWidth) / 2);
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  return rx - half < fx && fx < rx + half && ry - activeHeight < fy && fy < ry;
}

void TabStripItem::hover(int32_t x, int32_t y) {
  if (!selected) hovered = hitTest(x, y) ? 1 : 0;
}

void TabStripItem::update(float dt) {
  if (!selected) {
    if (hovered) {
      active->SetVisible(true);
      inactive->SetVisible(false);
      // Growth is scaled by kHoverGrowthRate, shrinking by dt alone, and both stop at their limit.
      // From 1.05, a dt of 0.02 shrinks to 1.03, and a dt of 0.1 stops at 1.
      scale = std::min(scale + dt * kHoverGrowthRate, kHoverScale);
    } else {
      active->SetVisible(false);
      inactive->SetVisible(true);
      scale = std::max(scale - dt, 1.0f);
    }
  }
  // The scale is set only when it differs, and z is kept as it is.
  if (root->GetScale().x != scale || root->GetScale().y != scale) root->SetScale(scale, scale, root->GetScale().z);
}

TabStrip::TabStrip(file::ImageContainer* container, const std::vector<std::u16string>& captionKeys,
                   uint32_t enabledBits) {
  root = std::make_unique<layer::Layer>();
  float baseline = 0.0f;
  // Tab roots sit on their bottom edge, so the baseline is the bottom of the layout's picture, not
  // its top.
  if (const base::ImageInfo* info = findPsdLayer(container, u"tabs/up_button_ac")) baseline = info->y + info->height;
  float x = kFirstTabX;
  for (size_t i = 0; i < captionKeys.size(); ++i) {
    auto item = std::make_unique<TabStripItem>(container, captionKeys[i]);
    item->root->SetPosition(x, baseline);
    // The index test must come first, because shifting a 32-bit value by 32 or more is undefined;
    // tabs from index 32 on are disabled. Only an enabled tab moves x on: with bits 101 in binary,
    // tab 0 stands at 300 and tab 2 at 500.
    item->enabled = (i < kEnabledBits && ((enabledBits >> i) & 1u) != 0) ? 1 : 0;
    root->AddChild(item->root.get());
    if (item->enabled) x += kTabStep;
    items.push_back(std::move(item));
  }
  attachToBoard(root.get());
  if (!items.empty()) select(0);
}

TabStrip::~TabStrip() {
  // The tabs go while the strip's root, the parent of their layers, still exists.
  for (std::unique_ptr<TabStripItem>& item : items) item.reset();
  items.clear();
  detachLayer(root.get());
  root.reset();
}

void TabStrip::select(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
  TabStripItem* chosen = items[static_cast<size_t>(index)].get();
  // Removing and adding again moves the tab to the end of the root's children. The order in items
  // is untouched, so indexes stay valid.
  root->RemoveChild(chosen->root.get());
  root->AddChild(chosen->root.get());  // drawn on top
  for (const std::unique_ptr<TabStripItem>& item : items) {
    if (item.get() == chosen) {
      item->select();
    } else {
      item->deselect();
    }
  }
}

// Returns the index of the tab hit, also when it was already selected, or -1 when no enabled tab
// lies under the point.
int32_t TabStrip::click(int32_t x, int32_t y) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i]->hitTest(x, y)) {
      select(static_cast<int32_t>(i));
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void TabStrip::hover(int32_t x, int32_t y) {
  for (const std::unique_ptr<TabStripItem>& item : items) item->hover(x, y);
}

void TabStrip::update(float dt) {
  for (const std::unique_ptr<TabStripItem>& item : items) item->update(dt);
}

int32_t TabStrip::selectedIndex() const {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i]->selected) return static_cast<int32_t>(i);
  return -1;
}

ShopScrollBar::ShopScrollBar(file::ImageContainer* container) {
  root = std::make_unique<layer::Layer>();
  bar = std::make_unique<layer::ImageLayer>();
  slider = std::make_unique<layer::ImageLayer>();
  setImageLayerFromPsd(bar.get(), container, u"scroll/bar", math::Point3(0.0f, 0.0f, 0.0f));
  setImageLayerFromPsd(slider.get(), container, u"scroll/slider_in", math::Point3(0.0f, 0.0f, 0.0f));
  if (const base::ImageInfo* info = findPsdLayer(container, u"scroll/slider_in")) {
    sliderWidth = info->width;
    sliderHeight = info->height;
  }
  // As with the tabs, the loaded picture's size replaces the layout's, so that press tests the
  // area actually drawn.
  if (render::Image* image = slider->GetImage()) {
    sliderWidth = static_cast<float>(image->GetWidth());
    sliderHeight = static_cast<float>(image->GetHeight());
  }
  root->AddChild(bar.get());
  root->AddChild(slider.get());
  slider->SetPositionY(kTrackTop - kSliderReach);
  attachToBoard(root.get());
}

ShopScrollBar::~ShopScrollBar() {
  detachLayer(root.get());
  slider.reset();
  bar.reset();
  root.reset();
}

void ShopScrollBar::press(int32_t x, int32_t y) {
  const math::Point3& p = slider->GetPosition();
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  // Only a press strictly inside the slider grabs it; a press elsewhere on the track does not move
  // it.
  if (p.x < fx && fx < p.x + sliderWidth && p.y < fy && fy < p.y + sliderHeight) dragState = kGrabbed;
}

void ShopScrollBar::drag(int32_t y) {
  if (dragState != kGrabbed) return;
  // The pointer's y becomes the slider's middle, held within the track. At y 300 the slider's top
  // is 270 and position is 49 / 243, about 0.2; at y 600 it stops at 494, with the top at 464 and
  // position 1.
  const float clamped = std::clamp(static_cast<float>(y), kTrackTop, kTrackBottom);
  slider->SetPositionY(clamped - kSliderReach);
  position = (clamped - kTrackTop) / kTrackLength;
}

void ShopScrollBar::reset() {
  slider->SetPositionY(kTrackTop - kSliderReach);
  position = 0.0f;
}

// The reverse of drag, for a position set by other means: 0.5 puts the slider's top at 121.5 + 251
// - 30 = 342.5. There is no clamp here, so position must already lie between 0 and 1.
void ShopScrollBar::showPosition() { slider->SetPositionY(position * kTrackLength + kTrackTop - kSliderReach); }

// This is the slider's top edge, which lies kSliderReach above the middle that position is
// measured by.
float ShopScrollBar::sliderY() const { return slider->GetPosition().y; }
