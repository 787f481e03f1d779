#pragma once

// OpenGL 4.1 core implementation of the device layer (libepoxy on an SDL2 GL context).
// Every render target, the back buffer included, is a framebuffer object whose row 0 is
// the top row; present blits the back buffer to the window. A null device window makes a
// headless device (SDL's offscreen video driver works without an X server).

#include <string>

#include "platform/d3d9/D3D9.h"

namespace d3d9 {

Direct3D* CreateGLDirect3D();

// Text of the last shader compile or link failure of the OpenGL device.
const std::string& GetLastGLMessage();

}  // namespace d3d9
