// Writes a few seed inputs for the strings_en.csv fuzz target into the folder given as argument.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

using namespace std::string_literals;

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::string folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string seeds[] = {
      "\xEF\xBB\xBFgame_caption;HarborWatch2\nb1_ok;OK\n",
      "two;Hello\\nWorld\r\nk;a;b\r\nonly\r\n pad \t; v \n\n",
      "slash;\\\ntail;end\\\n\\;\\n\n;;;\n",
      "utf;\xC3\xA9t\xC3\xA9\nbad;\xFF\xC0\xAF\nz;a\0b\n"s,
      "key_without_text\nkey;???\r\n",
  };
  int index = 0;
  for (const std::string& seed : seeds) {
    const std::string path = folder + "/seed" + std::to_string(index++);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 1;
    std::fwrite(seed.data(), 1, seed.size(), f);
    std::fclose(f);
  }
  return 0;
}
