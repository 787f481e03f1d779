// Draw commands: a payload (what to draw) and its own vertex transform (none, a translation
// or a Transform2D). A command draws when it is destroyed while armed; converting it into a
// translated or transformed command moves the arming to the result, so a chained expression
// draws exactly once, with its final transform.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "corvex/foundation/Math.h"
#include "corvex/foundation/Result.h"
#include "corvex/render/GraphicsFriend.h"
#include "corvex/render/TextStyle.h"
#include "corvex/render/VertexFormat.h"

namespace render {

class Image;
class Font;
class ParticleEmitter;
class Shader;
class Graphics;

class DrawParam {
 public:
  virtual CXResultEnum TransformVertices(void* vertices, const VertexFormat& format, uint32_t count) = 0;
  virtual ~DrawParam() = default;

  bool IsArmed() const { return mArmed != 0; }
  void Disarm() { mArmed = 0; }

 protected:
  DrawParam() = default;
  DrawParam(const DrawParam&) = delete;
  DrawParam& operator=(const DrawParam&) = delete;

  uint8_t mArmed = 0;
  void* mPayload = nullptr;
};

// Adds (dx, dy) to each position of count vertices (4 or 3 position components).
void TranslateVertices(void* vertices, const VertexFormat& format, uint32_t count, float dx, float dy);
// Applies a Transform2D to x, y of each position.
void Transform2DVertices(void* vertices, const VertexFormat& format, uint32_t count, math::Transform2D& t);

struct DrawImageParam : GraphicsFriend {
  Image* image = nullptr;
  int32_t hAlign = 0;  // 0 start, 1 end, 2 centre
  int32_t vAlign = 0;
  uint8_t flipX = 0;
  uint8_t flipY = 0;
  math::Rect source{};  // image pixels; the whole image by default

  DrawImageParam() = default;
  DrawImageParam(Graphics* graphics, Image* image);
  CXResultEnum Draw(DrawParam* command);
};

struct DrawTextParam : GraphicsFriend {
  const std::u16string* text = nullptr;  // not copied
  Font* font = nullptr;
  TextStyle style;
  int32_t hAlign = 0;  // 0 left edge at the origin, 1 right edge, 2 centre
  int32_t vAlign = 0;  // 0 top, 1 bottom, 2 centre, 3 base line
  float width = 0.0f;  // measured by the draw
  float height = 0.0f;
  DrawParam* outer = nullptr;
  float* widthOut = nullptr;
  float* heightOut = nullptr;
  math::AABox* boxOut = nullptr;

  DrawTextParam() = default;
  DrawTextParam(Graphics* graphics, Font* font, const std::u16string* text);
  CXResultEnum Draw(DrawParam* command);
  // Alignment offset, the command's transform and the context's transform (not the
  // half-pixel step), for every batch of glyph vertices.
  CXResultEnum PlaceVertices(void* vertices, const VertexFormat& format, uint32_t count);
};

struct DrawParticlesParam : GraphicsFriend {
  ParticleEmitter* emitter = nullptr;
  uint32_t* countOut = nullptr;
  math::AABox* boxBefore = nullptr;  // all particle vertices before the command's transform
  math::AABox* boxAfter = nullptr;   // ... and after it

  DrawParticlesParam() = default;
  DrawParticlesParam(Graphics* graphics, ParticleEmitter* emitter);
  CXResultEnum Draw(DrawParam* command);
};

struct DrawCustomParam : GraphicsFriend {
  int32_t primitiveType = 0;
  void* vertices = nullptr;
  // The registered format (the registry lives to process exit, so no copy is needed).
  const VertexFormat* format = nullptr;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
  VertexBufferImpl* vertexBuffer = nullptr;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  IndexBufferImpl* indexBuffer = nullptr;  // null = not indexed
  Shader* shader = nullptr;
  uint32_t primitiveCount = 0;  // 0 = computed when drawn

