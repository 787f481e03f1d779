#pragma once
// PNG picture data after inflating, turned into the pixels the image library gives for the
// same file once converted to 8-bit R, G, B, A: the picture is inflated once, by the check
// that reads it before anything else does.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace render {

struct PngLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;   // bits per sample: 1, 2, 4, 8 or 16
  uint32_t colour = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  bool interlaced = false;
  std::string_view palette;       // the PLTE chunk's data: 3 bytes an entry
  std::string_view transparency;  // the tRNS chunk's data, empty without one
};

// rows: the inflated data (a filter byte at the start of every row, the seven passes one
// after the other when interlaced); it is unfiltered in place. rgba receives width x height
// pixels of 4 bytes, top row first. False when the data does not hold the rows the layout
// gives, or when a palette index has no entry (the library's business).
bool PngToRgba(const PngLayout& layout, std::vector<uint8_t>& rows, std::vector<uint8_t>& rgba);

// The rows of a picture in one pass and without a palette, decoded one at a time straight
// to where they go, with no picture-sized copy between; the layout's chunk data need not
// outlive it.
class PngRowReader {
 public:
  PngRowReader(const PngLayout& layout, std::vector<uint8_t>&& rows);
  // The next row, width x 4 bytes R, G, B, A, valid until the next call; null after the
  // last row, or for a layout this reader does not take.
  const uint8_t* Next();

 private:
  PngLayout layout_;
  std::string transparency_;
  std::vector<uint8_t> rows_;
  std::vector<uint8_t> out_;
  uint32_t row_ = 0;
};

}  // namespace render
