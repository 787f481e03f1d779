/*
 * Implements the drawing context and the helpers through which draw payloads reach it. The context
 * keeps colour, font, shader choice and device state, and its draw methods return commands that do
 * their drawing when destroyed. Lines and rectangles write their vertices as the command is made,
 * whereas images, text and particles produce theirs at draw time. Changes to blending, clipping,
 * buffers and the active shader touch only the context's state and mark it dirty; FlushState
 * passes it to the renderer right before a draw call. A context on a render target may open its
 * own scene, which End closes and replays.
 */
#include "corvex/render/Graphics.h"

#include <cmath>
#include <cstring>

#include "corvex/render/Buffer.h"
#include "corvex/render/Render.h"
#include "corvex/render/Shader.h"
#include "corvex/render/Texture.h"

namespace render {
namespace {

// Low 8 bits of the truncated product; the cast goes through a wide integer so values
// out of range wrap instead of being undefined.
uint32_t Channel(float component) {
  // Truncates rather than rounds: 1.0 gives 255 and 0.5 gives 127. Values are not clamped, so 1.5
  // gives 382, which wraps to 126.
  const double v = static_cast<double>(component) * 255.0;
  if (!std::isfinite(v)) return 0;
  const double t = std::trunc(v);
  // The limits lie just inside the range of int64_t, so the cast below is defined.
  if (t >= 9.2e18 || t <= -9.2e18) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(t)) & 0xFFu;
}

float* PositionOf(uint8_t* base, const VertexFormat& format, uint32_t i) {
  float* p;
  // Positions are read through the format: byte offset of the position element.
  p = reinterpret_cast<float*>(base + static_cast<size_t>(i) * format.stride + format.position.offset);
  return p;
}

}  // namespace

uint32_t PackColor(const math::Point4& c) {
  // Alpha goes in the top byte, then red, green and blue, the D3DCOLOR order: opaque red (1, 0, 0,
  // 1) becomes 0xFFFF0000.
  return (Channel(c.w) << 24) | (Channel(c.x) << 16) | (Channel(c.y) << 8) | Channel(c.z);
}

// Puts the factor in the green byte and its complement in blue, so the tint shader needs no
// subtraction. A tint of 0.25 gives 63 and 192, and the two always add up to 255.
uint32_t PackTint(float tint) {
  const uint32_t t = Channel(tint);
  return (t << 8) | (255u - t);
}

// Writes the corners in the order p0, (p1x, p0y), p1, (p0x, p1y), with z = 0 and w = 1. Diffuse
// and specular are not set, so the caller must fill them in.
void BuildQuad(SVertex2D* v, unsigned short* idx, uint32_t a, float p0x, float p0y, float p1x, float p1y, float u0,
               float v0, float u1, float v1) {
  v[0].x = p0x;
  v[0].y = p0y;
  v[0].u = u0;
  v[0].v = v0;
  v[1].x = p1x;
  v[1].y = p0y;
  v[1].u = u1;
  v[1].v = v0;
  v[2].x = p1x;
  v[2].y = p1y;
  v[2].u = u1;
  v[2].v = v1;
  v[3].x = p0x;
  v[3].y = p1y;
  v[3].u = u0;
  v[3].v = v1;
  for (int i = 0; i < 4; ++i) {
    v[i].z = 0.0f;
    v[i].w = 1.0f;
  }
  // Indices count from the start of the shared vertex buffer, not from this quad: a first vertex
  // of 4 gives 4, 5, 6 and 4, 6, 7. They are 16 bits wide, so the first vertex must leave room for
  // three more below 65536.
  const unsigned short b = static_cast<unsigned short>(a);
  idx[0] = b;
  idx[1] = static_cast<unsigned short>(b + 1);
  idx[2] = static_cast<unsigned short>(b + 2);
  idx[3] = b;
  idx[4] = static_cast<unsigned short>(b + 2);
  idx[5] = static_cast<unsigned short>(b + 3);
}

