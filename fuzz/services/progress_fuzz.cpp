// Arbitrary bytes as profiles.xml, and every reader of the progress store over the
// profile it makes current, then the profile operations. Saves go to a folder of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>
#include <tinyxml2.h>
#include <unistd.h>

#include "corvex/files/Profiles.h"
#include "corvex/files/UserDataFileContainer.h"
#include "corvex/foundation/StringUtils.h"
#include "game/model/BrimProgress.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/WorldListener.h"

namespace {

// The saves' folder: in memory where the system has a memory file system, since each save
// flushes its file and the folder, which on a disk waits for the disk every time.
struct Folder {
  // Makes a fresh directory with a unique name, so runs side by side do not share saves, and hands
  // its path to the container as UTF-16.
  Folder() {
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";
    // The error_code overload turns a missing /dev/shm into false instead of an exception, and
    // access() rules out one this process may not write to; either way the system's temporary
    // folder is used.
    const std::filesystem::path under =
        std::filesystem::is_directory(memory, error) && ::access(memory.c_str(), W_OK) == 0
            ? memory
            : std::filesystem::temp_directory_path();
    std::string tmpl = (under / "progress-fuzz-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable string rather than
    // a literal. The result points into tmpl and is copied into path before tmpl goes away.
    path = ::mkdtemp(tmpl.data());
    std::u16string root;
    // Goes through unsigned char because a plain char may be signed: byte 0xC3 must become 0x00C3,
    // not 0xFFC3.
    for (char c : path) root += static_cast<char16_t>(static_cast<unsigned char>(c));
    folder.SetRootPath(root);
  }
  // Takes an error_code so that a failed removal cannot throw out of the destructor, which runs at
  // program exit for the static instance.
  ~Folder() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }
  std::string path;
  file::UserDataFileContainerWin32 folder;
};

// A missing XML attribute comes back as a null pointer, which becomes an empty string here.
std::u16string Wide(const char* s) { return s ? base::ToWideString(s, base::CODEPAGE_UTF8) : std::u16string(); }

// Results are dropped: the point is that the readers survive whatever the profile holds. Lookup
// keys come from the profile itself, so queries reach entries that exist instead of mostly
// missing. The profile element is used without a null test, so a current profile must exist.
void ReadEverything(BrimProgress& p, BrimMap& map) {
  map.selection().setMode(p.getMode());
  p.getGems();
  p.getMusicVolume();
  p.getSoundVolume();
  p.isFullscreen();
  p.getLastEpisode();
  p.getProfileInt("version");
  p.isTutorialEnabled();
  tinyxml2::XMLElement* profile = p.profileElement();
  // Ids and names are copied out first, so the walk over the elements is finished before a query
  // runs.
  std::vector<int32_t> steps;
  std::vector<std::u16string> params;
  if (const tinyxml2::XMLElement* t = profile->FirstChildElement("tutorial")) {
    for (const tinyxml2::XMLElement* e = t->FirstChildElement(); e; e = e->NextSiblingElement()) {
      steps.push_back(e->IntAttribute("id"));
      params.push_back(Wide(e->Attribute("name")));
    }
  }
  for (int32_t id : steps) p.getTutorialStepState(id);
  for (const std::u16string& name : params) p.getTutorialParam(name);
  std::vector<tinyxml2::XMLElement*> levels;
  if (tinyxml2::XMLElement* l = profile->FirstChildElement("levels"))
    for (tinyxml2::XMLElement* e = l->FirstChildElement(); e; e = e->NextSiblingElement()) levels.push_back(e);
  for (const tinyxml2::XMLElement* e : levels) {
    // IntAttribute gives 0 for an absent or non-numeric value, so a bare level element asks for
    // episode 0, level 0, mode 0.
    const LevelRecord r = p.getLevelResult(e->IntAttribute("episode"), e->IntAttribute("n"), e->IntAttribute("mode"));
    r.total();
  }
  p.totalStars(-1);
  p.totalStars(0);
  // Episodes 0 to 2 are the three rows of the setup sheet the map was given.
  for (int32_t episode = 0; episode < 3; ++episode) {
    p.highestPlayableLevel(episode, 1);
    p.highestPlayableLevel(episode, 3);
    p.getEpisodeVisited(episode, map.selection().mode());
    p.getEventFlag(episode);
    map.isEpisodeUnlocked(episode);
  }
  int32_t e = 0, l = 0;
  p.findLastPlayed(e, l);
  if (const tinyxml2::XMLElement* owned = profile->FirstChildElement("owned"))
    for (const tinyxml2::XMLElement* s = owned->FirstChildElement(); s; s = s->NextSiblingElement())
      p.isSpotOwned(Wide(s->Attribute("name")), s->IntAttribute("episode"), s->IntAttribute("level"));
  std::vector<int32_t> upgrades;
  if (const tinyxml2::XMLElement* u = profile->FirstChildElement("upgrades"))
    for (const tinyxml2::XMLElement* s = u->FirstChildElement(); s; s = s->NextSiblingElement())
      upgrades.push_back(s->IntAttribute("id"));
  for (int32_t id : upgrades) p.getUpgradeLevel(id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folder folder;
  // Built once and never freed, so inputs share it. By the column header in services_seeds.cpp,
  // row 2 of this sheet means 2 normal levels, 0 hardcore, 99 stars and the flag set.
  static BrimMap* map = [] {
    auto* m = new BrimMap(*new WorldListener());
    m->services().readSetupSheet("0;5;2;0;0\n1;3;3;4;0\n2;2;0;99;1\n");
    m->economy().createScore();
    return m;
  }();
  Game::setMap(map);
  // A new store per input keeps profiles loaded from one input out of the next.
  file::ProfileStore store(&folder.folder);
  store.LoadFromMemory(reinterpret_cast<const char*>(data), size);
  {
    map->services().setProgress(std::make_unique<BrimProgress>(&store));
    BrimProgress& progress = *map->services().progress();
    ReadEverything(progress, *map);
    // The readers run again after the reset and after the deletion, since both change what the
    // profile holds.
    progress.resetProfile();
    ReadEverything(progress, *map);
    progress.deleteProfile();
    ReadEverything(progress, *map);
    if (progress.profileElement() == nullptr) std::abort();
    // The progress object points at the local store while the map outlives this call, so it has to
    // be dropped before the store is destroyed.
    map->services().setProgress(nullptr);
  }
  Game::setMap(nullptr);
  return 0;
}
