/*
 * Encodes A R G B pixel lists into complete image files held in strings. PNG and JPEG go through
 * libpng and libjpeg, while GIF, TGA and BMP are put together byte by byte with the little-endian
 * helpers. WritePng only repacks its pixels into a PngRaw and leaves the encoding to WritePngRaw.
 * The writers that take a pixel list index or walk it row by row, so it must hold width * height
 * values.
 */
#include "imagewriter/ImageWriters.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace imagetest {

namespace {

// The casts keep only the low byte after the shift: 0x80FF4020 splits into A 0x80, R 0xFF, G 0x40,
// B 0x20.
uint8_t A(uint32_t v) { return static_cast<uint8_t>(v >> 24); }
uint8_t R(uint32_t v) { return static_cast<uint8_t>(v >> 16); }
uint8_t G(uint32_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t B(uint32_t v) { return static_cast<uint8_t>(v); }

// Only the low 16 bits are kept, so GIF and TGA sides must not exceed 65535.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// libpng calls this for each piece of output; the io pointer is the string that WritePngRaw
// registered.
void PngWrite(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}
// Memory needs no flushing, but passing null instead would make libpng install its own stdio
// flush.
void PngFlush(png_structp) {}

}  // namespace

std::string WritePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool interlaced) {
  PngRaw p;
  p.width = width;
  p.height = height;
  p.interlaced = interlaced;
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row(width * 4);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t v = argb[y * width + x];
      row[x * 4 + 0] = R(v);
      row[x * 4 + 1] = G(v);
      row[x * 4 + 2] = B(v);
      row[x * 4 + 3] = A(v);
    }
    p.rows.push_back(row);
  }
  return WritePngRaw(p);
}

