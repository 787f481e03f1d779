// Writes a few DDS files into the corpus folder named by the only argument.
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ddswriter/DdsWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  auto save = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  ddswriter::Options argb;
  // The 3 x 2 size needs the six pixel values passed below; x8 and mips copy these options and so
  // keep that size.
  argb.width = 3;
  argb.height = 2;
  save("argb.dds", ddswriter::Write(argb, ddswriter::Pixels({0x0A000000, 0x0B000000, 0xFF000000, 0, 1, 2})));
  ddswriter::Options x8 = argb;
  x8.alphaMask = 0;
  save("x8.dds", ddswriter::Write(x8, ddswriter::Pixels(std::vector<uint32_t>(6, 0x12345678))));
  // The first three indices stay 0 and the fourth is 3, so a block does not use one index
  // throughout.
  std::array<uint8_t, 16> idx{};
  idx[3] = 3;
  for (uint32_t format = 1; format <= 3; ++format) {
    ddswriter::Options o;
    o.format = format;
    o.width = 6;
    o.height = 5;
    std::vector<uint8_t> blocks;
    // Blocks cover 4 x 4 pixels, so 6 x 5 rounds up to 2 x 2 blocks, the last ones only partly
    // inside the picture.
    for (int b = 0; b < 4; ++b) {
      // b * 60 gives 0, 60, 120 and 180, which fits a byte and stays below the 200 beside it.
      const std::vector<uint8_t> block = format == 1   ? ddswriter::Dxt1Block(0x0001, 0xF000, idx)
                                         : format == 2 ? ddswriter::Dxt3Block(idx)
                                                       : ddswriter::Dxt5Block(static_cast<uint8_t>(b * 60), 200, idx);
      blocks.insert(blocks.end(), block.begin(), block.end());
    }
    save("dxt" + std::to_string(format) + ".dds", ddswriter::Write(o, blocks));
  }
  ddswriter::Options mips = argb;
  mips.mipCount = 3;
  // Levels of 3 x 2, 1 x 1 and 1 x 1 take 24 + 4 + 4 = 32 bytes at four bytes a pixel, so 40
  // covers them.
  save("mips.dds", ddswriter::Write(mips, std::vector<uint8_t>(40, 0x80)));
  return 0;
}
