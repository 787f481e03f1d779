// Writes a few seed inputs for the text fuzz target into the folder given as argument.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::string folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string seeds[] = {
      "%s(0): Html log file\n",
      "%5d|%-5d|%=6d|%05d|%#x|%#o|%b|%+g|%.2f|%E|100%%|%5.5.5d|%",
      "a, ,b,,c\t",
      "Zm9vYmFy\nZm9v",
      std::string("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xC0\xAF\xED\xA0\x80", 15),
      "%9999999999d %.99999g",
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
