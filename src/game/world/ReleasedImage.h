#pragma once

#include <memory>

namespace render {
class Image;
}

// An image the game made or loaded for itself: its texture reference is dropped before the
// image is deleted.
struct ImageReleaser {
  void operator()(render::Image* image) const;
};
using ReleasedImage = std::unique_ptr<render::Image, ImageReleaser>;