void SetDiffuse(SVertex2D* vertices, uint32_t count, const math::Point4& color) {
  const uint32_t packed = PackColor(color);
  for (uint32_t i = 0; i < count; ++i) vertices[i].diffuse = packed;
}

// ---- GraphicsFriend ----

void GraphicsFriend::SetGraphics(Graphics* graphics) {
  // mState points into the context itself, so the context must outlive every helper or payload
  // attached to it.
  mGraphics = graphics;
  mRender = graphics ? graphics->mRender : nullptr;
  mState = graphics ? &graphics->mState : nullptr;
}

// This setter and the two below dereference the context unchecked, so they may be called only once
// a context is attached. The change reaches the renderer at the next FlushState.
void GraphicsFriend::SetShader(ShaderImpl* shader) {
  mState->shader = shader;
  mGraphics->mStateDirty = 1;
}

void GraphicsFriend::SetStream(VertexBufferImpl* buffer) {
  mState->vertexBuffer = buffer;
  mGraphics->mStateDirty = 1;
}

void GraphicsFriend::SetIndices(IndexBufferImpl* buffer) {
  mState->indexBuffer = buffer;
  mGraphics->mStateDirty = 1;
}

CXResultEnum GraphicsFriend::FlushState() {
  if (!mGraphics || !mRender) return CX_FAIL;
  CXResultEnum r = mRender->SetState(mState, mGraphics->mStateDirty);
  // The flag is cleared only on success, so after a failure the next flush still passes the state
  // as dirty.
  if (r == CX_OK) mGraphics->mStateDirty = 0;
  return r;
}

CXResultEnum GraphicsFriend::SetProjection(Shader* shader) {
  if (!shader || !mGraphics) return CX_FAIL;
  return shader->SetProjection(mGraphics->GetProjection());
}

CXResultEnum GraphicsFriend::ApplyContextTransform(void* vertices, const VertexFormat& format, uint32_t count) {
  // Without a context there is nothing to apply, and that counts as success.
  return mGraphics ? mGraphics->ApplyVertexTransform(vertices, format, count) : CX_OK;
}

CXResultEnum GraphicsFriend::ShiftHalfPixel(void* vertices, const VertexFormat& format, uint32_t count) {
  return Graphics::ShiftHalfPixel(vertices, format, count);
}

// Takes vertices and indices from the renderer's shared caches for one draw. The caller writes
// through the two pointers and passes the result to DrawReserved.
CXResultEnum GraphicsFriend::Reserve2D(uint32_t vertexCount, uint32_t indexCount, Reservation2D& out) {
  out = Reservation2D();
  if (!mRender) return CX_FAIL;
  auto* vcache = mRender->GetVertexCacheOf<SVertex2D>();
  auto* icache = mRender->GetIndexCache();
  if (!vcache || !icache) return CX_FAIL;
  VertexCache<SVertex2D>::Allocation va;
  IndexCache::Allocation ia;
  CXResultEnum r = vcache->Request(vertexCount, &out.vertices, &va);
  if (r != CX_OK) return r;
  r = icache->Request(indexCount, &out.indices, &ia);
  if (r != CX_OK) return r;
  if (!va.buffer || !ia.buffer || !out.vertices || !out.indices) return CX_FAIL;
  // These positions are offsets into the shared buffers; BuildQuad needs firstVertex to make its
  // indices.
  out.firstVertex = va.first;
  out.vertexCount = va.count;
  out.firstIndex = ia.first;
  out.indexCount = ia.count;
  out.vertexBuffer = va.buffer->GetImpl();
  out.indexBuffer = ia.buffer->GetImpl();
  return CX_OK;
}

// Draws triangle lists only, three indices to a triangle, so 6 indices make 2 primitives. Shader,
// texture and projection have to be set beforehand.
CXResultEnum GraphicsFriend::DrawReserved(const Reservation2D& r, uint32_t vertexCount, uint32_t indexCount) {
  SetStream(r.vertexBuffer);
  SetIndices(r.indexBuffer);
  CXResultEnum res = FlushState();
  if (res != CX_OK) return res;
  return mRender->DrawIndexedPrimitive(PT_TRIANGLELIST, r.firstIndex, indexCount / 3, r.firstVertex, vertexCount);
}

