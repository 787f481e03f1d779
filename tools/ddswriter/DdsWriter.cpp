/*
 * Assembles DDS files in memory. Write lays a fixed header down by offset and appends the caller's
 * payload unchanged, without checking it against the size or format in the options. Pixels and the
 * block builders produce such payloads, and the DXT3 and DXT5 builders end with a block from
 * Dxt1Block. All multi-byte values go out low byte first.
 */
#include "ddswriter/DdsWriter.h"

namespace ddswriter {

namespace {
void Put32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Append16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
}  // namespace

std::string Write(const Options& o, const std::vector<uint8_t>& data) {
  // Four magic bytes plus a 124-byte header; fields not written below stay zero.
  std::string out(128, '\0');
  for (int i = 0; i < 4; ++i) out[i] = o.magic[i];
  const size_t h = 4;  // the header follows the magic
  Put32(out, h + 0, 124);
  // One mip level gives 0x1007, more give 0x21007.
  Put32(out, h + 4, 0x1 | 0x2 | 0x4 | 0x1000 | (o.mipCount > 1 ? 0x20000 : 0));
  Put32(out, h + 8, o.height);
  Put32(out, h + 12, o.width);
  Put32(out, h + 24, o.mipCount);
  Put32(out, h + 72, 32);
  if (o.format == 0) {
    Put32(out, h + 76, 0x40 | (o.alphaMask ? 0x1 : 0));
    Put32(out, h + 84, o.bitCount);
    Put32(out, h + 88, o.redMask);
    Put32(out, h + 92, o.greenMask);
    Put32(out, h + 96, o.blueMask);
    Put32(out, h + 100, o.alphaMask);
  } else {
    uint32_t cc = o.fourCC;
    if (o.format >= 1 && o.format <= 3) {
      const char digit = o.format == 1 ? '1' : o.format == 2 ? '3' : '5';
      // The first letter sits in the lowest byte, so Put32 stores the text in reading order;
      // format 2 yields "DXT3".
      cc = 'D' | ('X' << 8) | ('T' << 16) | (static_cast<uint32_t>(digit) << 24);
    }
    Put32(out, h + 76, 0x4);
    Put32(out, h + 80, cc);
  }
  Put32(out, h + 104, 0x1000);
  out.append(reinterpret_cast<const char*>(data.data()), data.size());
  return out;
}

std::vector<uint8_t> Pixels(const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> out;
  for (uint32_t v : argb)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
  return out;
}

std::vector<uint8_t> Dxt1Block(uint16_t color0, uint16_t color1, const std::array<uint8_t, 16>& indices) {
  std::vector<uint8_t> out;
  Append16(out, color0);
  Append16(out, color1);
  uint32_t bits = 0;
  // Pixel i takes bits 2i and 2i+1: index 3 at pixel 5 is 3 << 10, making the second index byte
  // 0x0C.
  for (int i = 0; i < 16; ++i) bits |= static_cast<uint32_t>(indices[i] & 3) << (2 * i);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((bits >> (8 * i)) & 0xFF));
  return out;
}

std::vector<uint8_t> Dxt3Block(const std::array<uint8_t, 16>& alphas) {
  std::vector<uint8_t> out;
  // The even pixel takes the low nibble: alphas 0xA, 0x3 become 0x3A.
  for (int i = 0; i < 16; i += 2) out.push_back(static_cast<uint8_t>((alphas[i] & 0xF) | ((alphas[i + 1] & 0xF) << 4)));
  const std::vector<uint8_t> color = Dxt1Block(0xFFFF, 0x0000, {});
  out.insert(out.end(), color.begin(), color.end());
  return out;
}

std::vector<uint8_t> Dxt5Block(uint8_t alpha0, uint8_t alpha1, const std::array<uint8_t, 16>& indices) {
  std::vector<uint8_t> out{alpha0, alpha1};
  uint64_t bits = 0;
  // Sixteen 3-bit indices need 48 bits, hence the 64-bit accumulator and six bytes out.
  for (int i = 0; i < 16; ++i) bits |= static_cast<uint64_t>(indices[i] & 7) << (3 * i);
  for (int i = 0; i < 6; ++i) out.push_back(static_cast<uint8_t>((bits >> (8 * i)) & 0xFF));
  const std::vector<uint8_t> color = Dxt1Block(0xFFFF, 0x0000, {});
  out.insert(out.end(), color.begin(), color.end());
  return out;
}

}  // namespace ddswriter
