#pragma once

// OpenGL 4.1 core implementation of the device layer (libepoxy on an SDL2 GL context).
// Render-target textures are framebuffer objects whose row 0 is the top row. The back
// buffer is the window's own framebuffer when the window has the back buffer's size and
// 8-bit colour and alpha; otherwise it is a framebuffer object too, which present copies
// to the window. Its depth-stencil surface gets storage with the first draw that tests
// depth or stencil, in a framebuffer object of the device's (the window's framebuffer
// never has it). A null device window makes a headless device (SDL's offscreen video
// driver works without an X server).

#include <string>

#include "platform/d3d9/D3D9.h"

namespace d3d9 {

Direct3D* CreateGLDirect3D();

// Text of the last shader compile or link failure of the OpenGL device.
const std::string& GetLastGLMessage();

// How an OpenGL device on llvmpipe hands it the triangle lists drawn into the window: in
// pieces that let it fill each pair that makes a rectangle as one rectangle (the default,
// much faster), or in runs that it fills triangle by triangle, for tests to compare the two.
// Nothing for another device.
enum class PairFill { Rectangles, Triangles };
void SetPairFill(Device* device, PairFill fill);

}  // namespace d3d9