// ---- Graphics ----

void Graphics::InitCommon() {
  if (mRender) {
    mGeomShader = mRender->GetGeomShader();
    mTexturedShader = mRender->GetTexturedMultShader();
  }
  mShaderMode = SHADER_MULTIPLY;
  mState = GraphicsState();
  mState.blendMode = BLEND_ALPHA;
}

Graphics::Graphics(Render* render) : mRender(render) {
  InitCommon();
  if (mRender) {
    // On the screen, scale and offset come from the renderer; the constructor below takes them
    // from the target.
    mState.scaleX = mRender->GetScreenScaleX();
    mState.scaleY = mRender->GetScreenScaleY();
    mState.offsetX = mRender->GetScreenOffsetX();
    mState.offsetY = mRender->GetScreenOffsetY();
  }
}

Graphics::Graphics(RenderTarget* target) : mTarget(target) {
  Texture* texture = target ? target->GetTexture() : nullptr;
  // The renderer is reached through the target's texture. Without either, the context has no
  // renderer and calls that need one fail.
  mRender = texture ? texture->GetRender() : nullptr;
  InitCommon();
  // Ownership is noted only when BeginScene succeeds, so End never closes a scene that this
  // context did not open.
  if (mRender && !mRender->IsInScene()) {
    // A target drawn outside the frame (at load time) opens its own scene.
    if (mRender->BeginScene() == CX_OK) mOwnsScene = 1;
  }
  if (target) {
    mState.target = texture;
    mState.scaleX = target->mScaleX;
    mState.scaleY = target->mScaleY;
    mState.offsetX = target->mOffsetX;
    mState.offsetY = target->mOffsetY;
  }
}

Graphics::~Graphics() { (void)End(); }

CXResultEnum Graphics::End() {
  if (!mOwnsScene) return CX_OK;
  // Cleared first, so the destructor does nothing after an explicit End.
  mOwnsScene = 0;
  CXResultEnum r = mRender->EndScene();
  // The commands are replayed even when EndScene fails; the earlier error is the one returned.
  CXResultEnum e = mRender->ExecuteCommands();
  return r != CX_OK ? r : e;
}

CXResultEnum Graphics::Flush() {
  // Within a scene opened elsewhere this does nothing and reports success, leaving the recorded
  // commands for later.
  if (!mOwnsScene) return CX_OK;
  // The device cannot draw from buffers that are still locked for writing: the scene is
  // ended for the replay and opened again, so the context keeps drawing into it.
  (void)mRender->EndScene();
  (void)mRender->ExecuteCommands();
  (void)mRender->BeginScene();
  return CX_OK;
}

CXResultEnum Graphics::Clear(uint32_t flags, const math::Point4* color, float z, uint32_t stencil) {
  if (!mRender) return CX_FAIL;
  // The target state goes ahead of the clear, so that the clear applies to this context's target.
  CXResultEnum r = mRender->SetTargetState(mState);
  if (r != CX_OK) return r;
  const math::Point4 black;
  return mRender->Clear(flags, color ? *color : black, z, stencil);
}

CXResultEnum Graphics::SetColor(const math::Point4& color) {
  // Colour is not device state: it gets packed into vertices, so nothing is marked dirty. Lines
  // and rectangles already created keep their old colour, while an image command not yet drawn
  // picks up the new one.
  mColor = color;
  return CX_OK;
}

CXResultEnum Graphics::SetColor(float r, float g, float b, float a) {
  mColor = math::Point4(r, g, b, a);
  return CX_OK;
}

CXResultEnum Graphics::SetBlendMode(int32_t mode) {
  mState.blendMode = mode;
  mStateDirty = 1;
  return CX_OK;
}

