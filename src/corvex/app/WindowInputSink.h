#pragma once

#include <cstdint>

#include "corvex/foundation/Result.h"

namespace app {

// A point of a mouse message: window pixels (x, y).
struct WindowPoint {
  float x = 0.0f;
  float y = 0.0f;
};

// What the window procedure hands on: the input object implements it. The window sits
// below the input library, so it calls through this table and never names the input class.
class WindowInputSink {
 public:
  virtual CXResultEnum OnKeyDown(int virtualKey, intptr_t keyData) = 0;
  virtual CXResultEnum OnKeyUp(int virtualKey, intptr_t keyData) = 0;
  virtual CXResultEnum OnButtonDown(const WindowPoint& point, int button) = 0;
  virtual CXResultEnum OnButtonUp(const WindowPoint& point, int button) = 0;
  virtual CXResultEnum OnDoubleClick(const WindowPoint& point, int button) = 0;
  virtual CXResultEnum OnMouseMove(const WindowPoint& point) = 0;
  virtual CXResultEnum OnMouseWheel(const WindowPoint& point, uint16_t amount) = 0;
  virtual CXResultEnum OnMouseLeave(const WindowPoint& point) = 0;

 protected:
  ~WindowInputSink() = default;
};

}  // namespace app
