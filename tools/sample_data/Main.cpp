// Sample-data generator: turns the text sources of data/ into a data root.
//
//   sample_data_gen <sources> <staging root> <probe table> <font folder> <art package>
//
// Text files are checked and copied; layer folders, level art, fonts, sounds, music,
// particle atlases, logos and dialog animations are drawn or synthesised. The same
// sources give the same bytes on every run. A fault in a source stops the run with a
// message naming the file and line.
#include <tinyxml2.h>

#include <cstdio>

#include "Art.h"
#include "Generator.h"
#include "MenuArt.h"
#include "Package.h"

namespace gen {

namespace {

bool IsXml(const fs::path& p) { return p.extension() == ".xml" || p.extension() == ".ptc"; }

void CheckXml(const fs::path& file, const std::string& text) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS)
    Fail(file, doc.ErrorLineNum(), doc.ErrorStr() ? doc.ErrorStr() : "malformed XML");
}

// Copies one text source after checking it.
void CopyText(const fs::path& from, const fs::path& to) {
  const std::string text = ReadFile(from);
  CheckText(from, text);
  if (IsXml(from)) CheckXml(from, text);
  WriteFile(to, text);
}

std::set<char32_t> TextCharacters(const fs::path& strings) {
  std::set<char32_t> out;
  for (char32_t c : CodePoints(ReadFile(strings))) out.insert(c);
  return out;
}

void Run(const fs::path& src, const fs::path& root, const fs::path& probes, const fs::path& fonts,
         const fs::path& package) {
  SetPackageRoot(package);
  // The staging root is rebuilt from scratch, but only a folder this tool made is cleared:
  // a wrong path must never wipe someone's files.
  const fs::path stamp = root / ".sample-data";
  if (fs::exists(root) && !fs::exists(stamp)) {
    // Staging roots of earlier runs carry no stamp but hold only what a run writes.
    for (const auto& e : fs::directory_iterator(root)) {
      const std::string name = e.path().filename().string();
      if (name != "brim" && name != "data" && name != "logo")
        Fail(root, 0, "holds files this tool did not make; refusing to clear it");
    }
  }
  fs::remove_all(root);
  fs::create_directories(root);
  WriteFile(stamp, std::string("made by sample_data_gen\n"));
  // Text sources, copied as they are.
  for (const fs::path& rel : ListFiles(src / "brim")) CopyText(src / "brim" / rel, root / "brim" / rel);
  CopyText(src / "game.xml", root / "data/game.xml");
  CopyText(src / "logo/logo.ini", root / "logo/logo.ini");

  SetPictureFont((fonts / "DejaVuSans-Bold.ttf").string());
  SetWordMarkFont((fonts / "DejaVuSerif-Bold.ttf").string());
  // Probe colours for screenshot checks: key, design point, colour, the picture and its pixel.
  std::string probeTable = "# key x y AARRGGBB picture px py\n";
  for (const fs::path& rel : ListFiles(src / "art/layouts")) {
    if (rel.extension() != ".txt") continue;
    for (const auto& folder : ReadFolders(src / "art/layouts" / rel)) WriteFolder(*folder, root, probeTable);
  }
  for (const char* levels : {"brim/levels_normal", "brim/levels_hardcore"})
    if (fs::exists(root / levels))
      for (const fs::path& rel : ListFiles(root / levels))
        if (rel.extension() == ".xml") WriteLevelArt(root / levels / rel, root, probeTable);

  WriteFonts(src / "art/fonts.txt", fonts, TextCharacters(root / "brim/strings_en.csv"), root);
  WriteSounds(root / "brim/sounds_sheet.csv", root);
  WriteMusic(src / "art/music.txt", root);
  for (const fs::path& rel : ListFiles(src / "art/anims"))
    if (rel.extension() == ".txt")
      WriteAnimation(src / "art/anims" / rel, root / "data/anim" / (rel.stem().string() + ".anim"));
  WriteParticleAtlases(root / "brim/fx/fx2.ptc", root);
  WriteLogos(root / "logo/logo.ini", root, probeTable);
  WriteFile(probes, probeTable);
}

}  // namespace

}  // namespace gen

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: sample_data_gen <sources> <staging root> <probe table> <font folder> <art package>\n", stderr);
    return 2;
  }
  int result = 0;
  try {
    gen::Run(argv[1], argv[2], argv[3], argv[4], argv[5]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sample_data_gen: %s\n", e.what());
    result = 1;
  }
  gen::ReleasePackage();
  gen::ReleasePictureFont();
  return result;
}
