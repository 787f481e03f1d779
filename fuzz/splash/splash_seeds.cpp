// Writes a few seed inputs for the logo/logo.ini fuzz target into the folder given as argument.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::string folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string seeds[] = {
      "studio;studio_logo,engine_logo\n",
      "\xEF\xBB\xBFx; a , b\r\n\r\ny;c\r\n",
      "a,b\n\r\n;;\n,,,\n",
      "x;a,,b;tail\n \t \n",
      "",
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
