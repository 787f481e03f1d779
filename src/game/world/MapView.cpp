/*
 * Keeps the values toMapX and toMapY convert with: at zoom 2 and pan 100, screen 300 is map 100.
 * Zoom must not be 0.
 */
#include "game/world/MapView.h"

void MapView::resetView() {
  zoom_ = 1.0f;
  panX_ = panY_ = 0.0f;
}

void MapView::setZoom(float zoom) { zoom_ = zoom; }

void MapView::setPan(float panX, float panY) {
  panX_ = panX;
  panY_ = panY;
}

void MapView::setViewRect(float x, float y, float width, float height) {
  viewRect_[0] = x;
  viewRect_[1] = y;
  viewRect_[2] = width;
  viewRect_[3] = height;
}