// The rectangle replaces the previous one; clip rectangles are neither nested nor intersected.
CXResultEnum Graphics::SetClipRect(const math::Rect& rect) {
  mState.scissorEnabled = 1;
  mState.scissorX = rect.x;
  mState.scissorY = rect.y;
  mState.scissorWidth = rect.width;
  mState.scissorHeight = rect.height;
  mStateDirty = 1;
  return CX_OK;
}

CXResultEnum Graphics::ResetClipRect() {
  mState.scissorEnabled = 0;
  mStateDirty = 1;
  return CX_OK;
}

// Swaps the shader that later image draws use. Modes other than multiply and tint are ignored and
// still return CX_OK.
CXResultEnum Graphics::SetShaderMode(int32_t mode) {
  if (mode == mShaderMode) return CX_OK;
  ShaderTextured* shader = nullptr;
  if (mode == SHADER_MULTIPLY) shader = mRender ? mRender->GetTexturedMultShader() : nullptr;
  else if (mode == SHADER_TINT) shader = mRender ? mRender->GetTexturedTintShader() : nullptr;
  else return CX_OK;
  mShaderMode = mode;
  if (!shader) return CX_FAIL;
  mTexturedShader = shader;
  return CX_OK;
}

CXResultEnum Graphics::SetShader(ShaderTextured* shader) {
  // Leaving the built-in modes matters here: a later SetShaderMode(SHADER_MULTIPLY) then differs
  // from the stored mode and really restores the shader. A null argument falls back to the
  // multiply shader, but the mode stays custom.
  mShaderMode = SHADER_CUSTOM;
  if (shader) {
    mTexturedShader = shader;
    return CX_OK;
  }
  ShaderTextured* mult = mRender ? mRender->GetTexturedMultShader() : nullptr;
  if (!mult) return CX_FAIL;
  mTexturedShader = mult;
  return CX_OK;
}

math::Matrix4* Graphics::GetProjection() {
  // A render target has its own projection, which takes precedence over the renderer's.
  if (mTarget) return mTarget->GetProjection();
  return mRender ? mRender->GetProjection() : nullptr;
}

DrawUntransformedParam<DrawImageParam> Graphics::DrawImage(Image* image) {
  // The returned command is armed, so an unnamed one draws at the end of the full expression,
  // after any chained Translate or Scale.
  return DrawUntransformedParam<DrawImageParam>(DrawImageParam(this, image));
}

DrawUntransformedParam<DrawImageParam> Graphics::DrawImagePart(Image* image, const math::Rect& source) {
  DrawImageParam p(this, image);
  // Replaces the whole-image rectangle that the constructor chose.
  p.source = source;
  return DrawUntransformedParam<DrawImageParam>(p);
}

DrawTransform2DParam<DrawImageParam> Graphics::DrawImageScaled(Image* image, const math::Rect& dest) {
  // Scale moves the arming from this command to its result, so only the result draws.
  DrawUntransformedParam<DrawImageParam> base = DrawImage(image);
  const float w = image ? static_cast<float>(image->GetWidth()) : 0.0f;
  const float h = image ? static_cast<float>(image->GetHeight()) : 0.0f;
  DrawTransform2DParam<DrawImageParam> out =
      base.Scale(w != 0.0f ? dest.width / w : 0.0f, h != 0.0f ? dest.height / h : 0.0f);
  // The translation follows the scale so that the destination position is not scaled. A 64 pixel
  // wide image with a destination at x = 100 and width 128 is scaled by 2 and still starts at 100.
  out.GetTransform().Translate(dest.x, dest.y);
  return out;
}

DrawTransform2DParam<DrawImageParam> Graphics::DrawImagePartScaled(Image* image, const math::Rect& source,
                                                                   const math::Rect& dest) {
  DrawUntransformedParam<DrawImageParam> base = DrawImagePart(image, source);
  // The factor relates to the size of the part, not of the image. An empty source side gives a
  // factor of 0 instead of dividing by zero.
  DrawTransform2DParam<DrawImageParam> out = base.Scale(source.width != 0.0f ? dest.width / source.width : 0.0f,
                                                        source.height != 0.0f ? dest.height / source.height : 0.0f);
  out.GetTransform().Translate(dest.x, dest.y);
  return out;
}

