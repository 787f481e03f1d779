// Writes a few seed inputs for the config.xml fuzz target into the folder given as argument.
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
      "<?xml version=\"1.0\"?>\n<config><features>\n"
      "<feature name=\"spell_recharge\" is_active=\"true\"/>\n"
      "<feature name=\"reset_premium_points\" is_active=\"0\"/>\n"
      "<feature name=\"low_premium_points_dialog\" is_active=\"1\"/>\n"
      "</features></config>\n",
      "<config><features><feature name=\"spell_recharge\" is_active=\"yes\"/>"
      "<feature name=\"spell_recharge\" is_active=\"true\"/></features></config>",
      "<config/>",
      "<point><param name=\"radius_mult\" value=\"1.5\"/><param name=\"radius_mult\" value=\"2e3x\"/>"
      "<param value=\"-\"/><param name=\"\"/></point>",
      "<config><features><feature name=\"a\" is_active=\"1\">",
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
