#pragma once
// Small picture files written by the tests themselves. Pixels are given as A R G B values,
// top row first.
#include <cstdint>
#include <string>
#include <vector>

namespace imagetest {

// 8-bit RGBA PNG, its rows in one pass or interlaced in seven.
std::string WritePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool interlaced = false);
// Any PNG layout: rows already packed at the file's depth (16-bit samples high byte first),
// one filter for every row (a PNG_FILTER_* flag, or 0 for the library's choice), and the
// palette, transparency, background and gamma chunks when given. Palette indexes are
// written as given, also past the palette.
struct PngRaw {
  uint32_t width = 1, height = 1;
  int depth = 8, colour = 6;
  bool interlaced = false;
  int filter = 0;
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint8_t> palette;       // R G B per entry
  std::vector<uint8_t> transparency;  // palette alphas, or the grey / RGB key as 16-bit samples
  bool background = false;
  double gamma = 0;  // a gAMA chunk when not 0
};
std::string WritePngRaw(const PngRaw& p);
std::string WriteJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
// Palette GIF; pixels with alpha 0 use the transparent index. A clear code comes before
// every pair of pixels, so with an odd number of pixels the last one follows a clear code,
// which the decoder wrapper refuses (the image library fails on it).
std::string WriteGif(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
// Uncompressed 32-bit TGA, stored top-down or bottom-up.
std::string WriteTga(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool bottomUp);
// BMP with 24 or 32 bits per pixel, rows stored bottom-up (positive height) or top-down.
std::string WriteBmp(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, int bits, bool bottomUp);

}  // namespace imagetest
