#pragma once

#include <cstdint>

#include "corvex/foundation/Math.h"

namespace render {

class Texture;
class ShaderImpl;
class VertexBufferImpl;
class IndexBufferImpl;

// Primitive types of the recorded draws.
enum PrimitiveTypeEnum : int32_t {
  PT_POINTLIST = 0,
  PT_LINELIST = 1,
  PT_LINESTRIP = 2,
  PT_TRIANGLELIST = 3,
  PT_TRIANGLESTRIP = 4,
  PT_TRIANGLEFAN = 5,
  PT_NONE = 6,  // no pending draw
};

enum BlendModeEnum : int32_t {
  BLEND_OPAQUE = 0,
  BLEND_ALPHA = 1,
  BLEND_ADDITIVE = 2,
};

// Clear flags.
enum ClearFlagsEnum : uint32_t {
  CLEAR_TARGET = 1,
  CLEAR_ZBUFFER = 2,
  CLEAR_STENCIL = 4,
};

// The device state a drawing context asks for. Plain data; copying copies every field.
struct GraphicsState {
  // Target block: the render target (null = back buffer) and its design-to-device mapping.
  Texture* target = nullptr;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;

  ShaderImpl* shader = nullptr;
  VertexBufferImpl* vertexBuffer = nullptr;
  IndexBufferImpl* indexBuffer = nullptr;
  int32_t blendMode = BLEND_OPAQUE;

  uint8_t scissorEnabled = 0;
  // Clip rectangle in design pixels of the target.
  float scissorX = 0.0f;
  float scissorY = 0.0f;
  float scissorWidth = 0.0f;
  float scissorHeight = 0.0f;

  uint8_t depthEnabled = 0;
  uint8_t depthWrite = 1;

  // Set by a caller whose draws put every pixel centre on a texel centre (sprites at whole
  // pixels of an unscaled target, drawn texel for pixel): filtering then gives each pixel its
  // texel as it stands, and the device samples without it, for the same pixels at less cost.
  uint8_t texelExact = 0;
};

// Parameters of initialisation and of every later reset.
struct RenderInitParam {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t windowed = 1;
  uint8_t orthographic = 1;
  math::Matrix4 projection{true};  // used when orthographic is 0
  float screenScaleX = 1.0f;
  float screenScaleY = 1.0f;
  float screenOffsetX = 0.0f;
  float screenOffsetY = 0.0f;
};

}  // namespace render
