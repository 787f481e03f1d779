#pragma once

#include <cstdint>

#include "corvex/scene/Layer.h"

namespace render {
class Image;
}

namespace layer {

// Draws one image; anchors 0 put its left (top) edge at the origin, 1 its right (bottom)
// edge, 2 centre it. Only opaque pixels take hits.
class ImageLayer : public Layer {
 public:
  ImageLayer();
  // Deletes the image when owned.
  ~ImageLayer() override;

  CXResultEnum DrawSelf(render::Graphics* graphics) override;
  void UpdateHitRect() override;
  bool HitTestPoint(const math::Point3& local) override;

  // Deletes the current image when owned; the hit rectangle follows the new one.
  void SetImage(render::Image* image, bool owned);
  void SetAnchor(int32_t horizontal, int32_t vertical);
  render::Image* GetImage() const { return mImage; }
  bool OwnsImage() const { return mOwnsImage; }
  int32_t GetHorizontalAnchor() const { return mHorizontalAnchor; }
  int32_t GetVerticalAnchor() const { return mVerticalAnchor; }

 private:
  render::Image* mImage = nullptr;
  bool mOwnsImage = false;
  int32_t mHorizontalAnchor = 0;
  int32_t mVerticalAnchor = 0;
};

}  // namespace layer
