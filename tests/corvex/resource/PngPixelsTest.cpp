// Every PNG comes out of the wrapper as the image library gives it for the file as it stands:
// the wrapper hands the library the picture data its check inflated, in stored blocks.
#include <IL/il.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvex/files/Stream.h"
#include "corvex/resource/ImageData.h"
#include "corvex/resource/TexturePixels.h"
#include "imagewriter/ImageWriters.h"

namespace {

// The library's pixels for the file, as A R G B values, top row first.
std::vector<uint32_t> LibraryPixels(const std::string& file) {
  static const bool started = [] {  // the wrapper keeps the library up as well: never shut down
    ilInit();
    return true;
  }();
  (void)started;
  ILuint name = 0;
  ilGenImages(1, &name);
  ilBindImage(name);
  std::vector<uint32_t> out;
  if (ilLoadL(IL_PNG, file.data(), static_cast<ILuint>(file.size())) == IL_TRUE &&
      ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) == IL_TRUE) {
    const ILint w = ilGetInteger(IL_IMAGE_WIDTH), h = ilGetInteger(IL_IMAGE_HEIGHT);
    const bool flipped = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
    const ILubyte* p = ilGetData();
    for (ILint y = 0; y < h; ++y)
      for (ILint x = 0; x < w; ++x) {
        const ILubyte* q = p + (static_cast<size_t>(flipped ? h - 1 - y : y) * w + x) * 4;
        out.push_back(static_cast<uint32_t>(q[3]) << 24 | q[0] << 16 | q[1] << 8 | q[2]);
      }
  }
  while (ilGetError() != IL_NO_ERROR) {
  }
  ilDeleteImages(1, &name);
  return out;
}

// The wrapper's pixels for the file, as A R G B values, top row first.
std::vector<uint32_t> WrapperPixels(const std::string& file, uint32_t width, uint32_t height) {
  base::MemoryStream stream(file.data(), static_cast<uint32_t>(file.size()));
  render::ImageDataDevil data;
  resource::TexturePixels pixels;
  if (data.ReadHeader(&stream, u".png") != CX_OK) {
    ADD_FAILURE() << "the header is refused";
    return {};
  }
  if (pixels.Load(&data, 4) != CX_OK) {
    ADD_FAILURE() << "the pixels do not load";
    return {};
  }
  std::vector<uint32_t> got;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) got.push_back(pixels.GetPixel(x, y));
  return got;
}

struct Case {
  const char* what;
  int colour, depth;
  bool interlaced = false;
  int filter = 0;
  bool keyed = false;  // a tRNS chunk
  uint32_t width = 13, height = 11;
  double gamma = 0;
  bool outOfPalette = false;
};

imagetest::PngRaw Layout(const Case& c) {
  imagetest::PngRaw p;
  p.width = c.width;
  p.height = c.height;
  p.depth = c.depth;
  p.colour = c.colour;
  p.interlaced = c.interlaced;
  p.filter = c.filter;
  p.gamma = c.gamma;
  p.background = true;
  static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const uint32_t bits = static_cast<uint32_t>(kChannels[c.colour] * c.depth);
  const uint32_t entries = c.colour == 3 ? (c.depth == 8 ? 200u : (1u << c.depth) - 1) : 0;
  uint32_t seed = 12345u + static_cast<uint32_t>(c.colour * 31 + c.depth);
  const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (uint32_t y = 0; y < c.height; ++y) {
    std::vector<uint8_t> row((c.width * bits + 7) / 8);
    for (uint8_t& b : row) b = static_cast<uint8_t>(next());
    if (c.colour == 3) {  // indexes within the palette
      for (uint32_t x = 0; x < c.width; ++x) {
        const uint32_t bit = x * bits, index = next() % (c.outOfPalette && x == 3 ? 256 : entries);
        if (c.depth == 8) row[x] = static_cast<uint8_t>(c.outOfPalette && x == 3 ? 250 : index);
        else
          row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~(((1u << bits) - 1) << (8 - bits - bit % 8))) |
                                              index << (8 - bits - bit % 8));
      }
    }
    p.rows.push_back(row);
  }
  for (uint32_t i = 0; i < entries * 3; ++i) p.palette.push_back(static_cast<uint8_t>(next()));
  if (c.keyed) {
    if (c.colour == 3) {
      for (uint32_t i = 0; i < entries / 2 + 1; ++i) p.transparency.push_back(static_cast<uint8_t>(next()));
    } else {
      // The key is the first pixel's value, so some pixels match it.
      const std::vector<uint8_t>& first = p.rows[0];
      for (int s = 0; s < (c.colour == 2 ? 3 : 1); ++s) {
        uint32_t v = c.depth == 16  ? first[2 * s] << 8 | first[2 * s + 1]
                     : c.depth == 8 ? first[s]
                                    : first[0] >> (8 - c.depth);
        p.transparency.push_back(static_cast<uint8_t>(v >> 8));
        p.transparency.push_back(static_cast<uint8_t>(v));
      }
      p.rows[2] = p.rows[0];
    }
  }
  return p;
}

