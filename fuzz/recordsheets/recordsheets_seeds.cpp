// Writes a few record sheet inputs (towers, units and ammunition sheets split by zero
// bytes) into the corpus folder named on the command line.
#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  using namespace std::string_literals;
  const std::pair<const char*, std::string> seeds[] = {
      {"tiers", "id;parent;type;cost;addons;air\n10000;-1;1;50;;0\n10001;10000;0;80;dot/air;1\n"s},
      {"three_sheets",
       "id;r\n1;2,5\n"s + '\0' + "id;health;fillColor\n1;30;80ff0000\n"s + '\0' + "id;onHit\n2001;boom\n"s},
      {"crlf", "id;parent\r\n\r\n4;-1\r\n5;4\r\n"s},
      {"orphans", "id;parent\n9;8\n8;-1\n3;9\n"s},
      {"ragged", "id\n1;2;3;4\n;;;\n"s},
  };
  for (const auto& [name, bytes] : seeds) {
    if (std::FILE* f = std::fopen((folder / name).c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
