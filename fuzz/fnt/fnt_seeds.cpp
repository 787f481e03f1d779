// Writes a few ".fnt" files into the corpus folder named by the only argument.
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  // The glyphs are 'a', 'b' and the space, with 'a' on page 0 and 'b' on page 1, so a text with
  // both needs two pages. The kerning pair joins these same two letters. The fuzz target takes 'a'
  // as its fallback character, which this font therefore provides.
  const std::string good =
      "<?xml version=\"1.0\"?><font><info face=\"T\" size=\"20\" bold=\"0\" italic=\"0\" "
      "charset=\"\" unicode=\"1\" stretchH=\"100\" smooth=\"1\" aa=\"1\" padding=\"0,0,0,0\" "
      "spacing=\"1,1\" outline=\"0\"/><common lineHeight=\"24\" base=\"16\" scaleW=\"64\" "
      "scaleH=\"64\" pages=\"2\" packed=\"0\" alphaChnl=\"0\" redChnl=\"4\" greenChnl=\"4\" "
      "blueChnl=\"4\"/><pages><page id=\"0\" file=\"a.png\"/><page id=\"1\" file=\"b.png\"/>"
      "</pages><chars count=\"3\">"
      "<char id=\"97\" x=\"0\" y=\"0\" width=\"8\" height=\"12\" xoffset=\"1\" yoffset=\"2\" "
      "xadvance=\"10\" page=\"0\" chnl=\"15\"/>"
      "<char id=\"98\" x=\"8\" y=\"0\" width=\"8\" height=\"12\" xoffset=\"1\" yoffset=\"2\" "
      "xadvance=\"9\" page=\"1\" chnl=\"15\"/>"
      "<char id=\"32\" x=\"0\" y=\"0\" width=\"0\" height=\"0\" xoffset=\"0\" yoffset=\"0\" "
      "xadvance=\"4\" page=\"0\" chnl=\"15\"/></chars>"
      "<kernings count=\"1\"><kerning first=\"97\" second=\"98\" amount=\"-1\"/></kernings></font>";
  // The second seed stops halfway through the first, which leaves its elements open; the third is
  // well formed but has no pages or glyphs.
  const std::string seeds[] = {
      good,
      good.substr(0, good.size() / 2),
      "<font><info/></font>",
  };
  int n = 0;
  for (const std::string& s : seeds) {
    // The stream closes at the end of each pass, which flushes the file before the next one is
    // opened.
    std::ofstream out(dir / ("seed" + std::to_string(n++) + ".fnt"), std::ios::binary);
    out << s;
  }
  return 0;
}
