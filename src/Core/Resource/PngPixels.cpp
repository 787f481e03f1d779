#include "Core/Resource/PngPixels.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

namespace render {

namespace {

struct Pass {
  uint32_t x0, dx, y0, dy;
};
// Interlaced pictures come in seven passes: first column and step, first row and step.
constexpr Pass kSevenPasses[7] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                  {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
constexpr Pass kOnePass[1] = {{0, 1, 0, 1}};

// The predictor of the left (a), upper (b) and upper-left (c) bytes, in the form that
// needs no branch per byte: |p - a| = |b - c|, |p - b| = |a - c|, |p - c| = |a + b - 2c|.
inline int Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// One row (without its filter byte) back to its bytes; prior is the pass's row above, or
// null for its first row (a row of zeros). The first pixel's bytes have no left neighbour.
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
  const size_t first = bpp < n ? bpp : n;
  switch (filter) {
    case 1:
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      if (prior)
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      break;
    case 3:
      if (prior) {
        for (size_t i = 0; i < first; ++i) row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
        for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
      } else {
        for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - bpp] >> 1));
      }
      break;
    case 4:
      if (prior) {
        for (size_t i = 0; i < first; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
        for (size_t i = bpp; i < n; ++i)
          row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - bpp], prior[i], prior[i - bpp]));
      } else {  // with a row of zeros above, the predictor is the left byte
        for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      }
      break;
    default:
      break;
  }
}

// Reads the samples of one unfiltered row.
class Samples {
 public:
  Samples(const uint8_t* row, uint32_t depth) : row_(row), depth_(depth) {}
  // Sample i at its own depth.
  uint32_t Raw(size_t i) const {
    if (depth_ == 8) return row_[i];
    if (depth_ == 16) return static_cast<uint32_t>(row_[2 * i]) << 8 | row_[2 * i + 1];
    const size_t bit = i * depth_;
    return (row_[bit / 8] >> (8 - depth_ - bit % 8)) & ((1u << depth_) - 1);
  }
  // Sample i as 8 bits: the high byte of 16, low depths spread over 0..255.
  uint8_t Byte(size_t i) const { return Scale(Raw(i)); }
  uint8_t Scale(uint32_t raw) const {
    if (depth_ == 16) return static_cast<uint8_t>(raw >> 8);
    if (depth_ == 8) return static_cast<uint8_t>(raw);
    return static_cast<uint8_t>(raw * 255u / ((1u << depth_) - 1));
  }

 private:
  const uint8_t* row_;
  uint32_t depth_;
};

uint32_t Be16(std::string_view s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 8 | static_cast<uint8_t>(s[at + 1]);
}

}  // namespace

namespace {

// What every row of a picture shares.
struct RowFormat {
  uint32_t channels, depth, colour;
  size_t bitsPerPixel, bpp;  // bpp: the filters' byte distance
  bool keyed;                // a grey or RGB value the transparency chunk makes see-through
  uint32_t key[3];           // at the file's depth
  std::string_view palette, transparency;
  size_t entries;

  // False for a layout no PNG has.
  bool From(const PngLayout& layout) {
    static const uint32_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    if (layout.colour > 6 || kChannels[layout.colour] == 0 || layout.width == 0 || layout.height == 0) return false;
    channels = kChannels[layout.colour];
    depth = layout.depth;
    colour = layout.colour;
    bitsPerPixel = static_cast<size_t>(channels) * depth;
    bpp = bitsPerPixel < 8 ? 1 : bitsPerPixel / 8;
    palette = layout.palette;
    transparency = layout.transparency;
    entries = palette.size() / 3;
    keyed = (colour == 0 && transparency.size() == 2) || (colour == 2 && transparency.size() == 6);
    key[0] = keyed ? Be16(transparency, 0) : 0;
    key[1] = keyed && transparency.size() == 6 ? Be16(transparency, 2) : 0;
    key[2] = keyed && transparency.size() == 6 ? Be16(transparency, 4) : 0;
    return true;
  }
  size_t RowBytes(uint32_t pixels) const { return (pixels * bitsPerPixel + 7) / 8; }

