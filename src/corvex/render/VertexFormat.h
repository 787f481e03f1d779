#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace render {

class Render;
class BufferDoubleCacheBase;

// Vertex of images, text and particles: position with w, diffuse and specular ARGB
// (the tint factor travels in the specular colour), texture coordinates.
struct SVertex2D {
  float x, y, z, w;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};
static_assert(sizeof(SVertex2D) == 32);

// Vertex of lines and filled rectangles.
struct SVertexGeom {
  float x, y, z;
  uint32_t diffuse;
};
static_assert(sizeof(SVertexGeom) == 16);

// Registered like the others; no drawing uses it.
struct SVertexRT {
  float x, y, z, w;
  float u, v;
};
static_assert(sizeof(SVertexRT) == 24);

// Element usages; each adds its bits to the vertex format code.
enum VertexUsageEnum : int32_t {
  VU_POSITION = 0,   // x, y, z
  VU_POSITIONW = 1,  // x, y, z, w
  VU_NORMAL = 2,
  VU_DIFFUSE = 3,
  VU_SPECULAR = 4,
  VU_TEXCOORD = 5,
};

struct VertexElement {
  std::string name;
  int32_t components = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
};

// Description of one vertex layout. Copied whole.
struct VertexFormat {
  int32_t id = -1;
  uint32_t cacheSize = 0;  // vertices of the cache's main buffer; 0 = no cache
  uint32_t chunkSize = 0;  // vertices of each extra buffer; 0 = no cache
  uint32_t stride = 0;
  uint32_t fvf = 0;        // flexible vertex format code
  VertexElement position;  // copy of the first element
  std::vector<VertexElement> elements;
  // One (components, offset) pair per texture coordinate element, in order.
  std::vector<std::pair<int32_t, uint32_t>> texCoordSets;

  // Appends an element, adding the usage's bits to the code.
  void AddElement(const char* name, int32_t components, uint32_t size, uint32_t offset, VertexUsageEnum usage);
  // Adds the texture-set count bits; called after the last element.
  void Finish();
};

// Makes the vertex cache of one layout.
class BufferDoubleCacheCreator {
 public:
  virtual ~BufferDoubleCacheCreator() = default;
  virtual BufferDoubleCacheBase* CreateCache(Render* render, uint32_t cacheSize, uint32_t chunkSize) = 0;
};

// The format registry (index = id): SVertex2D (0), SVertexGeom (1), SVertexRT (2).
const std::vector<VertexFormat>& GetVertexFormats();
const std::vector<BufferDoubleCacheCreator*>& GetCacheCreators();
// Format of a registered id; null when out of range.
const VertexFormat* GetVertexFormat(int32_t id);

template <typename T>
struct VertexFormatId;
template <>
struct VertexFormatId<SVertex2D> {
  static constexpr int32_t value = 0;
};
template <>
struct VertexFormatId<SVertexGeom> {
  static constexpr int32_t value = 1;
};
template <>
struct VertexFormatId<SVertexRT> {
  static constexpr int32_t value = 2;
};

template <typename T>
const VertexFormat& GetVertexFormatOf() {
  return GetVertexFormats()[VertexFormatId<T>::value];
}

}  // namespace render
