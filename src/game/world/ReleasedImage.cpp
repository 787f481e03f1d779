/*
 * Runs when a ReleasedImage lets go; unique_ptr skips null, so no check is needed.
 */
#include "game/world/ReleasedImage.h"

#include "corvex/render/Texture.h"

void ImageReleaser::operator()(render::Image* image) const {
  image->Release();
  delete image;
}
