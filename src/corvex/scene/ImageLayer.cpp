/*
 * Draws one image placed by a horizontal and a vertical anchor and hit-tests against the same
 * placement. The anchors feed the draw call, the hit rectangle and the conversion of a local point
 * to image pixels, so these must agree on what each anchor value means. Changing the image or an
 * anchor marks the hit rectangle as stale.
 */
#include "corvex/scene/ImageLayer.h"

#include "corvex/render/Texture.h"
#include "corvex/scene/LeafDraw.h"

namespace layer {

namespace {

// Where the image's edge lies for an anchor, as a factor of its size.
bool AnchorRange(int32_t anchor, float size, float& from, float& to) {
  // For a size of 100, anchor 0 spans 0 to 100, anchor 1 spans -100 to 0 and anchor 2 spans -50 to
  // 50. Other values leave both outputs untouched.
  switch (anchor) {
    case 0:
      from = 0.0f;
      to = size;
      return true;
    case 1:
      from = -size;
      to = 0.0f;
      return true;
    case 2:
      from = -0.5f * size;
      to = 0.5f * size;
      return true;
    default:
      return false;
  }
}

// The negative of AnchorRange's start: with size 100 and anchor 2, local -50 becomes pixel 0.
float AnchorShift(int32_t anchor, float size) {
  if (anchor == 1) return size;
  if (anchor == 2) return size * 0.5f;
  return 0.0f;
}

}  // namespace

ImageLayer::ImageLayer() {
  mHasHitRect = true;
  mHitRectValid = false;
}

ImageLayer::~ImageLayer() {
  if (mOwnsImage) delete mImage;
}

void ImageLayer::SetImage(render::Image* image, bool owned) {
  // Setting the same image again deletes nothing and only updates the ownership.
  if (mOwnsImage && mImage != image) delete mImage;
  mImage = image;
  mOwnsImage = owned;
  // A hit rectangle of the old image would no longer match what is drawn.
  mHitRectValid = false;
}

void ImageLayer::SetAnchor(int32_t horizontal, int32_t vertical) {
  mHorizontalAnchor = horizontal;
  mVerticalAnchor = vertical;
  mHitRectValid = false;
}

CXResultEnum ImageLayer::DrawSelf(render::Graphics* graphics) {
  if (mImage == nullptr || graphics == nullptr) return CX_OK;
  LeafDrawState state(graphics, this);
  graphics->DrawImage(mImage).Align(mHorizontalAnchor, mVerticalAnchor);
  return CX_OK;
}

void ImageLayer::UpdateHitRect() {
  // Without an image the size is zero, and the rectangle shrinks to the origin for the known
  // anchors.
  const float w = mImage != nullptr ? static_cast<float>(mImage->GetWidth()) : 0.0f;
  const float h = mImage != nullptr ? static_cast<float>(mImage->GetHeight()) : 0.0f;
  float from = 0.0f, to = 0.0f;
  if (AnchorRange(mHorizontalAnchor, w, from, to)) {
    mHitRect.min.x = from;
    mHitRect.max.x = to;
  }
  if (AnchorRange(mVerticalAnchor, h, from, to)) {
    mHitRect.min.y = from;
    mHitRect.max.y = to;
  }
  mHitRect.min.z = 0.0f;
  mHitRect.max.z = 0.0f;
}

bool ImageLayer::HitTestPoint(const math::Point3& local) {
  if (mImage == nullptr) return false;
  const float w = static_cast<float>(mImage->GetWidth());
  const float h = static_cast<float>(mImage->GetHeight());
  const float x = local.x + AnchorShift(mHorizontalAnchor, w);
  const float y = local.y + AnchorShift(mVerticalAnchor, h);
  // Keeps the integer conversion defined; such points lie outside the image anyway.
  if (!(x > -1.0f && x < w + 1.0f && y > -1.0f && y < h + 1.0f)) return false;
  return mImage->HitTest(static_cast<int32_t>(x + 0.5f), static_cast<int32_t>(y + 0.5f));
}

}  // namespace layer
