#pragma once

#include <cstdint>

#include "corvex/foundation/Result.h"
#include "corvex/render/RenderState.h"
#include "corvex/render/VertexFormat.h"

namespace render {

class Graphics;
class Render;
class Shader;
class ShaderImpl;
class VertexBufferImpl;
class IndexBufferImpl;

// What every draw payload, the bitmap font and the particle emitter carry: the context, its
// renderer and its state block, and the steps every draw shares. A null context measures
// instead of drawing.
class GraphicsFriend {
 public:
  GraphicsFriend() = default;
  explicit GraphicsFriend(Graphics* graphics) { SetGraphics(graphics); }

  void SetGraphics(Graphics* graphics);
  Graphics* GetGraphics() const { return mGraphics; }

  void SetShader(ShaderImpl* shader);
  void SetStream(VertexBufferImpl* buffer);
  void SetIndices(IndexBufferImpl* buffer);
  // Hands the state and its dirty flag to the renderer; clears the flag on success.
  CXResultEnum FlushState();
  // The shader's projection variable becomes the context's projection.
  CXResultEnum SetProjection(Shader* shader);
  CXResultEnum ApplyContextTransform(void* vertices, const VertexFormat& format, uint32_t count);
  CXResultEnum ShiftHalfPixel(void* vertices, const VertexFormat& format, uint32_t count);

  // Reserves n SVertex2D and m 16-bit indices from the renderer's caches, and the
  // buffers they came from.
  struct Reservation2D {
    SVertex2D* vertices = nullptr;
    unsigned short* indices = nullptr;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    VertexBufferImpl* vertexBuffer = nullptr;
    IndexBufferImpl* indexBuffer = nullptr;
  };
  CXResultEnum Reserve2D(uint32_t vertexCount, uint32_t indexCount, Reservation2D& out);
  // The common tail of textured draws: state buffers from the reservation, flush, one
  // indexed triangle list of vertexCount vertices and indexCount indices.
  CXResultEnum DrawReserved(const Reservation2D& r, uint32_t vertexCount, uint32_t indexCount);

 protected:
  Graphics* mGraphics = nullptr;
  Render* mRender = nullptr;
  GraphicsState* mState = nullptr;
};

}  // namespace render
