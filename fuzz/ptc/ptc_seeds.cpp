// Writes a few particle files into the corpus folder named by the only argument.
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  // In order: a complete file; one with sparse attributes, an atlas index that no atlas backs, and
  // nested folders; a duration that is not a number; and an atlas inside a folder without
  // emitters. ParticlesFuzz.cpp asks for emitters by the names "blik_1", "a" and "b" used here, so
  // a rename has to be made there too.
  const char* seeds[] = {
      "<particles name=\"fx\"><atlas file=\"fx_atlas.png\"/>"
      "<folder name=\"ui\"><emitter name=\"blik_1\" duration_ms=\"2000\" loop=\"1\" "
      "interval1_ms=\"0\" update_ms=\"33\" intense=\"1\"><type atlas=\"0\" uv=\"0 0 0.25 0.25\" "
      "rate=\"40\" life_ms=\"600\" speed=\"60\" spread_deg=\"360\" dir_deg=\"0\" size0=\"12\" "
      "size1=\"2\" rot_speed_deg=\"90\" gravity=\"0 0\" color0=\"FFFFFFFF\" color1=\"00FFFFFF\"/>"
      "</emitter></folder></particles>",
      "<particles><emitter name=\"a\" duration_ms=\"100\" seed=\"9\"><type rate=\"1000\" "
      "life_ms=\"50\"/><type atlas=\"3\" intense=\"1\"/></emitter>"
      "<folder name=\"f\"><folder name=\"g\"><emitter name=\"b\" loop=\"2\" "
      "interval1_ms=\"500\"/></folder></folder></particles>",
      "<particles><emitter name=\"x\" duration_ms=\"abc\"/></particles>",
      "<particles><folder name=\"f\"><atlas file=\"a.png\"/></folder></particles>",
  };
  int n = 0;
  for (const char* s : seeds) {
    // Numbers the files by position, seed0.ptc to seed3.ptc.
    std::ofstream out(dir / ("seed" + std::to_string(n++) + ".ptc"), std::ios::binary);
    out << s;
  }
  return 0;
}