TEST(PngPixels, EveryLayoutComesOutAsTheLibraryGivesIt) {
  std::vector<Case> cases;
  const int kFilters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH, 0};
  for (int filter : kFilters) {
    cases.push_back({"rgba 8 by filter", 6, 8, false, filter});
    cases.push_back({"rgb 16 by filter", 2, 16, false, filter});
  }
  for (bool interlaced : {false, true}) {
    for (int depth : {1, 2, 4, 8, 16}) {
      cases.push_back({"grey", 0, depth, interlaced});
      cases.push_back({"grey keyed", 0, depth, interlaced, 0, true});
      if (depth <= 8) cases.push_back({"palette", 3, depth, interlaced});
      if (depth <= 8) cases.push_back({"palette with alphas", 3, depth, interlaced, 0, true});
    }
    for (int depth : {8, 16}) {
      cases.push_back({"rgb", 2, depth, interlaced});
      cases.push_back({"rgb keyed", 2, depth, interlaced, 0, true});
      cases.push_back({"grey alpha", 4, depth, interlaced});
      cases.push_back({"rgba", 6, depth, interlaced});
    }
  }
  // Smaller than some of the seven passes.
  cases.push_back({"rgba 1 x 1 interlaced", 6, 8, true, 0, false, 1, 1});
  cases.push_back({"grey 3 x 2 interlaced", 0, 1, true, 0, false, 3, 2});
  // A gamma the library applies, a palette index without an entry.
  cases.push_back({"rgba with gamma", 6, 8, false, 0, false, 13, 11, 0.5});
  cases.push_back({"palette index past the palette", 3, 8, false, 0, false, 13, 11, 0, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " depth " + std::to_string(c.depth) + (c.interlaced ? " interlaced" : "") +
                 " filter " + std::to_string(c.filter));
    const std::string file = imagetest::WritePngRaw(Layout(c));
    ASSERT_FALSE(file.empty());
    if (c.outOfPalette) {
      // The library would look the colour up past its palette: the picture is refused.
      base::MemoryStream stream(file.data(), static_cast<uint32_t>(file.size()));
      render::ImageDataDevil data;
      EXPECT_EQ(data.ReadHeader(&stream, u".png"), CX_FAIL);
      continue;
    }
    const std::vector<uint32_t> got = WrapperPixels(file, c.width, c.height);
    const std::vector<uint32_t> expected = LibraryPixels(file);
    ASSERT_EQ(expected.size(), static_cast<size_t>(c.width) * c.height);
    EXPECT_EQ(got, expected);
  }
}

// The file with its picture data cut into IDAT chunks of `piece` bytes, `after` appended to
// the data (bytes behind the compressed stream).
std::string Rechunked(const std::string& png, size_t piece, const std::string& after) {
  const auto be32 = [](const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 | static_cast<uint8_t>(b[at + 3]);
  };
  const auto put32 = [](std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
  };
  std::string before, data, rest;
  for (size_t pos = 8; pos + 12 <= png.size();) {
    const uint32_t length = be32(png, pos);
    if (png.compare(pos + 4, 4, "IDAT") == 0) data += png.substr(pos + 8, length);
    else (data.empty() ? before : rest) += png.substr(pos, 12 + length);
    pos += 12 + length;
  }
  data += after;
  std::string chunks;
  for (size_t at = 0; at < data.size(); at += piece) {
    const std::string body = "IDAT" + data.substr(at, piece);
    put32(chunks, static_cast<uint32_t>(body.size() - 4));
    chunks += body;
    put32(chunks, static_cast<uint32_t>(
                      crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  }
  return png.substr(0, 8) + before + chunks + rest;
}

// Picture data over many chunks, or with bytes behind the compressed stream, comes out as it
// does from one chunk.
TEST(PngPixels, DataOverManyChunksComesOutAsFromOne) {
  const struct {
    Case layout;
    size_t piece;
    const char* after;
  } cases[] = {
      {{"rgba 8 in 5-byte chunks", 6, 8}, 5, ""},
      {{"grey 1 interlaced in 1-byte chunks", 0, 1, true}, 1, ""},
      {{"rgb 16 keyed in 64-byte chunks", 2, 16, false, 0, true}, 64, ""},
      {{"rgba 8 with bytes behind its data", 6, 8}, 7, "\x01\x02\x03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout.what);
    const std::string one = imagetest::WritePngRaw(Layout(c.layout));
    ASSERT_FALSE(one.empty());
    const std::vector<uint32_t> got = WrapperPixels(Rechunked(one, c.piece, c.after), c.layout.width, c.layout.height);
    const std::vector<uint32_t> expected = LibraryPixels(one);
    ASSERT_EQ(expected.size(), static_cast<size_t>(c.layout.width) * c.layout.height);
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
