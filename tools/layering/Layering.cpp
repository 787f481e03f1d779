// The layering check: every include of src/, quoted or in angle brackets, must name a header
// of the including file's own library, of a library it links, or of one those hand on (their
// public links, transitively); a library's private links serve it alone. The map of
// libraries, their folders and their links is the one the build writes (corvex_layer in
// cmake/Corvex.cmake), so the check and the link graph cannot drift apart. The compiler
// enforces the same through each library's header tree; this check names file and line, and
// refuses every relative upward include ("../"), which the trees cannot stop, so that what
// compiles and what the check allows are the same. There are no exceptions: the game's model,
// world and screens are libraries of their own like the engine's layers.
//
// The test folders share their helpers through tests/support (included as
// "support/Name.h"), never by reaching into another test folder with "../". A test folder
// given as the test of one library (game/world=game_world) never includes a header of a library
// above it: the world's tests link the world alone.
//
//   layering_check <src folder> <layers map> [<tests folder> [<test folder>=<library>...]]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Library {
  std::vector<std::string> dirs;
  std::vector<std::string> deps;  // handed on to the libraries above
  std::vector<std::string> privateDeps;
};

using Libraries = std::map<std::string, Library>;

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Lines "target: dir... | dep... | private dep..."
bool ReadLibraries(const fs::path& path, Libraries& libraries) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const size_t bar = line.find('|', colon);
    const size_t bar2 = bar == std::string::npos ? std::string::npos : line.find('|', bar + 1);
    Library& lib = libraries[line.substr(0, colon)];
    lib.dirs = Words(line.substr(colon + 1, bar == std::string::npos ? std::string::npos : bar - colon - 1));
    if (bar != std::string::npos)
      lib.deps = Words(line.substr(bar + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar - 1));
    if (bar2 != std::string::npos) lib.privateDeps = Words(line.substr(bar2 + 1));
  }
  return true;
}

// What a library may include: itself, everything it links, and what those hand on.
std::set<std::string> Reach(const Libraries& libraries, const std::string& name) {
  std::set<std::string> reach;
  std::vector<std::string> todo{name};
  if (const auto own = libraries.find(name); own != libraries.end())
    todo.insert(todo.end(), own->second.privateDeps.begin(), own->second.privateDeps.end());
  while (!todo.empty()) {
    const std::string next = todo.back();
    todo.pop_back();
    if (!reach.insert(next).second) continue;
    const auto it = libraries.find(next);
    if (it != libraries.end())
      for (const std::string& d : it->second.deps) todo.push_back(d);
  }
  return reach;
}

std::string FolderOf(const fs::path& relative) {
  const std::string folder = relative.parent_path().generic_string();
  return folder.empty() ? "." : folder;
}

