#include "corvex/scene/TextLayer.h"

#include "corvex/render/Font.h"
#include "corvex/scene/LeafDraw.h"

namespace layer {

TextLayer::TextLayer(const resource::ResourceHandle& font, const std::u16string& text, float maxWidth, float indent,
                     int32_t align, uint8_t justifyLetters)
    : mFont(font), mText(text) {
  mStyle.maxWidth = maxWidth;
  mStyle.indent = indent;
  mStyle.align = align;
  mStyle.justifyLetters = justifyLetters;
  mHasHitRect = true;
  mHitRectValid = false;
}

TextLayer::~TextLayer() { mFont.Release(); }

render::Font* TextLayer::GetFont() const { return static_cast<render::Font*>(mFont.Get()); }

void TextLayer::SetText(const std::u16string& text) {
  mText = text;
  mHitRectValid = false;
}

void TextLayer::SetFont(const resource::ResourceHandle& font) {
  mFont = font;
  mHitRectValid = false;
}

CXResultEnum TextLayer::DrawSelf(render::Graphics* graphics) {
  render::Font* font = GetFont();
  if (font == nullptr || mText.empty() || graphics == nullptr) return CX_OK;
  LeafDrawState state(graphics, this);
  // Put back whatever the context had, null included: it must not keep a font this layer
  // may release.
  render::Font* previous = graphics->mFont;
  graphics->mFont = font;
  {
    auto command = graphics->DrawText(mText);
    command->style = mStyle;
    command->style.fitWidthToText = mSecondStyleFlag;
    command->hAlign = mHorizontalAlign;
    command->vAlign = mVerticalAlign;
  }
  graphics->mFont = previous;
  return CX_OK;
}

math::AABox TextLayer::MeasureText() const {
  math::AABox box;
  render::Font* font = GetFont();
  if (font == nullptr || mText.empty()) return box;
  {
    // The command measures when it goes, before box is read.
    auto command = font->MakeTextParam(mText);
    command->style = mStyle;
    command->style.fitWidthToText = mSecondStyleFlag;
    command->hAlign = mHorizontalAlign;
    command->vAlign = mVerticalAlign;
    command->boxOut = &box;
  }
  return box;
}

void TextLayer::UpdateHitRect() { mHitRect = MeasureText(); }

void TextLayer::AlignToPixels() {
  const math::AABox box = MeasureText();
  // Nothing measured (no font or no text): the empty box's extremes would throw the layer
  // to the origin.
  if (box.IsEmpty()) return;
  const float x = math::Floor(mPosition.x + box.min.x) - box.min.x;
  if (x != mPosition.x) {
    mPosition.x = x;
    mTransformDirty = true;
    mBoundsValid = false;
  }
  const float y = math::Floor(mPosition.y + box.min.y) - box.min.y;
  if (y != mPosition.y) {
    mPosition.y = y;
    mTransformDirty = true;
    mBoundsValid = false;
  }
}

}  // namespace layer