std::string WritePngRaw(const PngRaw& p) {
  std::string out;
  std::vector<png_color> palette;  // made before the jump point: nothing to unwind after it
  // An incomplete last entry is dropped: seven bytes give two colours.
  for (size_t i = 0; i + 2 < p.palette.size(); i += 3)
    palette.push_back({p.palette[i], p.palette[i + 1], p.palette[i + 2]});
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so a failed write returns an empty string instead
  // of a partial file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, &PngWrite, &PngFlush);
  png_set_check_for_invalid_index(png, 0);  // indexes past the palette are written as given
  png_set_IHDR(png, info, p.width, p.height, p.depth, p.colour, p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (p.filter != 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, p.filter);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_color_16 key{};
  // Reads the i-th 16-bit sample, high byte first, and gives 0 where bytes are missing: {0x12,
  // 0x34} yields 0x1234 for sample 0 and 0 for sample 1.
  const auto sample = [&](size_t i) {
    return static_cast<png_uint_16>(
        p.transparency.size() > 2 * i + 1 ? p.transparency[2 * i] << 8 | p.transparency[2 * i + 1] : 0);
  };
  if (!p.transparency.empty()) {
    if (p.colour == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, p.transparency.data(), static_cast<int>(p.transparency.size()), nullptr);
    } else {
      // Grey and red share the first sample because the colour type decides which fields libpng
      // writes.
      key.gray = sample(0);
      key.red = sample(0);
      key.green = sample(1);
      key.blue = sample(2);
      png_set_tRNS(png, info, nullptr, 0, &key);
    }
  }
  if (p.background) {
    png_color_16 back{};
    png_set_bKGD(png, info, &back);
  }
  if (p.gamma != 0) png_set_gAMA(png, info, p.gamma);
  png_write_info(png, info);
  // Interlaced, every row is handed over once per pass; the library picks the pass's pixels.
  const int passes = p.interlaced ? png_set_interlace_handling(png) : 1;
  // Each row must hold all the bytes that the width, depth and colour type call for, since libpng
  // receives no length.
  for (int pass = 0; pass < passes; ++pass)
    for (const std::vector<uint8_t>& row : p.rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string WriteJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates the output itself, which is why it is released with
  // free below.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; they also reset the
  // quality, so that is set afterwards.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(width * 3);
  while (cinfo.next_scanline < height) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t v = argb[cinfo.next_scanline * width + x];
      row[x * 3 + 0] = R(v);
      row[x * 3 + 1] = G(v);
      row[x * 3 + 2] = B(v);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Buffer and size are final only once jpeg_finish_compress has run, and the bytes must be copied
  // before the free.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

std::string WriteGif(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
  // Palette of four: index 0 transparent, then up to three colours.
  std::map<uint32_t, uint8_t> palette;
  std::vector<uint32_t> colours{0};
  std::vector<uint8_t> indices;
  for (uint32_t v : argb) {
    // Every fully transparent pixel maps to index 0 whatever its colour; other alphas are ignored
    // and count as opaque.
    if (A(v) == 0) {
      indices.push_back(0);
      continue;
    }
    const uint32_t rgb = v & 0xFFFFFF;
    auto it = palette.find(rgb);
    if (it == palette.end()) {
      // The current table size is the next free index, so the first visible colour gets 1.
      it = palette.emplace(rgb, static_cast<uint8_t>(colours.size())).first;
      colours.push_back(rgb);
    }
    indices.push_back(it->second);
  }
  // The header announces exactly four entries, so unused ones are filled with black; the image may
  // use at most three visible colours.
  colours.resize(4, 0);
  std::string s = "GIF89a";
  Put16(s, width);
  Put16(s, height);
  s += static_cast<char>(0x81);  // global table of 4 entries
  s += '\0';
  s += '\0';
  for (uint32_t c : colours) {
    s += static_cast<char>(R(c));
    s += static_cast<char>(G(c));
    s += static_cast<char>(B(c));
  }
  // Graphic control: transparent index 0.
  s += "\x21\xF9\x04\x01";
  Put16(s, 0);
  s += '\0';
  s += '\0';
  s += ',';
  Put16(s, 0);
  Put16(s, 0);
  Put16(s, width);
  Put16(s, height);
  s += '\0';
  // LZW with 3-bit codes only: a clear code before every pair of pixels keeps the table
  // from growing past eight entries.
  const uint32_t clear = 4, end = 5;
  std::vector<uint8_t> data;
  uint32_t acc = 0, bits = 0;
  // Packs codes from the lowest bit up: 4, 1, 2 make 4 + 8 + 128 = 0x8C, with one bit left over
  // for the next byte.
  auto emit = [&](uint32_t code) {
    acc |= code << bits;
    bits += 3;
    while (bits >= 8) {
      data.push_back(static_cast<uint8_t>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  };
  for (size_t i = 0; i < indices.size(); ++i) {
    // The first code after a clear adds no table entry and the second adds entry 6, so the next
    // clear arrives before codes would widen to four bits. Three pixels become clear, p0, p1,
    // clear, p2, end.
    if (i % 2 == 0) emit(clear);
    emit(indices[i]);
  }
  emit(end);
  if (bits > 0) data.push_back(static_cast<uint8_t>(acc & 0xFF));
  s += '\x02';  // minimum code size
  // A sub-block's length is a single byte, so 300 bytes are split into 255 and 45; the zero after
  // the loop ends the chain.
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = std::min<size_t>(255, data.size() - at);
    s += static_cast<char>(n);
    s.append(reinterpret_cast<const char*>(data.data() + at), n);
  }
  s += '\0';
  s += ';';
  return s;
}

std::string WriteTga(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool bottomUp) {
  std::string s;
  s += '\0';    // no id
  s += '\0';    // no colour map
  s += '\x02';  // true colour, uncompressed
  s.append(5, '\0');
  Put16(s, 0);
  Put16(s, 0);
  Put16(s, width);
  Put16(s, height);
  s += '\x20';                                     // 32 bits
  s += static_cast<char>(bottomUp ? 0x08 : 0x28);  // 8 alpha bits; bit 5: top-down
  for (uint32_t r = 0; r < height; ++r) {
    // Bottom-up storage starts with the last row of the input: with height 3, r = 0 reads y = 2.
    const uint32_t y = bottomUp ? height - 1 - r : r;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t v = argb[y * width + x];
      s += static_cast<char>(B(v));
      s += static_cast<char>(G(v));
      s += static_cast<char>(R(v));
      s += static_cast<char>(A(v));
    }
  }
  return s;
}

std::string WriteBmp(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, int bits, bool bottomUp) {
  const uint32_t bytes = static_cast<uint32_t>(bits / 8);
  // BMP rows are padded to a multiple of four bytes: three 24-bit pixels take 9 bytes, stored as
  // 12.
  const uint32_t rowSize = (width * bytes + 3) / 4 * 4;
  const uint32_t dataSize = rowSize * height;
  std::string s = "BM";
  // The pixels start after 54 bytes: a 14-byte file header and a 40-byte info header.
  Put32(s, 54 + dataSize);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, width);
  // A negative height marks top-down rows; 2 is stored as 0xFFFFFFFE.
  Put32(s, bottomUp ? height : static_cast<uint32_t>(-static_cast<int32_t>(height)));
  Put16(s, 1);
  Put16(s, static_cast<uint32_t>(bits));
  Put32(s, 0);  // uncompressed
  Put32(s, dataSize);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  for (uint32_t r = 0; r < height; ++r) {
    const uint32_t y = bottomUp ? height - 1 - r : r;
    std::string row;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t v = argb[y * width + x];
      row += static_cast<char>(B(v));
      row += static_cast<char>(G(v));
      row += static_cast<char>(R(v));
      if (bytes == 4) row += static_cast<char>(A(v));
    }
    row.resize(rowSize, '\0');
    s += row;
  }
  return s;
}

}  // namespace imagetest
