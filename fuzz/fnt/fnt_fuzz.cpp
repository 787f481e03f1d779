// Bitmap-font reader under arbitrary bytes, then a layout of a fixed text with whatever
// glyphs were read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "corvex/render/BMFontParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Only the addresses of these bytes are used, as page pointers that differ from each other; no
  // image lies behind them. The count wraps, so a 65th page gets the address of the first again.
  static char pages[64];
  size_t loaded = 0;
  render::BMFontInfo info;
  render::ParseBMFontXml(reinterpret_cast<const char*>(data), size, 1.0f, 1.0f, info,
                         [&](const std::string&, render::Image*& out) {
                           out = reinterpret_cast<render::Image*>(&pages[loaded++ % 64]);
                           return CX_OK;
                         });
  static const std::u16string text = u"ab cd\nefg hij klmno\tpq rs";
  render::TextStyle style;
  style.maxWidth = 40.0f;
  style.indent = 3.0f;
  style.fallbackChar = u'a';
  auto fallback = info.glyphs.find(style.fallbackChar);
  // fb points into info.glyphs, so the map must stay unchanged while the layout calls use it. It
  // is null when the input defines no 'a'.
  const render::BMFontGlyph* fb = fallback == info.glyphs.end() ? nullptr : &fallback->second;
  render::BMFontLines lines;
  render::SplitLines(info.glyphs, text.data(), text.size(), style, fb, lines);
  render::BMFontPageRuns runs;
  render::CountPageRuns(info.glyphs, text.data(), text.size(), style, fb, runs);
  float w = 0, h = 0;
  // This comes before the loop because PlaceLine takes the block width w.
  render::MeasureBlock(lines, style, info.size, info.size, w, h);
  for (size_t i = 0; i < lines.size(); ++i) {
    render::PlaceLine(lines[i], style, w);
    // The text has 25 characters: a line with first 20 and count 5 just passes, and one more stops
    // the run.
    if (lines[i].first + lines[i].count > text.size()) __builtin_trap();  // a line past the text
  }
  return 0;
}
