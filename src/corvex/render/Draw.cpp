// Payload draws of the draw commands and the command transforms.
#include <cmath>

#include "corvex/render/DrawParam.h"
#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/Render.h"
#include "corvex/render/Shader.h"
#include "corvex/render/Texture.h"

namespace render {
namespace {

// Both stride and offset are in bytes, so the address is worked out on a byte pointer before the
// cast to float.
float* PositionAt(void* vertices, const VertexFormat& format, uint32_t i) {
  return reinterpret_cast<float*>(static_cast<uint8_t*>(vertices) + static_cast<size_t>(i) * format.stride +
                                  format.position.offset);
}

bool Significant(float x, float y) { return std::fabs(x) > math::kPointEpsilon || std::fabs(y) > math::kPointEpsilon; }

}  // namespace

void TranslateVertices(void* vertices, const VertexFormat& format, uint32_t count, float dx, float dy) {
  const int32_t n = format.position.components;
  // Other position layouts are left untouched. With 3 or 4 components only x and y move; z and w
  // keep their values.
  if (!vertices || (n != 3 && n != 4)) return;
  for (uint32_t i = 0; i < count; ++i) {
    float* p = PositionAt(vertices, format, i);
    p[0] += dx;
    p[1] += dy;
  }
}

void Transform2DVertices(void* vertices, const VertexFormat& format, uint32_t count, math::Transform2D& t) {
  if (!vertices) return;
  // A rotation or an explicit matrix cannot be expressed as offset and scale, so these cases use
  // the top two rows of the 3x3 matrix, with the translation in elements 2 and 5.
  if (t.matrixMode || t.rotated) {
    const math::Matrix3& m = t.GetMatrix();
    for (uint32_t i = 0; i < count; ++i) {
      float* p = PositionAt(vertices, format, i);
      // Both inputs are saved first, because the new y depends on the old x.
      const float x = p[0], y = p[1];
      p[0] = m.m[0] * x + m.m[1] * y + m.m[2];
      p[1] = m.m[3] * x + m.m[4] * y + m.m[5];
    }
    return;
  }
  // Offsets within the epsilon on both axes are skipped for the whole batch.
  const bool addPosition = Significant(t.positionX, t.positionY);
  const bool addPost = Significant(t.postX, t.postY);
  // The order is position, scale, post offset. With x = 10, positionX = 5, scaleX = 2 and postX =
  // 1 the result is (10 + 5) * 2 + 1 = 31.
  for (uint32_t i = 0; i < count; ++i) {
    float* p = PositionAt(vertices, format, i);
    if (addPosition) {
      p[0] += t.positionX;
      p[1] += t.positionY;
    }
    if (t.scaled) {
      p[0] *= t.scaleX;
      p[1] *= t.scaleY;
    }
    if (addPost) {
      p[0] += t.postX;
      p[1] += t.postY;
    }
  }
}

// ---- image ----

DrawImageParam::DrawImageParam(Graphics* graphics, Image* img) : GraphicsFriend(graphics), image(img) {
  if (img) source = math::Rect(0.0f, 0.0f, static_cast<float>(img->GetWidth()), static_cast<float>(img->GetHeight()));
}

// Builds the quad directly in the reserved vertex and index memory, then sets shader, texture and
// projection before the draw call. The first failing step ends the draw and its result is
// returned.
CXResultEnum DrawImageParam::Draw(DrawParam* command) {
  if (!mGraphics || !image) return CX_FAIL;
  ShaderTextured* shader = mGraphics->GetTexturedShader();
  if (!shader) return CX_FAIL;
  Reservation2D r;
  CXResultEnum res = Reserve2D(4, 6, r);
  if (res != CX_OK) return res;

  const float w = source.width, h = source.height;
  // Alignment shifts the quad around the origin before any transform: for a width of 64, end
  // alignment starts at -64 and centre at -32.
  const float ox = hAlign == 1 ? -w : (hAlign == 2 ? -0.5f * w : 0.0f);
  const float oy = vAlign == 1 ? -h : (vAlign == 2 ? -0.5f * h : 0.0f);
  const float W = static_cast<float>(image->GetWidth());
  const float H = static_cast<float>(image->GetHeight());
  // Source pixels become fractions of the image size: x = 16 and width 32 in a 128 pixel image
  // give 0.125 to 0.375. A zero image size gives 0 instead of a division by zero.
  float u0 = W != 0.0f ? source.x / W : 0.0f;
  float v0 = H != 0.0f ? source.y / H : 0.0f;
  float u1 = W != 0.0f ? (source.x + w) / W : 0.0f;
  float v1 = H != 0.0f ? (source.y + h) / H : 0.0f;
  // Flipping swaps texture coordinates only, so the corners and the triangle winding stay as they
  // are.
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  BuildQuad(r.vertices, r.indices, r.firstVertex, ox, oy, ox + w, oy + h, u0, v0, u1, v1);
  const VertexFormat& format = GetVertexFormatOf<SVertex2D>();
  res = image->RemapUV(r.vertices, 4, 0, format);
  if (res != CX_OK) return res;
  // Colour and tint are read from the context now, when the command draws, and not when it was
  // created.
  const uint32_t diffuse = mGraphics->GetPackedColor();
  const uint32_t specular = mGraphics->GetPackedTint();
  for (int i = 0; i < 4; ++i) {
    r.vertices[i].diffuse = diffuse;
    r.vertices[i].specular = specular;
  }
  // The command's transform runs first, then the context's. The half-pixel step comes last so that
  // neither of them scales or rotates it.
  if (command && (res = command->TransformVertices(r.vertices, format, 4)) != CX_OK) return res;
  if ((res = ApplyContextTransform(r.vertices, format, 4)) != CX_OK) return res;
  if ((res = ShiftHalfPixel(r.vertices, format, 4)) != CX_OK) return res;

  SetShader(shader->GetImpl());
  if ((res = shader->SetTexture(image)) != CX_OK) return res;
  if ((res = SetProjection(shader)) != CX_OK) return res;
  return DrawReserved(r, 4, 6);
}

// ---- text ----

DrawTextParam::DrawTextParam(Graphics* graphics, Font* f, const std::u16string* t)
    : GraphicsFriend(graphics), text(t), font(f) {}

CXResultEnum DrawTextParam::Draw(DrawParam* command) {
  if (!font || !text) return CX_FAIL;
  // Refreshes the cached renderer and state pointers from the context.
  if (mGraphics) SetGraphics(mGraphics);
  // The font knows only this payload, so the command is kept here for PlaceVertices to apply its
  // transform.
  outer = command;
  CXResultEnum r = font->DrawText(mGraphics, this, *text, style, &width, &height);
  if (r != CX_OK) return r;
  if (widthOut) *widthOut = width;
  if (heightOut) *heightOut = height;
  if (boxOut) {
    // The placed text rectangle, through the same placement as the glyphs.
    SVertex2D corners[4] = {};
    corners[1].x = width;
    corners[2].x = width;
    corners[2].y = height;
    corners[3].y = height;
    r = PlaceVertices(corners, GetVertexFormatOf<SVertex2D>(), 4);
    if (r != CX_OK) return r;
    boxOut->Reset();
    for (const SVertex2D& c : corners) boxOut->AddPoint(math::Point3(c.x, c.y, c.z));
  }
  return CX_OK;
}

// The alignment uses width and height, so both must hold the measured size before the first batch
// is placed.
CXResultEnum DrawTextParam::PlaceVertices(void* vertices, const VertexFormat& format, uint32_t count) {
  float dx = 0.0f, dy = 0.0f;
  // Centring rounds to whole units so glyphs stay on the pixel grid when nothing scales them
  // later. A width of 101 gives -51, while a height of 101 gives -50, since the vertical case
  // rounds before negating.
  if (hAlign == 1) dx = -width;
  else if (hAlign == 2) dx = std::floor(-0.5f * width);
  if (vAlign == 1) dy = -height;
  else if (vAlign == 2) dy = -std::floor(0.5f * height);
  else if (vAlign == 3) dy = font ? -font->GetBaseLine() : 0.0f;
  if (dx != 0.0f || dy != 0.0f) TranslateVertices(vertices, format, count, dx, dy);
  CXResultEnum r;
  if (outer && (r = outer->TransformVertices(vertices, format, count)) != CX_OK) return r;
  if (mGraphics) return ApplyContextTransform(vertices, format, count);
  return CX_OK;
}

// ---- particles ----

DrawParticlesParam::DrawParticlesParam(Graphics* graphics, ParticleEmitter* e) : GraphicsFriend(graphics), emitter(e) {}

CXResultEnum DrawParticlesParam::Draw(DrawParam* command) {
  if (!emitter || !mGraphics) return CX_FAIL;
  ParticleDrawInfo info;
  info.boxBefore = boxBefore;
  info.boxAfter = boxAfter;
  // The emitter does the drawing and applies the command's transform; info carries the box
  // pointers in and the count out.
  CXResultEnum r = emitter->Draw(mGraphics, command, &info);
  // The caller's count is written only after a successful draw.
  if (r == CX_OK && countOut) *countOut = info.count;
  return r;
}

// ---- caller geometry ----

CXResultEnum DrawCustomParam::Draw(DrawParam* command) {
  // The vertices already lie in the buffer and are transformed in place, so a second Draw of the
  // same payload would apply the transforms twice.
  if (!mGraphics || !format || !vertices || !shader || !vertexBuffer) return CX_FAIL;
  CXResultEnum r;
  if (command && (r = command->TransformVertices(vertices, *format, vertexCount)) != CX_OK) return r;
  if ((r = ApplyContextTransform(vertices, *format, vertexCount)) != CX_OK) return r;
  if ((r = ShiftHalfPixel(vertices, *format, vertexCount)) != CX_OK) return r;
  SetShader(shader->GetImpl());
  if ((r = SetProjection(shader)) != CX_OK) return r;
  uint32_t primitives = primitiveCount;
  // Derives the count from the indices, or from the vertices when not indexed: 6 triangle-list
  // indices give 2, a 4 point line strip gives 3, a 5 point triangle strip gives 3. The guards
  // stop the unsigned subtraction from wrapping on small counts.
  if (primitives == 0) {
    const uint32_t n = indexBuffer ? indexCount : vertexCount;
    switch (primitiveType) {
      case PT_LINELIST:
        primitives = n / 2;
        break;
      case PT_LINESTRIP:
        primitives = n > 0 ? n - 1 : 0;
        break;
      case PT_TRIANGLELIST:
        primitives = n / 3;
        break;
      case PT_TRIANGLESTRIP:
      case PT_TRIANGLEFAN:
        primitives = n > 1 ? n - 2 : 0;
        break;
      default:
        primitives = n;
        break;
    }
  }
  // Buffers go into the state before FlushState, which hands the state to the renderer ahead of
  // the draw call.
  SetStream(vertexBuffer);
  if (indexBuffer) {
    SetIndices(indexBuffer);
    if ((r = FlushState()) != CX_OK) return r;
    return mRender->DrawIndexedPrimitive(primitiveType, firstIndex, primitives, firstVertex, vertexCount);
  }
  if ((r = FlushState()) != CX_OK) return r;
  return mRender->DrawPrimitive(primitiveType, firstVertex, primitives);
}

}  // namespace render
