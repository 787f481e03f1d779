#pragma once

#include <cstdint>
#include <string>

namespace render {
class Graphics;
}

// Base of every game screen and dialog. This is the least the world needs to hold windows:
// the alive flag the owners watch, and the update, draw and pointer operations.
class HUDWindow {
 public:
  HUDWindow() = default;
  virtual ~HUDWindow() = default;
  HUDWindow(const HUDWindow&) = delete;
  HUDWindow& operator=(const HUDWindow&) = delete;

  virtual void draw(render::Graphics* /*graphics*/) {}
  virtual void update(float dt) { time += dt; }
  virtual void refresh() {}
  virtual void onClose() {}
  virtual void onTouchMove(int32_t x, int32_t y) {
    pointerX = x;
    pointerY = y;
  }
  virtual void onTouchUp(int32_t /*x*/, int32_t /*y*/) {}
  virtual void onTouchDown(int32_t /*x*/, int32_t /*y*/) {}
  virtual void onWheel(int32_t /*delta*/) {}
  virtual void onChar(int32_t /*character*/) {}
  virtual void onKeyDown(int32_t /*key*/) {}
  virtual int32_t hitTest(int32_t /*x*/, int32_t /*y*/) { return -1; }
  virtual std::u16string click(int32_t /*x*/, int32_t /*y*/) { return {}; }

  int32_t drawPass = 0;
  float time = 0.0f;
  int32_t pointerX = 0;
  int32_t pointerY = 0;
  uint8_t alive = 1;  // a window closes itself by clearing it; its owner deletes it
  int32_t state = 0;
};

// The level-title banner shown when a level starts without new towers.
class HUDLevelName : public HUDWindow {};
