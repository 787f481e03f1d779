// Writes one small picture of each kind the decoder wrapper takes into the corpus folder
// named by the only argument, each behind the byte that picks its extension.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imagewriter/ImageWriters.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  auto save = [&](const std::string& name, char kind, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << kind << bytes;
  };
  const std::vector<uint32_t> argb = {0xFF102030, 0x80FFFFFF, 0x00000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  save("png", 0, imagetest::WritePng(3, 2, argb));
  save("png-interlaced", 0, imagetest::WritePng(3, 2, argb, true));
  save("jpg", 1, imagetest::WriteJpeg(3, 2, argb));
  save("gif", 2, imagetest::WriteGif(3, 2, argb));
  // Without its graphic control block on a screen a row taller: the library fills the rest
  // with the background colour.
  std::string background = imagetest::WriteGif(3, 2, argb);
  background.erase(25, 8);
  background[8] = 3;
  save("gif-background", 2, background);
  save("tga", 3, imagetest::WriteTga(3, 2, argb, false));
  save("tga-bottom-up", 3, imagetest::WriteTga(3, 2, argb, true));
  save("bmp24", 4, imagetest::WriteBmp(3, 2, argb, 24, true));
  save("bmp32-top-down", 4, imagetest::WriteBmp(3, 2, argb, 32, false));
  save("png-unnamed", 5, imagetest::WritePng(3, 2, argb));
  return 0;
}
