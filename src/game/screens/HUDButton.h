#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "corvex/resource/ResourceHandle.h"
#include "corvex/scene/Layer.h"

namespace file {
class ImageContainer;
}
namespace layer {
class ImageLayer;
class TextLayer;
}  // namespace layer
namespace render {
class Graphics;
class Image;
}  // namespace render
class BrimFrameEntry;

// Cuts a wide text into tokens at one separator; every token is trimmed of blanks and tabs.
class WideTokenizer {
 public:
  WideTokenizer(const std::u16string& text, char16_t separator, bool skipEmpty);
  // The next token; false (and the output untouched) when none is left.
  bool next(std::u16string& token);

 private:
  std::u16string text_;
  char16_t separator_;
  size_t cursor_ = 0;
  bool skipEmpty_;
  bool done_ = false;
};

// Root of the buttons that windows keep in a list and test themselves.
class HUDButton {
 public:
  HUDButton();
  virtual ~HUDButton();
  HUDButton(const HUDButton&) = delete;
  HUDButton& operator=(const HUDButton&) = delete;

  virtual void draw(render::Graphics* /*graphics*/) {}
  virtual void update(float dt) { time += dt; }
  virtual bool clickTest(int32_t /*x*/, int32_t /*y*/) { return false; }
  virtual bool hitTest(int32_t /*x*/, int32_t /*y*/) { return false; }
  virtual void press(int32_t /*x*/, int32_t /*y*/) {}
  virtual void release(int32_t /*x*/, int32_t /*y*/) {}
  virtual void move(int32_t /*x*/, int32_t /*y*/) {}

  resource::ResourceHandle font;
  uint8_t visible = 0;
  float time = 0.0f;
  float xOffset = 0.0f;
  int32_t hover = 0;
  float scale = 1.0f;
  static constexpr int32_t kNormal = 0;
  static constexpr int32_t kPressed = 1;
  int32_t state = kNormal;  // subclasses may keep their own states here
  int32_t index = 0;
  std::u16string name;
  float centreX = 0.0f;
  float centreY = 0.0f;
  std::u16string label;
  float labelRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// A styled button of a layout group "button/<style>_<name>": the layer "pos" inside the
// group places it, an optional "label" layer places its caption, and the style's shared
// images "button/<style>_normal" and "button/<style>_over" draw it. Grows while hovered.
class HUDButtonOver : public HUDButton {
 public:
  HUDButtonOver(file::ImageContainer* container, const std::u16string& group);
  ~HUDButtonOver() override;

  void draw(render::Graphics* graphics) override;
  // Grows by dt / 2 up to 1.1 while hovered, shrinks by dt down to 1.0 otherwise.
  void update(float dt) override;
  // Shown and inside the current frame's rectangle (edges in), moved by the x offset.
  bool hitTest(int32_t x, int32_t y) override;
  void press(int32_t x, int32_t y) override { state = hitTest(x, y) ? kPressed : kNormal; }
  void release(int32_t /*x*/, int32_t /*y*/) override { state = kNormal; }
  void move(int32_t x, int32_t y) override { hover = hitTest(x, y) ? 1 : 0; }

  BrimFrameEntry* frame() const { return state == kPressed ? pressedFrame.get() : normalFrame.get(); }

  std::unique_ptr<BrimFrameEntry> normalFrame;
  std::unique_ptr<BrimFrameEntry> pressedFrame;
  uint8_t hasLabel = 0;
};

// A button made of scene layers: the normal and the second image about the button's
// origin, and a caption above them.
class HUDLayerButton : public layer::Layer {
 public:
  // The entries' images are shared, not taken.
  HUDLayerButton(const BrimFrameEntry& normal, const BrimFrameEntry& second, const std::u16string& caption);
  ~HUDLayerButton() override;

  // Shown and strictly inside the normal image's rectangle.
  bool hitTestButton(int32_t x, int32_t y) const;
  void hover(int32_t x, int32_t y) { hovered = hitTestButton(x, y) ? 1 : 0; }
  // Grows by dt up to 1.1 while hovered, shrinks by dt / 2 down to 1.0 otherwise.
  void update(float dt);
  virtual void click(int32_t /*x*/, int32_t /*y*/) {}

  render::Image* normalImage = nullptr;
  render::Image* secondImage = nullptr;
  std::unique_ptr<layer::ImageLayer> normalLayer;  // children
  std::unique_ptr<layer::ImageLayer> secondLayer;
  std::unique_ptr<layer::TextLayer> textLayer;
  uint8_t hovered = 0;
  float scale = 1.0f;
  // The normal image's size, as the layout gives it.
  float imageWidth = 0.0f;
  float imageHeight = 0.0f;
};
