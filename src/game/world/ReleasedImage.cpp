#include "game/world/ReleasedImage.h"

#include "Core/Render/Texture.h"

void ImageReleaser::operator()(render::Image* image) const {
  image->Release();
  delete image;
}
