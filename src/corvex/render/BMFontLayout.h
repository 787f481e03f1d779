// Device-free part of the bitmap font: glyph records, line breaking, page runs and the
// block size. The drawing font (BMFont) runs these before it writes any vertex.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "corvex/render/TextStyle.h"

namespace render {

struct BMFontGlyph {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;  // in the page image
  float xOffset = 0.0f, yOffset = 0.0f;                   // pen to the quad's top-left
  float xAdvance = 0.0f;
  uint32_t page = 0;
  uint32_t channel = 0;
  std::map<char16_t, float> kerning;  // previous character -> amount

  float KerningAfter(char16_t previous) const {
    auto it = kerning.find(previous);
    return it == kerning.end() ? 0.0f : it->second;
  }
};

using BMFontGlyphMap = std::map<char16_t, BMFontGlyph>;

struct BMFontLine {
  float width = 0.0f;
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t spaces = 0;
  float offset = 0.0f;
  uint8_t justify = 0;
};

struct BMFontPageRun {
  uint32_t glyphs = 0;
  uint32_t page = 0;
};

// The first N entries live inside the object (on the caller's stack); only the entries beyond
// those go to a growable overflow array.
template <typename T, size_t N>
class BMFontList {
 public:
  void push_back(const T& v) {
    if (size_ < N) fixed_[size_] = v;
    else overflow_.push_back(v);
    ++size_;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](size_t i) const { return i < N ? fixed_[i] : overflow_[i - N]; }
  void clear() {
    size_ = 0;
    overflow_.clear();
  }

 private:
  std::array<T, N> fixed_{};
  std::vector<T> overflow_;
  size_t size_ = 0;
};

using BMFontLines = BMFontList<BMFontLine, 1024>;
using BMFontPageRuns = BMFontList<BMFontPageRun, 256>;

// The glyph that draws c: the font's own, else the fallback, else null.
const BMFontGlyph* FindGlyph(const BMFontGlyphMap& glyphs, char16_t c, const BMFontGlyph* fallback);

// Word wrap, explicit breaks, indents; see the line fields above.
void SplitLines(const BMFontGlyphMap& glyphs, const char16_t* text, size_t length, const TextStyle& style,
                const BMFontGlyph* fallback, BMFontLines& lines);

// Consecutive drawable glyphs of one page form one run.
void CountPageRuns(const BMFontGlyphMap& glyphs, const char16_t* text, size_t length, const TextStyle& style,
                   const BMFontGlyph* fallback, BMFontPageRuns& runs);

// Block width and height of laid-out lines.
void MeasureBlock(const BMFontLines& lines, const TextStyle& style, float size, float lineHeight, float& width,
                  float& height);

// Start x of a line and the extras that justification spreads over it.
struct BMFontLineStart {
  float x = 0.0f;
  float spaceExtra = 0.0f;
  float letterExtra = 0.0f;
};
BMFontLineStart PlaceLine(const BMFontLine& line, const TextStyle& style, float blockWidth);

inline bool IsSpaceChar(char16_t c) { return c == 32 || c == 9; }

}  // namespace render
