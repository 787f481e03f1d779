#pragma once

#include <cstdint>
#include <string>

#include "corvex/render/TextStyle.h"
#include "corvex/resource/ResourceHandle.h"
#include "corvex/scene/Layer.h"

namespace render {
class Font;
}

namespace layer {

// Draws a text in a bitmap font; the whole text box takes hits.
class TextLayer : public Layer {
 public:
  // The four values go to the style's max width, first-line indent, alignment and first
  // flag; the rest of the style keeps its defaults.
  TextLayer(const resource::ResourceHandle& font, const std::u16string& text, float maxWidth, float indent,
            int32_t align, uint8_t justifyLetters);
  ~TextLayer() override;

  CXResultEnum DrawSelf(render::Graphics* graphics) override;
  void UpdateHitRect() override;
  bool HitTestPoint(const math::Point3& /*local*/) override { return true; }

  // Both measure again at the next bounds update; the old font handle is released.
  void SetText(const std::u16string& text);
  void SetFont(const resource::ResourceHandle& font);
  // Puts the text's top-left corner on a whole pixel.
  void AlignToPixels();
  // The text's box relative to the layer; empty without a font or a text.
  math::AABox MeasureText() const;

  void SetAlignment(int32_t horizontal, int32_t vertical) {
    mHorizontalAlign = horizontal;
    mVerticalAlign = vertical;
    mHitRectValid = false;
  }
  void SetStyle(const render::TextStyle& style) {
    mStyle = style;
    mHitRectValid = false;
  }
  void SetSecondStyleFlag(uint8_t flag) {
    mSecondStyleFlag = flag;
    mHitRectValid = false;
  }
  render::Font* GetFont() const;
  const resource::ResourceHandle& GetFontHandle() const { return mFont; }
  const std::u16string& GetText() const { return mText; }
  const render::TextStyle& GetStyle() const { return mStyle; }
  int32_t GetHorizontalAlign() const { return mHorizontalAlign; }
  int32_t GetVerticalAlign() const { return mVerticalAlign; }

 private:
  resource::ResourceHandle mFont;
  std::u16string mText;
  render::TextStyle mStyle;
  int32_t mHorizontalAlign = 0;
  int32_t mVerticalAlign = 0;
  uint8_t mSecondStyleFlag = 0;
};

}  // namespace layer
