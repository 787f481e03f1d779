#pragma once

#include <string>

#include "corvex/foundation/Result.h"
#include "corvex/render/DrawParam.h"
#include "corvex/render/TextStyle.h"
#include "corvex/resource/Resource.h"

namespace render {

class Graphics;

// The font interface (a named resource): metrics, layout and drawing of a wide text.
class Font : public resource::Resource {
 public:
  Font() = default;
  ~Font() override = default;

  virtual float GetBaseLine() const { return mBaseLine; }
  virtual float GetDescent() const { return mSize - mBaseLine; }
  virtual float GetSize() const { return mSize; }
  virtual float GetLineHeight() const { return mSize + mLeading; }
  virtual float GetLeading() const { return mLeading; }
  // Lays the text out; draws it when a context is given; the block size goes to the
  // outputs (either may be null).
  virtual CXResultEnum DrawText(Graphics* graphics, DrawTextParam* param, const std::u16string& text,
                                const TextStyle& style, float* width, float* height) = 0;
  virtual bool HasGlyph(char16_t c) const = 0;

  // A text command of this font without a context: it only measures.
  DrawUntransformedParam<DrawTextParam> MakeTextParam(const std::u16string& text) {
    return DrawUntransformedParam<DrawTextParam>(DrawTextParam(nullptr, this, &text));
  }

 protected:
  float mBaseLine = 0.0f;
  float mSize = 0.0f;
  float mLeading = 0.0f;
};

}  // namespace render
