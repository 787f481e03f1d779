// Mesh library bytes through the reader; every mesh's ranges are walked afterwards, which
// reaches freed or foreign memory if a range was accepted that lies outside the tables.
#include <cstddef>
#include <cstdint>

#include "corvex/files/Stream.h"
#include "corvex/scene/MeshLibrary.h"

namespace {
volatile float gSink = 0.0f;  // keeps the walks from being dropped
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  base::MemoryStream stream(data, static_cast<uint32_t>(size));
  lightwave::MeshLibrary lib;
  if (lib.Read(&stream) == CX_OK) {
    float sum = 0.0f;
    for (const lightwave::Mesh& m : lib.GetMeshes()) {
      for (uint32_t i = 0; i < m.indexCount; ++i) sum += lib.GetVertices().at(m.indices[i]).x;
      for (uint32_t i = 0; i < m.vertexCount; ++i) sum += m.vertices[i].u;
      if (lib.FindMesh(m.name) == nullptr) __builtin_trap();
    }
    gSink = sum;
  }
  lib.DoUnLoad();
  return 0;
}
