// Builds and lists pack files from the command line, with the same code the game's pack
// screen runs.
#include <cstdio>
#include <string>

#include "corvex/files/Archiver.h"
#include "corvex/files/FileStream.h"
#include "corvex/files/PackBuilder.h"
#include "platform/win32/File.h"

namespace {

int Usage() {
  std::fputs("usage: pack_tool <folder> <pack>\n       pack_tool --list <pack>\n", stderr);
  // A wrong call ends with 2, which a script can tell from the 1 of a pack that fails to open,
  // read or build.
  return 2;
}

int List(const std::u16string& pack) {
  base::FileStream stream;
  if (stream.GetHandle().Open(pack, 0, 2) != CX_OK) {
    std::fprintf(stderr, "pack_tool: cannot open %s\n", win32::ToOsPath(pack).c_str());
    return 1;
  }
  file::PackDirectory directory;
  const CXResultEnum r = file::Archiver::ReadDirectory(directory, &stream);
  // The entries are printed before the result is looked at, so a damaged directory still shows
  // what was read ahead of the damage.
  for (const auto& [name, e] : directory)
    std::printf("%10u %10u %s\n", e.offset, e.size, win32::ToOsPath(name).c_str());
  if (r != CX_OK) {
    std::fprintf(stderr, "pack_tool: the directory is damaged after %zu entries\n", directory.size());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string first = argv[1];
  // The flag is compared first, so a folder named exactly "--list" cannot be packed under that
  // spelling; "./--list" gets through to the builder.
  if (first == "--list") return List(win32::FromOsName(argv[2]));
  file::PackBuilder builder;
  if (builder.BuildPack(win32::FromOsName(argv[1]), win32::FromOsName(argv[2])) != CX_OK) {
    std::fprintf(stderr, "pack_tool: %s\n", win32::ToOsPath(builder.GetError()).c_str());
    return 1;
  }
  return 0;
}
