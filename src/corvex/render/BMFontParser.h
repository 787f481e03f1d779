// Reader of the XML ".fnt" bitmap font description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvex/foundation/Result.h"
#include "corvex/render/BMFontLayout.h"

namespace render {

class Image;

// Everything a ".fnt" file gives. Only size, base line, glyphs and pages are used for drawing.
struct BMFontInfo {
  std::string face;
  uint8_t bold = 0, italic = 0;
  std::string charset;
  float stretch = 0.0f;
  uint8_t smooth = 0;
  uint32_t antialiasing = 0;
  int32_t padding[4] = {0, 0, 0, 0};
  float spacing[2] = {0.0f, 0.0f};
  uint32_t outline = 0;
  float size = 0.0f;
  float base = 0.0f;
  float lineHeight = 0.0f;
  float scaleWidth = 0.0f, scaleHeight = 0.0f;
  BMFontGlyphMap glyphs;
  std::vector<Image*> pages;  // one per page id
};

// Loads one page image given its file name (UTF-8, as written in the file).
using BMFontPageLoader = std::function<CXResultEnum(const std::string& file, Image*& out)>;

// Parses text (size bytes, need not be terminated). appScale scales every metric, fontScale
// says how much larger the page images are than the file's coordinates. On failure the
// result is non-zero and out keeps what was read so far (pages already loaded included).
CXResultEnum ParseBMFontXml(const char* text, size_t size, float appScale, float fontScale, BMFontInfo& out,
                            const BMFontPageLoader& loadPage);

}  // namespace render
