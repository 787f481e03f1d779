#pragma once

// How the map lies on the screen: the zoom and pan of the map drawing and of touch
// coordinates, the visible design rectangle and the scale of the level file's coordinates.
class MapView {
 public:
  float zoom() const { return zoom_; }
  float panX() const { return panX_; }
  float panY() const { return panY_; }
  // x, y, width, height of the visible design area (x is negative on a window wider than
  // 1024:768).
  const float* viewRect() const { return viewRect_; }
  // Multiplies the coordinates of the level file's points and links; never changed.
  float coordScale() const { return coordScale_; }

  // Zoom 1, no pan: every level start.
  void resetView();
  void setZoom(float zoom);
  void setPan(float panX, float panY);
  void setViewRect(float x, float y, float width, float height);

  // A screen point in map coordinates.
  float toMapX(float x) const { return (x - panX_) / zoom_; }
  float toMapY(float y) const { return (y - panY_) / zoom_; }

 private:
  float zoom_ = 1.0f;
  float panX_ = 0.0f;
  float panY_ = 0.0f;
  float viewRect_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float coordScale_ = 1.0f;
};
