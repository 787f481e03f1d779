#pragma once

#include <cstdint>

#include "corvex/app/WindowInputSink.h"
#include "corvex/foundation/Result.h"

namespace input {

// A mouse point: window pixels before conversion, design coordinates after.
using MousePoint = app::WindowPoint;

// Nothing on this platform produces touches; the record exists for the listener's shape.
struct TouchRecord {
  int id = 0;
  MousePoint point;
};

// Receives the engine's input events. Points are design coordinates; buttons are 1 (left)
// and 3 (right); key codes are the engine's; the wheel amount is 120 per notch forward and
// 65416 per notch back. A non-zero result travels back to the caller unchanged.
class InputListener {
 public:
  virtual ~InputListener() = default;
  virtual CXResultEnum OnMouseDown(const MousePoint& /*point*/, int /*button*/) { return CX_OK; }
  virtual CXResultEnum OnMouseUp(const MousePoint& /*point*/, int /*button*/) { return CX_OK; }
  virtual CXResultEnum OnDoubleClick(const MousePoint& /*point*/, int /*button*/) { return CX_OK; }
  // No button down.
  virtual CXResultEnum OnMouseMove(const MousePoint& /*point*/) { return CX_OK; }
  // A button down.
  virtual CXResultEnum OnMouseDrag(const MousePoint& /*point*/) { return CX_OK; }
  virtual CXResultEnum OnMouseWheel(const MousePoint& /*point*/, uint16_t /*amount*/) { return CX_OK; }
  virtual CXResultEnum OnMouseLeave(const MousePoint& /*point*/) { return CX_OK; }
  virtual CXResultEnum OnKeyDown(int /*key*/) { return CX_OK; }
  virtual CXResultEnum OnKeyUp(int /*key*/) { return CX_OK; }
  virtual CXResultEnum OnChar(char16_t /*character*/) { return CX_OK; }
  virtual CXResultEnum OnTouchBegin(const TouchRecord& /*touch*/) { return CX_OK; }
  virtual CXResultEnum OnTouchMove(const TouchRecord& /*touch*/) { return CX_OK; }
  virtual CXResultEnum OnTouchEnd(const TouchRecord& /*touch*/) { return CX_OK; }
  virtual CXResultEnum OnTouchCancel(const TouchRecord& /*touch*/) { return CX_OK; }
};

// Window pixels to design coordinates.
class CoordConverter {
 public:
  virtual ~CoordConverter() = default;
  virtual MousePoint ScreenToLogical(const MousePoint& window) = 0;
  virtual MousePoint ApplyOrientation(const MousePoint& point, int orientation) = 0;
};

// The conversion of the screen layout: design = scale * (window + offset); orientation 1
// and 3 turn the point by a quarter inside the window's outer size.
class ScaleOffsetConverter : public CoordConverter {
 public:
  void Set(float scaleX, float scaleY, float offsetX, float offsetY) {
    mScaleX = scaleX, mScaleY = scaleY, mOffsetX = offsetX, mOffsetY = offsetY;
  }
  void SetWindowSize(int width, int height) { mWidth = width, mHeight = height; }

  MousePoint ScreenToLogical(const MousePoint& p) override {
    return MousePoint{mScaleX * (p.x + mOffsetX), mScaleY * (p.y + mOffsetY)};
  }
  MousePoint ApplyOrientation(const MousePoint& p, int orientation) override {
    if (orientation == 1) return MousePoint{static_cast<float>(mWidth) - p.y, p.x};
    if (orientation == 3) return MousePoint{p.y, static_cast<float>(mHeight) - p.x};
    return p;
  }

 private:
  float mScaleX = 1.0f, mScaleY = 1.0f, mOffsetX = 0.0f, mOffsetY = 0.0f;
  int mWidth = 0, mHeight = 0;
};

}  // namespace input