// The name of the include on this line, or empty; quoted tells which form it has.
std::string IncludedName(const std::string& line, bool* quoted = nullptr) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return {};
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return {};
  const char close = line[i] == '"' ? '"' : '>';
  if (quoted) *quoted = close == '"';
  const size_t end = line.find(close, i + 1);
  return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".c" || ext == ".inl";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: layering_check <src folder> <layers map> [<tests folder> [<test folder>=<library>...]]\n",
               stderr);
    return 2;
  }
  const fs::path src = argv[1];
  Libraries libraries;
  if (!ReadLibraries(argv[2], libraries)) {
    std::fprintf(stderr, "layering: cannot read the map %s\n", argv[2]);
    return 2;
  }
  std::map<std::string, std::string> libraryOfFolder;
  for (const auto& [name, lib] : libraries)
    for (const std::string& d : lib.dirs) libraryOfFolder[d] = name;
  std::map<std::string, std::set<std::string>> reach;
  for (const auto& entry : libraries) reach[entry.first] = Reach(libraries, entry.first);

  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(src))
    if (e.is_regular_file() && IsSource(e.path())) files.push_back(e.path());
  std::sort(files.begin(), files.end());

  int faults = 0;
  int includes = 0;
  std::set<std::string> unmapped;
  for (const fs::path& file : files) {
    const fs::path relative = fs::relative(file, src);
    const std::string folder = FolderOf(relative);
    const auto own = libraryOfFolder.find(folder);
    if (own == libraryOfFolder.end()) {
      if (unmapped.insert(folder).second) {
        std::printf("src/%s: the folder is in no library of src/CMakeLists.txt\n", folder.c_str());
        ++faults;
      }
      continue;
    }
    std::ifstream in(file);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
      ++lineNo;
      bool quoted = false;
      const std::string name = IncludedName(line, &quoted);
      if (name.empty()) continue;
      // A relative upward include passes by the header trees: the compiler would take it
      // whatever the library links, so none is allowed, down or up.
      if (name.rfind("../", 0) == 0 || name.find("/../") != std::string::npos) {
        std::printf(
            "src/%s:%d: #include %c%s%c: a relative upward include; name the header from its library's "
            "folder\n",
            relative.generic_string().c_str(), lineNo, quoted ? '"' : '<', name.c_str(), quoted ? '"' : '>');
        ++faults;
        continue;
      }
      // As the compiler looks: beside the file first (quoted only), then from src/.
      fs::path target;
      if (quoted && fs::exists(file.parent_path() / name))
        target = fs::relative(fs::weakly_canonical(file.parent_path() / name), fs::weakly_canonical(src));
      else if (fs::exists(src / name)) target = fs::path(name).lexically_normal();
      else continue;  // not one of ours
      ++includes;
      const std::string targetFolder = FolderOf(target);
      const auto other = libraryOfFolder.find(targetFolder);
      const std::string otherName = other == libraryOfFolder.end() ? "(no library)" : other->second;
      if (otherName != own->second && !reach[own->second].count(otherName)) {
        std::printf("src/%s:%d: #include %c%s%c: %s does not link %s\n", relative.generic_string().c_str(), lineNo,
                    quoted ? '"' : '<', name.c_str(), quoted ? '"' : '>', own->second.c_str(), otherName.c_str());
        ++faults;
      }
    }
  }
  if (argc >= 4) {
    const fs::path tests = argv[3];
    std::vector<fs::path> testFiles;
    for (const auto& e : fs::recursive_directory_iterator(tests))
      if (e.is_regular_file() && IsSource(e.path())) testFiles.push_back(e.path());
    std::sort(testFiles.begin(), testFiles.end());
    // The library each given test folder tests.
    std::map<std::string, std::string> testedBy;
    for (int i = 4; i < argc; ++i) {
      const std::string pair = argv[i];
      const size_t eq = pair.find('=');
      if (eq == std::string::npos || libraries.count(pair.substr(eq + 1)) == 0) {
        std::fprintf(stderr, "layering: %s names no library of the map\n", argv[i]);
        return 2;
      }
      testedBy[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    for (const fs::path& file : testFiles) {
      const fs::path relative = fs::relative(file, tests);
      // The test folder a file lies in, however deep it is.
      auto tested = testedBy.end();
      for (auto t = testedBy.begin(); t != testedBy.end(); ++t)
        if (relative.generic_string().rfind(t->first + "/", 0) == 0) tested = t;
      std::ifstream in(file);
      int lineNo = 0;
      for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const std::string name = IncludedName(line);
        if (name.rfind("../", 0) == 0) {
          std::printf("tests/%s:%d: #include \"%s\": test folders share helpers through tests/support\n",
                      relative.generic_string().c_str(), lineNo, name.c_str());
          ++faults;
          continue;
        }
        if (tested == testedBy.end() || name.empty() || !fs::exists(src / name)) continue;
        const auto other = libraryOfFolder.find(FolderOf(fs::path(name).lexically_normal()));
        if (other == libraryOfFolder.end() || other->second == tested->second) continue;
        if (reach[other->second].count(tested->second)) {
          std::printf("tests/%s:%d: #include \"%s\": a test of %s includes %s, which is above it\n",
                      relative.generic_string().c_str(), lineNo, name.c_str(), tested->second.c_str(),
                      other->second.c_str());
          ++faults;
        }
      }
    }
    files.insert(files.end(), testFiles.begin(), testFiles.end());
  }
  std::printf("layering: %zu files, %d includes of our own, %d faults\n", files.size(), includes, faults);
  return faults == 0 ? 0 : 1;
}
