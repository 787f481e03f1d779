// Writes seed inputs for one of the game-service fuzz targets into the folder given as
// argument; the folder's name (soundsheet, setupsheet, unlocks, upgrades, progress) says
// which.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../SeedFiles.h"

using namespace std::string_literals;

namespace {

// Seed texts keyed by the name of the corpus folder they belong to. The map is a function static,
// so both calls in main see the same object; that matters because the iterator from one call is
// compared with end() from the other.
const std::map<std::string, std::vector<std::string>>& Seeds() {
  // Lists start with a plausible file and move on to stray blanks, CRLF endings, missing or
  // surplus cells and numbers at or past a type's limits: 1e39 is above the largest float, about
  // 3.4e38, and 99999999999 does not fit in 32 bits. The text with \0 is given an explicit length,
  // as a plain literal would end at that byte. Two progress levels hold 2147483647 stars, so
  // adding them up goes beyond int32_t.
  static const std::map<std::string, std::vector<std::string>> seeds = {
      {"soundsheet",
       {
           "#tag;file;volume;group\nsimple;click;0.5;0\nbuildTower;build.ogg;1;2\n",
           " sim ple ; ;0.2\r\nsimple;cl ick\r\n\n\t\ng1;a;;3\ng2;b\n",
           "x;y;1e39;99999999999\n;;;;;;\n#\n"s + std::string("z;\0;1;1\n", 9),
       }},
      {"setupsheet",
       {
           "id;normal;hardcore;stars;flag\n0;5;2;0;1\n1;4;0;10;0\n",
           "2; 10 ;5;30;0\r\n-1;1;1;1;1\n1;6;3;12;0\n3;1;2;3\n4;1;2;3;4;5\n",
           "0;2147483647;2147483647;-2147483648;1\n1;2147483647;9;0;0\n\n;;;;\n",
       }},
      {"unlocks",
       {
           "0;0;10000,20000\n0;1;30000\n1;0;\r\n0;3;-1\n",
           "0 ; 0 ; 1, ,2,,3\r\n\n0;1\n2;2;-1,4\n-5;-7;8\n",
           ";;\n;\n0;0;99999999999,-99999999999\n",
       }},
      {"upgrades",
       {
           R"(<upgrades><upgrade id="1" section="0" icon="cheap"><unlock episode="0" level="1"/>)"
           R"(<targets><target id="100"/><target id="-1"/></targets><steps>)"
           R"(<step cost_g="1" cost_r="10"><attributes><p name="cost" value="-15"/><p name="radius" value="10"/>)"
           R"(</attributes></step><step cost_r="20"><attributes><p name="maxHP" value="5.9"/>)"
           R"(<p name="goldIncome" value="50"/></attributes></step></steps></upgrade></upgrades>)",
           R"(<upgrades><upgrade id="2"/><x id="3"><targets><y id="-1"/></targets><steps><z cost_r="5"/></steps></x>)"
           R"(</upgrades>)",
           R"(<upgrades><upgrade id="4"><targets><target id="-1"/></targets><steps><step><attributes>)"
           R"(<p name="startBudget" value="1e38"/><p name="maxHP" value="inf"/><p name="speed" value="nan"/>)"
           R"(</attributes></step></steps></upgrade></upgrades>)",
           "<upgrades><upgrade id=\"1\">",
       }},
      {"progress",
       {
           R"(<Profiles currentProfile="Ann"><Profile name="Player01234567890123456789"/>)"
           R"(<Profile name="Ann" version="4" lastEpisode="1"><levels><level n="0" episode="0" mode="1" stars="3")"
           R"( high="150" kills="100" healthBonus="50"/><level n="1" episode="1" mode="3" stars="1"/></levels>)"
           R"(<towers/><gems amount="12"/><mode v="1"/><music v="0.5"/><sound/><fs v="true"/>)"
           R"(<tutorial avail="1"><step id="1" state="2"/><param name="x" v="3"/></tutorial>)"
           R"(<upgrades><upgrade id="1" level="2"/></upgrades><owned><spot name="s1" episode="0" level="0" mode="3"/>)"
           R"(</owned><episodeVisited episode0n="5" event1="1"/></Profile></Profiles>)",
           R"(<Profiles><Profile name="A"/><Profile name="A"><gems amount="2147483647"/><levels><x stars="2147483647"/>)"
           R"(<level stars="2147483647" episode="0"/></levels></Profile><Profile/></Profiles>)",
           R"(<Profiles currentProfile="B"><Profile name="B" gems="x"><gems/><mode v="-7"/><tutorial/><owned>)"
           R"(<spot/><spot name="n"/></owned><upgrades><upgrade/><u id="9" level="-9"/></upgrades></Profile></Profiles>)",
           "<NotProfiles/>",
       }},
  };
  return seeds;
}

}  // namespace

// Exits with 0 only when the folder name is known and WriteSeeds reports success.
int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::filesystem::path folder = argv[1];
  // Only the last path component counts: "corpus/progress" selects "progress". With a trailing
  // slash filename() is empty, which matches no key, so the folder must be given without one.
  const auto it = Seeds().find(folder.filename().string());
  // An unknown name ends the run before anything is written.
  if (it == Seeds().end()) return 1;
  return fuzzseeds::WriteSeeds(folder, it->second) ? 0 : 1;
}