DrawUntransformedParam<DrawTextParam> Graphics::DrawText(const std::u16string& text) {
  // Only the address of the string is kept, so the string must live until the command has drawn.
  // The font is the one set at this moment.
  return DrawUntransformedParam<DrawTextParam>(DrawTextParam(this, mFont, &text));
}

DrawUntransformedParam<DrawTextParam> Graphics::DrawTextBox(const std::u16string& text, float maxWidth, float indent,
                                                            int32_t align, uint8_t justifyLetters) {
  DrawTextParam p(this, mFont, &text);
  p.style.maxWidth = maxWidth;
  p.style.indent = indent;
  p.style.align = align;
  p.style.justifyLetters = justifyLetters;
  return DrawUntransformedParam<DrawTextParam>(p);
}

// The two vertices are written into the shared cache now, with the current colour; the transforms
// and the draw call wait until the command is destroyed.
DrawUntransformedParam<DrawCustomParam> Graphics::DrawLine(float x0, float y0, float x1, float y1) {
  DrawCustomParam p(this);
  p.primitiveType = PT_LINELIST;
  p.format = &GetVertexFormatOf<SVertexGeom>();
  p.shader = mGeomShader;
  auto* cache = mRender ? mRender->GetVertexCacheOf<SVertexGeom>() : nullptr;
  SVertexGeom* v = nullptr;
  VertexCache<SVertexGeom>::Allocation a;
  // Outside a scene the cache refuses; the command is then born disarmed and draws nothing.
  if (!cache || cache->Request(2, &v, &a) != CX_OK || !v || !a.buffer)
    return DrawUntransformedParam<DrawCustomParam>(p, false);
  const uint32_t c = PackColor(mColor);
  v[0] = SVertexGeom{x0, y0, 0.0f, c};
  v[1] = SVertexGeom{x1, y1, 0.0f, c};
  p.vertices = v;
  // The vertices are stored untransformed, and a.first tells the later draw call where they start
  // in the buffer.
  p.firstVertex = a.first;
  p.vertexCount = 2;
  p.vertexBuffer = a.buffer->GetImpl();
  return DrawUntransformedParam<DrawCustomParam>(p);
}

DrawUntransformedParam<DrawCustomParam> Graphics::FillRect(float x, float y, float width, float height) {
  return FillRect(math::Rect(x, y, width, height));
}

DrawUntransformedParam<DrawCustomParam> Graphics::FillRect(const math::Rect& rect) {
  DrawCustomParam p(this);
  p.primitiveType = PT_TRIANGLELIST;
  p.format = &GetVertexFormatOf<SVertexGeom>();
  p.shader = mGeomShader;
  auto* vcache = mRender ? mRender->GetVertexCacheOf<SVertexGeom>() : nullptr;
  auto* icache = mRender ? mRender->GetIndexCache() : nullptr;
  SVertexGeom* v = nullptr;
  unsigned short* idx = nullptr;
  VertexCache<SVertexGeom>::Allocation va;
  IndexCache::Allocation ia;
  // The checks stop at the first failure, so indices are requested only once the vertices are
  // there. Any failure yields a disarmed command.
  if (!vcache || !icache || vcache->Request(4, &v, &va) != CX_OK || !v || !va.buffer ||
      icache->Request(6, &idx, &ia) != CX_OK || !idx || !ia.buffer)
    return DrawUntransformedParam<DrawCustomParam>(p, false);
  const uint32_t c = PackColor(mColor);
  v[0] = SVertexGeom{rect.x, rect.y, 0.0f, c};
  v[1] = SVertexGeom{rect.x + rect.width, rect.y, 0.0f, c};
  v[2] = SVertexGeom{rect.x + rect.width, rect.y + rect.height, 0.0f, c};
  v[3] = SVertexGeom{rect.x, rect.y + rect.height, 0.0f, c};
  // Indices are made absolute within the shared buffer: with a first vertex of 8 the triangles are
  // 8, 9, 10 and 8, 10, 11.
  const unsigned short a = static_cast<unsigned short>(va.first);
  const unsigned short order[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) idx[i] = static_cast<unsigned short>(a + order[i]);
  p.vertices = v;
  p.firstVertex = va.first;
  p.vertexCount = 4;
  p.vertexBuffer = va.buffer->GetImpl();
  p.firstIndex = ia.first;
  // primitiveCount stays 0, so the draw works out 6 / 3 = 2 triangles from this.
  p.indexCount = 6;
  p.indexBuffer = ia.buffer->GetImpl();
  return DrawUntransformedParam<DrawCustomParam>(p);
}