  DrawCustomParam() = default;
  explicit DrawCustomParam(Graphics* graphics) : GraphicsFriend(graphics) {}
  CXResultEnum Draw(DrawParam* command);
};

struct TagUntransformed {};
struct TagTranslate2D {};
struct TagTransform2D {};

template <typename P>
class DrawUntransformedParam;
template <typename P>
class DrawTranslate2DParam;
template <typename P>
class DrawTransform2DParam;

template <typename Tag, typename P>
class DrawParamInterface;

template <typename P>
class DrawParamInterface<TagUntransformed, P> {
 public:
  // The constraints name the payload types themselves: clang does not match an
  // out-of-line definition whose constraint names a member constant.
  DrawTranslate2DParam<P> Translate(float dx, float dy) requires(std::is_same_v<P, DrawImageParam> ||
                                                                 std::is_same_v<P, DrawTextParam>);
  DrawTransform2DParam<P> Scale(float s) requires(std::is_same_v<P, DrawImageParam> ||
                                                  std::is_same_v<P, DrawTextParam>);
  DrawTransform2DParam<P> Scale(float sx, float sy) requires(std::is_same_v<P, DrawImageParam>);
  DrawTransform2DParam<P> Transform(const math::Transform2D& t) requires(std::is_same_v<P, DrawImageParam> ||
                                                                         std::is_same_v<P, DrawParticlesParam>);

 private:
  DrawUntransformedParam<P>& Self() { return static_cast<DrawUntransformedParam<P>&>(*this); }
};

template <typename P>
class DrawParamInterface<TagTranslate2D, P> {
 public:
  DrawTransform2DParam<P> Scale(float s) requires(std::is_same_v<P, DrawImageParam>);

 private:
  DrawTranslate2DParam<P>& Self() { return static_cast<DrawTranslate2DParam<P>&>(*this); }
};

template <typename P>
class DrawParamInterface<TagTransform2D, P> {};

// Shared body of the three command templates: the payload inline, the arming, moves.
template <typename P, typename Derived>
class DrawCommandBase : public DrawParam {
 public:
  P* operator->() { return &mParam; }
  P& Param() { return mParam; }
  const P& Param() const { return mParam; }

  // Fluent setters for the common optional fields.
  Derived& Align(int32_t h, int32_t v) requires(std::is_same_v<P, DrawImageParam> || std::is_same_v<P, DrawTextParam>) {
    mParam.hAlign = h;
    mParam.vAlign = v;
    return static_cast<Derived&>(*this);
  }
  Derived& Flip(uint8_t x, uint8_t y) requires(std::is_same_v<P, DrawImageParam>) {
    mParam.flipX = x;
    mParam.flipY = y;
    return static_cast<Derived&>(*this);
  }

 protected:
  explicit DrawCommandBase(const P& param, bool armed) : mParam(param) {
    mArmed = armed ? 1 : 0;
    mPayload = &mParam;
  }
  // A move hands the arming over; an armed command is never copied.
  DrawCommandBase(DrawCommandBase&& other) noexcept : mParam(other.mParam) {
    mArmed = other.mArmed;
    other.mArmed = 0;
    mPayload = &mParam;
  }
  ~DrawCommandBase() override = default;
  // Called by the most derived destructor, while its TransformVertices is still in force.
  void DrawIfArmed() {
    if (!mArmed) return;
    mArmed = 0;
    (void)mParam.Draw(this);
  }

