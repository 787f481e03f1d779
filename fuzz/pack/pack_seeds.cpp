// Writes a few pack directories into the corpus folder named on the command line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "corvex/files/Archiver.h"
#include "corvex/files/Stream.h"

namespace {

// Serialises the directory in memory first, so that a damaged file can be made by keeping only the
// first cut bytes; ~size_t(0) keeps them all.
void Save(const std::filesystem::path& folder, const char* name, const file::PackDirectory& d, size_t cut) {
  base::MemoryStream m;
  file::Archiver::WriteDirectory(d, &m);
  std::string bytes(reinterpret_cast<const char*>(m.GetData()), m.GetSize());
  // Only ever shortens: resizing to ~size_t(0) would throw.
  if (cut < bytes.size()) bytes.resize(cut);
  if (std::FILE* f = std::fopen((folder / name).c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  file::PackDirectory golden;
  golden[u"a/c.txt"] = {2, 72, 0, 0};
  golden[u"b.txt"] = {3, 74, 0, 0};
  file::PackDirectory wide;
  wide[u"data/sides/l.png"] = {100, 200, 0, 0};
  // The name takes four UTF-16 units, as U+1F600 needs a surrogate pair.
  wide[u"\u00e9/\U0001F600"] = {0, 300, 0, 0};
  Save(folder, "empty", file::PackDirectory(), ~size_t(0));
  Save(folder, "golden", golden, ~size_t(0));
  Save(folder, "wide", wide, ~size_t(0));
  // Keeps at most 40 bytes, so the reader can run out of data before the directory is complete.
  Save(folder, "cut", golden, 40);
  return 0;
}
