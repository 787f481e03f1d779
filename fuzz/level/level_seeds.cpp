// Writes the sample data's level files and a few small hand-made levels (a branching network,
// a degenerate link, spawn -1, damaged ones) into the corpus folder named on the command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// A file that cannot be opened is skipped without a word to the caller.
void Save(const std::filesystem::path& file, const std::string& bytes) {
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// Wraps the parts in the frame that the hand-made levels share, with a fixed budget and wave
// timeout, so that a seed spells out only what sets it apart. Without spots, an empty spots
// element is still written.
std::string Level(const std::string& points, const std::string& links, const std::string& waves,
                  const std::string& spots = "") {
  return "<map><li>/brim/data/levels/t/art</li><budget>100</budget><points>" + points + "</points><links>" + links +
         "</links><spots>" + spots + "</spots><waves timeout=\"5\">" + waves + "</waves></map>";
}

const char* const kSpawn = "<param name=\"spawn\" value=\"1\"/>";
const char* const kGoal = "<param name=\"goal\" value=\"1\"/>";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const char* kind : {"levels_normal", "levels_hardcore"}) {
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an end iterator, so the loop does not run and
    // the hand-made seeds are still written.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(SAMPLE_LEVELS) / kind, ec)) {
      // The folder name goes in front of the file name, so levels called the same in both folders
      // do not overwrite each other in the corpus.
      if (entry.path().extension() == ".xml")
        std::filesystem::copy_file(entry.path(), folder / (std::string(kind) + "_" + entry.path().filename().string()),
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
  }
  // Start and goal have ids 1 and 4, which leaves 2 and 3 for points between them.
  const std::string a = std::string("<p id=\"1\" x=\"0\" y=\"100\">") + kSpawn + "</p>";
  const std::string goal = std::string("<p id=\"4\" x=\"600\" y=\"300\">") + kGoal + "</p>";
  const std::string wave =
      "<wave timeout=\"0\" spawn=\"1\"><u id=\"1\" x=\"0\" y=\"-65\"/><u id=\"2\" x=\"1\" y=\"-85\"/></wave>";
  // "branching" has two ways to the goal, 1-2-4 and 1-3-4. In "degenerate_link" one link starts
  // and ends at point 1 with its anchor there too, so it has no length. In "unreachable_goal" the
  // only link ends at point 2; the fuzz target aborts if such a level starts, as no spawn reaches
  // the goal. 1e39 is beyond the float range, whereas 3e38 fits but overflows once doubled, as in
  // the distance from -3e38 to 3e38. The tower id 3e9 is above the 32-bit signed maximum of
  // 2147483647.
  const std::pair<const char*, std::string> seeds[] = {
      {"branching",
       Level(
           a + "<p id=\"2\" x=\"200\" y=\"0\"/><p id=\"3\" x=\"200\" y=\"200\"/>" + goal,
           "<l sid=\"1\" eid=\"2\" anchor_x=\"100\" anchor_y=\"0\"/><l sid=\"1\" eid=\"3\" anchor_x=\"100\" anchor_y=\"200\"/>"
           "<l sid=\"2\" eid=\"4\" anchor_x=\"400\" anchor_y=\"0\"/><l sid=\"3\" eid=\"4\" anchor_x=\"400\" anchor_y=\"300\"/>",
           wave + "<wave timeout=\"3\" spawn=\"-1\" linked=\"0\"><u id=\"1\" x=\"0\" y=\"-45\"/></wave>",
           "<spot x=\"100\" y=\"200\"><param name=\"type\" value=\"2\"/><param name=\"tower_id\" value=\"10000\"/>"
           "<param name=\"radius_mult\" value=\"1.5\"/><param name=\"income_mult\" value=\"2\"/></spot>")},
      {"degenerate_link",
       Level(
           a + goal,
           "<l sid=\"1\" eid=\"1\" anchor_x=\"0\" anchor_y=\"100\"/><l sid=\"1\" eid=\"4\" anchor_x=\"0\" anchor_y=\"100\"/>",
           wave)},
      {"unreachable_goal", Level(a + "<p id=\"2\" x=\"5\" y=\"5\"/>" + goal, "<l sid=\"1\" eid=\"2\"/>", wave)},
      {"spawn_is_goal", Level(std::string("<p id=\"1\" x=\"3\" y=\"3\">") + kSpawn + kGoal + "</p>", "", wave)},
      {"missing_record", Level(a + goal, "<l sid=\"1\" eid=\"4\"/>", "<wave spawn=\"1\"><u id=\"77\"/></wave>")},
      {"not_a_number", Level(std::string("<p id=\"1\" x=\"nan\" y=\"1e39\">") + kSpawn + "</p>" + goal,
                             "<l sid=\"1\" eid=\"4\"/>", wave)},
      {"huge_values",
       Level(std::string("<p id=\"1\" x=\"-3e38\" y=\"3e38\">") + kSpawn + "</p>" + goal,
             "<l sid=\"1\" eid=\"4\" anchor_x=\"3e38\" anchor_y=\"-3e38\"/>",
             "<wave timeout=\"2147483647\" spawn=\"1\" scale=\"1e30\"><u id=\"1\" x=\"1e30\" y=\"-3e38\"/></wave>",
             "<spot x=\"1e30\" y=\"0\"><param name=\"tower_id\" value=\"3e9\"/></spot>")},
      {"no_root", "<points/>"},
  };
  for (const auto& [name, bytes] : seeds) Save(folder / name, bytes);
  return 0;
}
