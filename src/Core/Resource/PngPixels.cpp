#include "Core/Resource/PngPixels.h"

#include <cstdlib>
#include <cstring>
#include <span>

namespace render {

namespace {

struct Pass {
  uint32_t x0, dx, y0, dy;
};
// Interlaced pictures come in seven passes: first column and step, first row and step.
constexpr Pass kSevenPasses[7] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                  {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
constexpr Pass kOnePass[1] = {{0, 1, 0, 1}};

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// One row (without its filter byte) back to its bytes; prior is the pass's row above, or
// null for its first row.
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
  switch (filter) {
    case 1:
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      if (prior)
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      break;
    case 3:
      for (size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0, up = prior ? prior[i] : 0;
        row[i] = static_cast<uint8_t>(row[i] + ((left + up) >> 1));
      }
      break;
    case 4:
      for (size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0, up = prior ? prior[i] : 0;
        const int corner = prior && i >= bpp ? prior[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + Paeth(left, up, corner));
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

bool PngToRgba(const PngLayout& layout, std::vector<uint8_t>& rows, std::vector<uint8_t>& rgba) {
  static const uint32_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const uint32_t w = layout.width, h = layout.height, depth = layout.depth;
  if (layout.colour > 6 || kChannels[layout.colour] == 0 || w == 0 || h == 0) return false;
  const uint32_t channels = kChannels[layout.colour];
  const size_t bitsPerPixel = static_cast<size_t>(channels) * depth;
  const size_t bpp = bitsPerPixel < 8 ? 1 : bitsPerPixel / 8;  // the filters' byte distance
  const size_t entries = layout.palette.size() / 3;
  const std::string_view trns = layout.transparency;
  // A grey or RGB value the transparency chunk makes see-through, at the file's depth.
  const bool keyed = (layout.colour == 0 && trns.size() == 2) || (layout.colour == 2 && trns.size() == 6);
  const uint32_t key[3] = {keyed ? Be16(trns, 0) : 0, keyed && trns.size() == 6 ? Be16(trns, 2) : 0,
                           keyed && trns.size() == 6 ? Be16(trns, 4) : 0};

  rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  size_t at = 0;
  for (const Pass& p : layout.interlaced ? std::span<const Pass>(kSevenPasses) : std::span<const Pass>(kOnePass)) {
    const uint32_t pw = w > p.x0 ? (w - p.x0 + p.dx - 1) / p.dx : 0;
    const uint32_t ph = h > p.y0 ? (h - p.y0 + p.dy - 1) / p.dy : 0;
    if (pw == 0 || ph == 0) continue;
    const size_t rowBytes = (pw * bitsPerPixel + 7) / 8;
    const uint8_t* prior = nullptr;
    for (uint32_t j = 0; j < ph; ++j) {
      if (rows.size() - at < rowBytes + 1) return false;
      const uint8_t filter = rows[at];
      uint8_t* row = rows.data() + at + 1;
      if (filter > 4) return false;
      Unfilter(filter, row, prior, rowBytes, bpp);
      prior = row;
      at += rowBytes + 1;

      const uint32_t y = p.y0 + j * p.dy;
      uint8_t* out = rgba.data() + (static_cast<size_t>(y) * w + p.x0) * 4;
      const size_t step = static_cast<size_t>(p.dx) * 4;
      if (depth == 8 && p.dx == 1 && (layout.colour == 6 || (layout.colour == 2 && !keyed))) {
        if (layout.colour == 6) {
          std::memcpy(out, row, rowBytes);
        } else {
          for (uint32_t i = 0; i < pw; ++i, out += 4, row += 3) {
            std::memcpy(out, row, 3);
            out[3] = 255;
          }
        }
        continue;
      }
      const Samples s(row, depth);
      for (uint32_t i = 0; i < pw; ++i, out += step) {
        const size_t c = static_cast<size_t>(i) * channels;
        switch (layout.colour) {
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
            std::memcpy(out, layout.palette.data() + index * 3, 3);
            out[3] = index < trns.size() ? static_cast<uint8_t>(trns[index]) : 255;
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
    }
  }
  return at == rows.size();
}

}  // namespace render
