// The 2D drawing context. Every draw operation returns a command by value that draws when
// it is destroyed (DrawParam.h); the draw appends vertices to the renderer's caches, flushes
// the requested device state and records the draw.
#pragma once

#include <cstdint>
#include <string>

#include "corvex/foundation/Math.h"
#include "corvex/foundation/NoCopy.h"
#include "corvex/foundation/Result.h"
#include "corvex/render/DrawParam.h"
#include "corvex/render/RenderState.h"
#include "corvex/render/VertexFormat.h"

namespace render {

class Render;
class RenderTarget;
class Image;
class Shader;
class ShaderTextured;
class Font;
class ParticleEmitter;

// Shader modes of the textured draws.
enum ShaderModeEnum : int32_t {
  SHADER_CUSTOM = 0,
  SHADER_MULTIPLY = 1,  // texture colour times vertex colour
  SHADER_TINT = 2,
};

// ARGB: each channel the component times 255 truncated toward zero, low 8 bits kept (so a
// component above 1 wraps).
uint32_t PackColor(const math::Point4& color);
// Specular value carrying the tint factor: green = t, blue = 255 - t.
uint32_t PackTint(float tint);

// Four SVertex2D of a quad: p0 top-left, p1 bottom-right; indices a..a+3 as two triangles.
void BuildQuad(SVertex2D* vertices, unsigned short* indices, uint32_t first, float p0x, float p0y, float p1x, float p1y,
               float u0, float v0, float u1, float v1);
// Writes one packed colour into the diffuse field of count vertices.
void SetDiffuse(SVertex2D* vertices, uint32_t count, const math::Point4& color);

class Graphics : public base::NoCopy {
 public:
  // Screen context; the caller begins and ends the scene.
  explicit Graphics(Render* render);
  // Context of a render target; opens the scene itself when none is open.
  explicit Graphics(RenderTarget* target);
  // A scene the context opened and nobody closed is closed here, so the next frame can begin.
  ~Graphics();

  // Closes the scene the context opened and replays the commands; otherwise 0.
  CXResultEnum End();
  // Replays what was recorded so far when the context opened the scene.
  CXResultEnum Flush();
  // color may be null (black, transparent).
  CXResultEnum Clear(uint32_t flags, const math::Point4* color, float z, uint32_t stencil);

  CXResultEnum SetColor(const math::Point4& color);
  CXResultEnum SetColor(float r, float g, float b, float a);
  const math::Point4& GetColor() const { return mColor; }
  CXResultEnum SetBlendMode(int32_t mode);
  int32_t GetBlendMode() const { return mState.blendMode; }
  CXResultEnum SetClipRect(const math::Rect& rect);
  CXResultEnum ResetClipRect();
  CXResultEnum SetShaderMode(int32_t mode);
  int32_t GetShaderMode() const { return mShaderMode; }
  CXResultEnum SetShader(ShaderTextured* shader);
  ShaderTextured* GetTexturedShader() const { return mTexturedShader; }
  Shader* GetGeomShader() const { return mGeomShader; }
  math::Matrix4* GetProjection();

  DrawUntransformedParam<DrawImageParam> DrawImage(Image* image);
  DrawUntransformedParam<DrawImageParam> DrawImagePart(Image* image, const math::Rect& source);
  DrawTransform2DParam<DrawImageParam> DrawImageScaled(Image* image, const math::Rect& dest);
  DrawTransform2DParam<DrawImageParam> DrawImagePartScaled(Image* image, const math::Rect& source,
                                                           const math::Rect& dest);
  // The text is not copied: it must outlive the command (a temporary of the same statement
  // does).
  DrawUntransformedParam<DrawTextParam> DrawText(const std::u16string& text);
  DrawUntransformedParam<DrawTextParam> DrawTextBox(const std::u16string& text, float maxWidth, float indent,
                                                    int32_t align, uint8_t justifyLetters);
  DrawUntransformedParam<DrawCustomParam> DrawLine(float x0, float y0, float x1, float y1);
  DrawUntransformedParam<DrawCustomParam> DrawLine(const math::Point3& from, const math::Point3& to) {
    return DrawLine(from.x, from.y, to.x, to.y);
  }
  DrawUntransformedParam<DrawCustomParam> FillRect(const math::Rect& rect);
  DrawUntransformedParam<DrawCustomParam> FillRect(float x, float y, float width, float height);
  DrawUntransformedParam<DrawParticlesParam> DrawParticles(ParticleEmitter* emitter);

  // The context's vertex transform applied to count vertices of a format (in place).
  CXResultEnum ApplyVertexTransform(void* vertices, const VertexFormat& format, uint32_t count) const;
  static CXResultEnum ShiftHalfPixel(void* vertices, const VertexFormat& format, uint32_t count);

  Render* GetRender() const { return mRender; }
  RenderTarget* GetTarget() const { return mTarget; }
  GraphicsState& GetState() { return mState; }
  bool IsStateDirty() const { return mStateDirty != 0; }
  bool OwnsScene() const { return mOwnsScene != 0; }
  uint32_t GetPackedColor() const { return PackColor(mColor); }
  uint32_t GetPackedTint() const { return PackTint(mTintFactor); }

  // Public for the save-set-restore pattern of the callers.
  Font* mFont = nullptr;
  float mTintFactor = 0.0f;
  math::Transform3D* mVertexTransform = nullptr;

 private:
  friend class GraphicsFriend;
  void InitCommon();

  Render* mRender = nullptr;
  RenderTarget* mTarget = nullptr;
  Shader* mGeomShader = nullptr;
  ShaderTextured* mTexturedShader = nullptr;
  GraphicsState mState;
  uint8_t mStateDirty = 1;
  int32_t mShaderMode = SHADER_MULTIPLY;
  math::Point4 mColor{1.0f, 1.0f, 1.0f, 1.0f};
  uint8_t mOwnsScene = 0;
};

}  // namespace render
