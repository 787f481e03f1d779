#pragma once

#include "corvex/app/WindowWin32.h"

namespace app {

// The engine's window: the platform window with the stored outer size.
class Window : public WindowWin32 {
 public:
  using WindowWin32::WindowWin32;

  virtual int GetWidth() const { return mWindowWidth; }
  virtual int GetHeight() const { return mWindowHeight; }
};

}  // namespace app
