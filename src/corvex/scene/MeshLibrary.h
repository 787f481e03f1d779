#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "corvex/foundation/Math.h"
#include "corvex/render/VertexFormat.h"
#include "corvex/resource/ResourceManager.h"

namespace base {
class Stream;
}

namespace render {
class Render;
class Image;
}  // namespace render

namespace lightwave {

// One mesh of a library: ranges of the library's shared tables and a texture.
struct Mesh {
  std::string name;
  std::u16string textureName;
  uint32_t indexCount = 0;
  const uint32_t* indices = nullptr;
  uint32_t vertexCount = 0;
  const render::SVertex2D* vertices = nullptr;
  math::AABox bounds;                // of the positions the indices reach
  render::Image* texture = nullptr;  // the library's image, not owned
};

// A ".lib" file of textured meshes, with its textures loaded from "images/" beside it. The
// resource name is the path from the data root.
class MeshLibrary : public resource::TypedResource<MeshLibrary> {
 public:
  MeshLibrary() = default;
  ~MeshLibrary() override;

  CXResultEnum DoLoad() override;
  CXResultEnum DoUnLoad() override;

  // Tables and meshes from a stream (textures not loaded). Counts larger than what the
  // stream holds, ranges outside the tables and indices past the vertex table fail with 1.
  // What was read stays until DoUnLoad.
  CXResultEnum Read(base::Stream* stream);
  CXResultEnum LoadTextures();
  // The first mesh of exactly that name, or null.
  const Mesh* FindMesh(const std::string& name) const;

  void SetRender(render::Render* render) { mRender = render; }
  render::Render* GetRender() const { return mRender; }
  const std::vector<Mesh>& GetMeshes() const { return mMeshes; }
  const std::vector<uint32_t>& GetIndices() const { return mIndices; }
  const std::vector<render::SVertex2D>& GetVertices() const { return mVertices; }
  const std::map<std::u16string, render::Image*>& GetTextures() const { return mTextures; }

 private:
  CXResultEnum ReadMesh(base::Stream* stream, Mesh& mesh);
  void Free();

  render::Render* mRender = nullptr;
  std::vector<uint32_t> mIndices;
  std::vector<render::SVertex2D> mVertices;
  std::vector<Mesh> mMeshes;
  std::map<std::u16string, render::Image*> mTextures;  // owned images
};

}  // namespace lightwave
