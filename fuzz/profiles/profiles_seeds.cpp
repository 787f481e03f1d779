// Writes a few profiles files into the corpus folder named on the command line.
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // Each pair is a file name and its text. In "entities" the attribute and the profile name use
  // the same references, so they still match once decoded.
  const char* seeds[][2] = {
      {"normal",
       "<Profiles currentProfile=\"Ann\"><Profile name=\"Ann\"><music v=\"0.5\"/></Profile>"
       "<Profile name=\"Bob\"/></Profiles>"},
      {"missing_current", "<Profiles><Profile/><Profile name=\"A\"/></Profiles>"},
      {"other_root", "<Other currentProfile=\"x\"/>"},
      {"truncated", "<Profiles currentProfile=\"A\"><Profile name=\"A\">"},
      {"entities", "<Profiles currentProfile=\"&lt;&#x1F600;\"><Profile name=\"&lt;&#x1F600;\"/></Profiles>"},
  };
  for (const auto& s : seeds) {
    if (std::FILE* f = std::fopen((folder / s[0]).c_str(), "wb")) {
      // Stops at the terminating zero without writing it, so a seed with a zero byte inside would
      // need fwrite and a length.
      std::fputs(s[1], f);
      std::fclose(f);
    }
  }
  return 0;
}
