/*
 * Builds the table of vertex layouts and, beside it, one cache creator per layout at the same
 * index. The registry is filled on the first lookup: each layout goes through Begin, AddElement
 * for its fields, then Finish. AddElement collects the flexible vertex format bits and numbers the
 * texture sets, and Finish adds how many sets there are.
 */
#include "corvex/render/VertexFormat.h"

#include <cstddef>

#include "corvex/render/Buffer.h"
#include "platform/d3d9/D3D9.h"

namespace render {

void VertexFormat::AddElement(const char* name, int32_t components, uint32_t size, uint32_t offset,
                              VertexUsageEnum usage) {
  VertexElement e{name, components, size, offset};
  switch (usage) {
    case VU_POSITION:
      fvf |= d3d9::D3DFVF_XYZ;
      break;
    case VU_POSITIONW:
      fvf |= d3d9::D3DFVF_XYZW;
      break;
    case VU_NORMAL:
      fvf |= d3d9::D3DFVF_NORMAL;
      break;
    case VU_DIFFUSE:
      fvf |= d3d9::D3DFVF_DIFFUSE;
      break;
    case VU_SPECULAR:
      fvf |= d3d9::D3DFVF_SPECULAR;
      break;
    case VU_TEXCOORD: {
      const uint32_t set = static_cast<uint32_t>(texCoordSets.size());
      // Each set has two bits from bit 16 up for its component count: 3 for one, 1 for three, 2
      // for four. Two components are coded 0, hence no branch for them.
      const uint32_t shift = 16 + 2 * set;
      if (components == 1) fvf |= 3u << shift;
      else if (components == 3) fvf |= 1u << shift;
      else if (components == 4) fvf |= 2u << shift;
      // Comes after the shift is worked out, since the vector's size is the index of the set being
      // added.
      texCoordSets.emplace_back(components, offset);
      break;
    }
  }
  // The copy has to precede the move below, which may leave the name in e empty.
  if (elements.empty()) position = e;
  elements.push_back(std::move(e));
}

void VertexFormat::Finish() {
  const size_t k = texCoordSets.size();
  // The count goes into bits 8 to 11, so two sets add 0x200.
  if (k >= 1 && k <= 8) fvf |= static_cast<uint32_t>(k) << 8;
}

namespace {

struct Registry {
  std::vector<VertexFormat> formats;
  std::vector<BufferDoubleCacheCreator*> creators;
  int32_t next = 0;

  template <typename T>
  VertexFormat& Begin(uint32_t cacheSize, uint32_t chunkSize) {
    VertexFormat f;
    f.id = next++;
    f.cacheSize = cacheSize;
    f.chunkSize = chunkSize;
    f.stride = sizeof(T);
    formats.resize(static_cast<size_t>(f.id) + 1);
    creators.resize(static_cast<size_t>(f.id) + 1, nullptr);
    formats[f.id] = std::move(f);
    creators[formats.back().id] = new BufferDoubleCacheCreatorConcrete<T>();
    // This reference holds only until the next Begin, whose resize may move the formats, so one
    // layout is finished before the next is begun.
    return formats.back();
  }

  Registry() {
    // Order gives the ids: 0, 1, 2.
    VertexFormat& v2d = Begin<SVertex2D>(40960, 10240);
    v2d.AddElement("pos", 4, 16, offsetof(SVertex2D, x), VU_POSITIONW);
    v2d.AddElement("diff", 4, 4, offsetof(SVertex2D, diffuse), VU_DIFFUSE);
    v2d.AddElement("spec", 4, 4, offsetof(SVertex2D, specular), VU_SPECULAR);
    v2d.AddElement("tutv", 2, 8, offsetof(SVertex2D, u), VU_TEXCOORD);
    v2d.Finish();
    VertexFormat& geom = Begin<SVertexGeom>(5120, 1024);
    geom.AddElement("pos", 3, 12, offsetof(SVertexGeom, x), VU_POSITION);
    geom.AddElement("diff", 4, 4, offsetof(SVertexGeom, diffuse), VU_DIFFUSE);
    geom.Finish();
    VertexFormat& rt = Begin<SVertexRT>(0, 0);
    rt.AddElement("pos", 4, 16, offsetof(SVertexRT, x), VU_POSITIONW);
    rt.AddElement("tutv", 2, 8, offsetof(SVertexRT, u), VU_TEXCOORD);
    rt.Finish();
  }
  ~Registry() {
    // The registry owns the creators, so pointers taken from GetCacheCreators must not be deleted
    // by callers.
    for (BufferDoubleCacheCreator* c : creators) delete c;
  }
};

// Built on first use, so the ids never depend on the order of static initialisation.
Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

const std::vector<VertexFormat>& GetVertexFormats() { return GetRegistry().formats; }
const std::vector<BufferDoubleCacheCreator*>& GetCacheCreators() { return GetRegistry().creators; }

const VertexFormat* GetVertexFormat(int32_t id) {
  const auto& formats = GetVertexFormats();
  if (id < 0 || static_cast<size_t>(id) >= formats.size()) return nullptr;
  return &formats[static_cast<size_t>(id)];
}

}  // namespace render