  P mParam;
};

template <typename P>
class DrawUntransformedParam : public DrawCommandBase<P, DrawUntransformedParam<P>>,
                               public DrawParamInterface<TagUntransformed, P> {
  using Base = DrawCommandBase<P, DrawUntransformedParam<P>>;

 public:
  explicit DrawUntransformedParam(const P& param, bool armed = true) : Base(param, armed) {}
  DrawUntransformedParam(DrawUntransformedParam&& other) noexcept : Base(std::move(other)) {}
  ~DrawUntransformedParam() override { this->DrawIfArmed(); }

  CXResultEnum TransformVertices(void*, const VertexFormat&, uint32_t) override { return CX_OK; }

 private:
  friend class DrawParamInterface<TagUntransformed, P>;
};

template <typename P>
class DrawTranslate2DParam : public DrawCommandBase<P, DrawTranslate2DParam<P>>,
                             public DrawParamInterface<TagTranslate2D, P> {
  using Base = DrawCommandBase<P, DrawTranslate2DParam<P>>;

 public:
  DrawTranslate2DParam(const P& param, float dx, float dy) : Base(param, true), mDx(dx), mDy(dy) {}
  DrawTranslate2DParam(DrawTranslate2DParam&& other) noexcept
      : Base(std::move(other)), mDx(other.mDx), mDy(other.mDy) {}
  ~DrawTranslate2DParam() override { this->DrawIfArmed(); }

  CXResultEnum TransformVertices(void* vertices, const VertexFormat& format, uint32_t count) override {
    TranslateVertices(vertices, format, count, mDx, mDy);
    return CX_OK;
  }
  float GetDx() const { return mDx; }
  float GetDy() const { return mDy; }

 private:
  friend class DrawParamInterface<TagTranslate2D, P>;
  float mDx;
  float mDy;
};

template <typename P>
class DrawTransform2DParam : public DrawCommandBase<P, DrawTransform2DParam<P>>,
                             public DrawParamInterface<TagTransform2D, P> {
  using Base = DrawCommandBase<P, DrawTransform2DParam<P>>;

 public:
  DrawTransform2DParam(const P& param, const math::Transform2D& t) : Base(param, true), mTransform(t) {}
  DrawTransform2DParam(DrawTransform2DParam&& other) noexcept : Base(std::move(other)), mTransform(other.mTransform) {}
  ~DrawTransform2DParam() override { this->DrawIfArmed(); }

  CXResultEnum TransformVertices(void* vertices, const VertexFormat& format, uint32_t count) override {
    Transform2DVertices(vertices, format, count, mTransform);
    return CX_OK;
  }
  math::Transform2D& GetTransform() { return mTransform; }

 private:
  math::Transform2D mTransform;
};

// Conversions: the result takes the payload and the arming; the source draws nothing.
template <typename P>
DrawTranslate2DParam<P> DrawParamInterface<TagUntransformed, P>::Translate(float dx, float dy) requires(
    std::is_same_v<P, DrawImageParam> || std::is_same_v<P, DrawTextParam>) {
  DrawUntransformedParam<P>& self = Self();
  const bool armed = self.IsArmed();
  self.Disarm();
  DrawTranslate2DParam<P> out(self.Param(), dx, dy);
  if (!armed) out.Disarm();
  return out;
}

template <typename P>
DrawTransform2DParam<P> DrawParamInterface<TagUntransformed, P>::Scale(float s) requires(
    std::is_same_v<P, DrawImageParam> || std::is_same_v<P, DrawTextParam>) {
  math::Transform2D t;
  t.Scale(s, s);
  DrawUntransformedParam<P>& self = Self();
  const bool armed = self.IsArmed();
  self.Disarm();
  DrawTransform2DParam<P> out(self.Param(), t);
  if (!armed) out.Disarm();
  return out;
}

template <typename P>
DrawTransform2DParam<P> DrawParamInterface<TagUntransformed, P>::Scale(float sx, float sy) requires(
    std::is_same_v<P, DrawImageParam>) {
  math::Transform2D t;
  t.Scale(sx, sy);
  DrawUntransformedParam<P>& self = Self();
  const bool armed = self.IsArmed();
  self.Disarm();
  DrawTransform2DParam<P> out(self.Param(), t);
  if (!armed) out.Disarm();
  return out;
}

template <typename P>
DrawTransform2DParam<P> DrawParamInterface<TagUntransformed, P>::Transform(const math::Transform2D& t) requires(
    std::is_same_v<P, DrawImageParam> || std::is_same_v<P, DrawParticlesParam>) {
  DrawUntransformedParam<P>& self = Self();
  const bool armed = self.IsArmed();
  self.Disarm();
  DrawTransform2DParam<P> out(self.Param(), t);
  if (!armed) out.Disarm();
  return out;
}

template <typename P>
DrawTransform2DParam<P> DrawParamInterface<TagTranslate2D, P>::Scale(float s) requires(
    std::is_same_v<P, DrawImageParam>) {
  // The offset goes into the transform first, so the scale scales it too.
  DrawTranslate2DParam<P>& self = Self();
  math::Transform2D t;
  t.Translate(self.GetDx(), self.GetDy());
  t.Scale(s, s);
  const bool armed = self.IsArmed();
  self.Disarm();
  DrawTransform2DParam<P> out(self.Param(), t);
  if (!armed) out.Disarm();
  return out;
}

}  // namespace render
