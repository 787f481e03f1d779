#pragma once

#include "corvex/foundation/Math.h"
#include "corvex/foundation/Result.h"

namespace render {
class Graphics;
}

namespace layer {

// What every scene node has: placement, rotation, scale, alpha, colour, visibility and input
// flags, the lazily built transform, and the three boxes of hit testing (own hit rectangle,
// content box in local coordinates, bounds in the parent's coordinates).
class Drawable {
 public:
  Drawable() = default;
  virtual ~Drawable() = default;
  Drawable(const Drawable&) = delete;
  Drawable& operator=(const Drawable&) = delete;

  virtual CXResultEnum DrawSelf(render::Graphics* graphics) = 0;
  virtual void UpdateHitRect() {}

  // Changes beyond the point tolerance only.
  void SetPosition(const math::Point3& p);
  void SetPosition(float x, float y, float z = 0.0f) { SetPosition(math::Point3(x, y, z)); }
  // Single components: any exact change counts.
  void SetPositionX(float v) { SetComponent(mPosition.x, v); }
  void SetPositionY(float v) { SetComponent(mPosition.y, v); }
  void SetPositionZ(float v) { SetComponent(mPosition.z, v); }
  void SetRotationX(float v) { SetComponent(mRotation.x, v); }
  void SetRotationY(float v) { SetComponent(mRotation.y, v); }
  void SetRotationZ(float v) { SetComponent(mRotation.z, v); }
  void SetScaleX(float v) { SetComponent(mScale.x, v); }
  void SetScaleY(float v) { SetComponent(mScale.y, v); }
  void SetScaleZ(float v) { SetComponent(mScale.z, v); }
  void SetRotation(const math::Point3& r) {
    SetRotationX(r.x);
    SetRotationY(r.y);
    SetRotationZ(r.z);
  }
  void SetScale(const math::Point3& s) {
    SetScaleX(s.x);
    SetScaleY(s.y);
    SetScaleZ(s.z);
  }
  void SetScale(float sx, float sy, float sz = 1.0f) { SetScale(math::Point3(sx, sy, sz)); }

  void SetAlpha(float alpha) { mAlpha = alpha; }
  void SetColor(const math::Point4& color) { mColor = color; }
  void SetColor(float r, float g, float b, float a) { mColor = math::Point4(r, g, b, a); }
  void SetVisible(bool visible) { mVisible = visible; }
  void SetInputEnabled(bool enabled) { mInputEnabled = enabled; }

  const math::Point3& GetPosition() const { return mPosition; }
  const math::Point3& GetRotation() const { return mRotation; }
  const math::Point3& GetScale() const { return mScale; }
  float GetAlpha() const { return mAlpha; }
  const math::Point4& GetColor() const { return mColor; }
  bool IsVisible() const { return mVisible; }
  bool IsInputEnabled() const { return mInputEnabled; }
  bool IsTransformDirty() const { return mTransformDirty; }
  bool IsBoundsValid() const { return mBoundsValid; }
  bool HasHitRect() const { return mHasHitRect; }
  bool IsHitRectValid() const { return mHitRectValid; }
  void InvalidateHitRect() { mHitRectValid = false; }
  void InvalidateBounds() { mBoundsValid = false; }
  const math::AABox& GetHitRect() const { return mHitRect; }
  const math::AABox& GetContentBox() const { return mContentBox; }
  const math::AABox& GetBounds() const { return mBounds; }
  math::Transform3D& GetTransform() { return mTransform; }

  // Rebuilds the transform: scale, rotate, move, then the parent's transform.
  void BuildTransform(const math::Transform3D& parent);
  // The content box carried into the parent's coordinates.
  void ComputeBoundsBox();
  // A point of the parent's coordinates in local ones; rotations about X and Y are not
  // undone (only planar layers are converted).
  void ParentToLocal(const math::Point3& p, math::Point3& out) const;
  bool IsPlanar() const;

 protected:
  void SetComponent(float& field, float v) {
    if (field == v) return;
    mTransformDirty = true;
    mBoundsValid = false;
    field = v;
  }

  math::Point3 mPosition;
  math::Point3 mRotation;
  math::Point3 mScale{1.0f, 1.0f, 1.0f};
  float mAlpha = 1.0f;
  bool mVisible = true;
  bool mInputEnabled = true;
  // Set by every placement change and never cleared: a moved layer rebuilds at each draw,
  // which is what places children added to it later.
  bool mTransformDirty = false;
  math::Point4 mColor{1.0f, 1.0f, 1.0f, 1.0f};
  math::Transform3D mTransform;
  bool mHasHitRect = false;
  bool mHitRectValid = true;
  math::AABox mHitRect;
  math::AABox mContentBox;
  bool mBoundsValid = true;
  math::AABox mBounds;
};

}  // namespace layer
