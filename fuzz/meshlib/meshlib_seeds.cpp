// Writes a few mesh libraries into the corpus folder named by the only argument.
#include <filesystem>
#include <string>

#include "animwriter/AnimWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  namespace aw = animwriter;
  auto save = [&](const std::string& name, const aw::Library& l) {
    return aw::Save((dir / name).string(), aw::Write(l));
  };
  aw::Library empty;
  empty.version = 2011;
  bool ok = save("empty.lib", empty);
  aw::Library quad;
  // The two triangles in the index list share corners 0 and 2, so four vertices serve six indices.
  quad.vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}};
  quad.indices = {0, 1, 2, 0, 2, 3};
  aw::Mesh a;
  a.name = "quad";
  a.texture = "sub\\quad.png";
  a.vertexCount = 4;
  a.indexCount = 6;
  aw::Mesh b = a;
  b.name = "half";
  // Starting at index 3, this mesh covers only the second triangle, 0, 2, 3, and keeps the four
  // vertices copied from the first mesh.
  b.firstIndex = 3;
  b.indexCount = 3;
  // The first mesh goes in twice, so lookup by name meets a duplicate.
  quad.meshes = {a, b, a};
  ok = save("quad.lib", quad) && ok;
  return ok ? 0 : 1;
}