DrawUntransformedParam<DrawParticlesParam> Graphics::DrawParticles(ParticleEmitter* emitter) {
  return DrawUntransformedParam<DrawParticlesParam>(DrawParticlesParam(this, emitter));
}

// Applies the context's optional 3D transform in place. Three floats are read and written at each
// position, so the format must have at least x, y and z.
CXResultEnum Graphics::ApplyVertexTransform(void* vertices, const VertexFormat& format, uint32_t count) const {
  math::Transform3D* t = mVertexTransform;
  if (!t || !vertices) return CX_OK;
  uint8_t* base = static_cast<uint8_t*>(vertices);
  // Rotation or an explicit matrix needs the full matrix; otherwise the cheaper offset and scale
  // steps below are enough.
  if (t->matrixMode || t->rotated) {
    const math::Matrix4& m = t->GetMatrix();
    for (uint32_t i = 0; i < count; ++i) {
      float* p = PositionOf(base, format, i);
      math::Point3 in(p[0], p[1], p[2]), out;
      m.TransformPoint(in, out);
      p[0] = out.x;
      p[1] = out.y;
      p[2] = out.z;
    }
    return CX_OK;
  }
  auto significant = [](const math::Point3& v) {
    return std::fabs(v.x) > math::kPointEpsilon || std::fabs(v.y) > math::kPointEpsilon ||
           std::fabs(v.z) > math::kPointEpsilon;
  };
  // Decided once for the batch: an offset within the epsilon on all three axes is skipped.
  const bool addPosition = significant(t->position);
  const bool addPost = significant(t->postTranslation);
  // The order is position, scale, post translation, and changing it changes the result: x = 2 with
  // position 3, scale 4 and post 1 gives (2 + 3) * 4 + 1 = 21.
  for (uint32_t i = 0; i < count; ++i) {
    float* p = PositionOf(base, format, i);
    if (addPosition) {
      p[0] += t->position.x;
      p[1] += t->position.y;
      p[2] += t->position.z;
    }
    if (t->scaled) {
      p[0] *= t->scale.x;
      p[1] *= t->scale.y;
      p[2] *= t->scale.z;
    }
    if (addPost) {
      p[0] += t->postTranslation.x;
      p[1] += t->postTranslation.y;
      p[2] += t->postTranslation.z;
    }
  }
  return CX_OK;
}

// Direct3D 9 puts pixel centres at whole coordinates but texel centres at halves, so moving an
// edge from 10 to 9.5 lines texels up with pixels. It must run once per vertex, after all
// transforms, and it also flattens z to 0.
CXResultEnum Graphics::ShiftHalfPixel(void* vertices, const VertexFormat& format, uint32_t count) {
  if (!vertices) return CX_OK;
  uint8_t* base = static_cast<uint8_t*>(vertices);
  for (uint32_t i = 0; i < count; ++i) {
    float* p = PositionOf(base, format, i);
    p[0] -= 0.5f;
    p[1] -= 0.5f;
    p[2] = 0.0f;
  }
  return CX_OK;
}

}  // namespace render
