#pragma once

#include <map>
#include <string>
#include <vector>

#include "corvex/foundation/Math.h"
#include "corvex/foundation/Result.h"
#include "corvex/resource/ResourceHandle.h"

namespace render {
class Font;
class Graphics;
class Image;
}  // namespace render

// One measured piece of an attributed line.
class AttributedChunk {
 public:
  AttributedChunk() = default;
  virtual ~AttributedChunk() = default;
  AttributedChunk(const AttributedChunk&) = delete;
  AttributedChunk& operator=(const AttributedChunk&) = delete;

  // Draws with the left edge on the transform's origin, centred vertically on it.
  virtual CXResultEnum draw(render::Graphics* /*graphics*/, const math::Transform2D& /*transform*/) { return CX_OK; }

  float width = 0.0f;
};

// A run of text; measured in the font with the default text style.
class AttributedStringChunk : public AttributedChunk {
 public:
  AttributedStringChunk(const std::u16string& text, render::Font* font);
  CXResultEnum draw(render::Graphics* graphics, const math::Transform2D& transform) override;

  std::u16string text;
};

// One icon picture (not owned); as wide as the image.
class AttributedImageChunk : public AttributedChunk {
 public:
  explicit AttributedImageChunk(render::Image* icon);
  CXResultEnum draw(render::Graphics* graphics, const math::Transform2D& transform) override;

  render::Image* image = nullptr;
};

// A one-line text whose icon characters show small pictures ("$" a coin, "#" a gem), drawn
// centred on the transform's origin.
class AttributedString {
 public:
  AttributedString() = default;
  ~AttributedString();
  AttributedString(const AttributedString&) = delete;
  AttributedString& operator=(const AttributedString&) = delete;

  // A character given twice keeps the later image.
  void setIcon(char16_t character, render::Image* image);
  // Cuts the text into chunks for the current font and icons; needs a font.
  void build();
  CXResultEnum draw(render::Graphics* graphics, const math::Transform2D& transform);

  std::u16string text;
  std::vector<AttributedChunk*> chunks;
  resource::ResourceHandle font;
  std::map<char16_t, render::Image*> icons;

 private:
  void clearChunks();
};
