// Writes a few "layers.xml" texts into the corpus folder named by the only argument.
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so each file is complete when save
  // returns.
  auto save = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
  save("menu.xml",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Layers>\n"
       "  <Layer name=\"bg\" x=\"0\" y=\"0\" width=\"1024\" height=\"768\" opacity=\"255\" ind=\"0\"/>\n"
       "  <Layer name=\"buttons/play\" x=\"10\" y=\"20\" width=\"100\" height=\"40\" opacity=\"200\" ind=\"1\"/>\n"
       "  <Layer name=\"buttons/quit\" atlas=\"atlas0.png\" tu1=\"0.5\" tv1=\"0.25\" tu2=\"0.75\" tv2=\"0.5\"/>\n"
       "</Layers>\n");
  // The path a/b/c occurs twice with different attributes, and a holds both a deeper group and an
  // image of its own.
  save("nested.xml", "<Layers><Layer name=\"a/b/c\"/><Layer name=\"a/d\"/><Layer name=\"a/b/c\" x=\"-5\"/></Layers>");
  // The second layer has no name, and its x and width are the two ends of the 32-bit signed range.
  save("nameless.xml", "<Layers><Layer name=\"k\"/><Layer x=\"2147483647\" width=\"-2147483648\"/></Layers>");
  save("entities.xml", "<Layers><Layer name=\"a&amp;b&#x263A;\" opacity=\"999\"/></Layers>");
  return 0;
}