  // The n pixels of an unfiltered row as R, G, B, A, step bytes apart in out; false on a
  // palette index without an entry.
  bool Convert(const uint8_t* row, uint32_t n, uint8_t* out, size_t step) const {
    if (depth == 8 && step == 4 && (colour == 6 || (colour == 2 && !keyed))) {
      if (colour == 6) {
        std::memcpy(out, row, static_cast<size_t>(n) * 4);
      } else {
        for (uint32_t i = 0; i < n; ++i, out += 4, row += 3) {
          std::memcpy(out, row, 3);
          out[3] = 255;
        }
      }
      return true;
    }
    const Samples s(row, depth);
    for (uint32_t i = 0; i < n; ++i, out += step) {
      const size_t c = static_cast<size_t>(i) * channels;
      switch (colour) {
        case 0: {
          const uint32_t g = s.Raw(c);
          out[0] = out[1] = out[2] = s.Scale(g);
          out[3] = keyed && g == key[0] ? 0 : 255;
          break;
        }
        case 2: {
          const uint32_t r = s.Raw(c), g = s.Raw(c + 1), b = s.Raw(c + 2);
          out[0] = s.Scale(r);
          out[1] = s.Scale(g);
          out[2] = s.Scale(b);
          out[3] = keyed && r == key[0] && g == key[1] && b == key[2] ? 0 : 255;
          break;
        }
        case 3: {
          const uint32_t index = s.Raw(c);
          if (index >= entries) return false;
          std::memcpy(out, palette.data() + index * 3, 3);
          out[3] = index < transparency.size() ? static_cast<uint8_t>(transparency[index]) : 255;
          break;
        }
        case 4:
          out[0] = out[1] = out[2] = s.Byte(c);
          out[3] = s.Byte(c + 1);
          break;
        default:
          for (uint32_t k = 0; k < 4; ++k) out[k] = s.Byte(c + k);
          break;
      }
    }
    return true;
  }
};

}  // namespace

bool PngToRgba(const PngLayout& layout, std::vector<uint8_t>& rows, std::vector<uint8_t>& rgba) {
  RowFormat f;
  if (!f.From(layout)) return false;
  const uint32_t w = layout.width, h = layout.height;
  rgba.resize(static_cast<size_t>(w) * h * 4);
  size_t at = 0;
  for (const Pass& p : layout.interlaced ? std::span<const Pass>(kSevenPasses) : std::span<const Pass>(kOnePass)) {
    const uint32_t pw = w > p.x0 ? (w - p.x0 + p.dx - 1) / p.dx : 0;
    const uint32_t ph = h > p.y0 ? (h - p.y0 + p.dy - 1) / p.dy : 0;
    if (pw == 0 || ph == 0) continue;
    const size_t rowBytes = f.RowBytes(pw);
    const uint8_t* prior = nullptr;
    for (uint32_t j = 0; j < ph; ++j) {
      if (rows.size() - at < rowBytes + 1 || rows[at] > 4) return false;
      uint8_t* row = rows.data() + at + 1;
      Unfilter(rows[at], row, prior, rowBytes, f.bpp);
      prior = row;
      at += rowBytes + 1;
      const uint32_t y = p.y0 + j * p.dy;
      if (!f.Convert(row, pw, rgba.data() + (static_cast<size_t>(y) * w + p.x0) * 4, static_cast<size_t>(p.dx) * 4))
        return false;
    }
  }
  return at == rows.size();
}

PngRowReader::PngRowReader(const PngLayout& layout, std::vector<uint8_t>&& rows)
    : layout_(layout), transparency_(layout.transparency), rows_(std::move(rows)) {
  layout_.palette = {};
  layout_.transparency = transparency_;
  out_.resize(static_cast<size_t>(layout.width) * 4);
}

const uint8_t* PngRowReader::Next() {
  RowFormat f;
  if (layout_.interlaced || layout_.colour == 3 || !f.From(layout_) || row_ >= layout_.height) return nullptr;
  const size_t rowBytes = f.RowBytes(layout_.width);
  const size_t at = static_cast<size_t>(row_) * (rowBytes + 1);
  if (rows_.size() < at + rowBytes + 1 || rows_[at] > 4) return nullptr;
  uint8_t* row = rows_.data() + at + 1;
  Unfilter(rows_[at], row, row_ > 0 ? row - rowBytes - 1 : nullptr, rowBytes, f.bpp);
  ++row_;
  // 8-bit RGBA rows are the pixels as they stand.
  if (f.colour == 6 && f.depth == 8) return row;
  f.Convert(row, layout_.width, out_.data(), 4);
  return out_.data();
}

}  // namespace render
