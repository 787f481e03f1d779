// Writes a few seed inputs for the spell sheet fuzz target into the folder given as argument.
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
      "#;record id;ready image;grey image;spell button id;gem price\n"
      "fire;3000;brim/data/spells/fire_ready;brim/data/spells/fire_grey;0;5\n",
      "\xEF\xBB\xBF#x;7;a;b;1;2\r\n\r\nshort\n;;;;;\n",
      "a; 1 ;\tp\t;q;2;3\nb\nc;9\n",
      "a;-2147483649;p;q;99999999999;x\n#\n#;\n",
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
