#pragma once

#include <memory>

#include "platform/win32/WindowBackend.h"

namespace win32 {

// The real backend: SDL2 video, events, mouse and message boxes.
std::unique_ptr<WindowBackend> CreateSdlWindowBackend();

// The X connection (Display*) an SDL window (SDL_Window*) is on, or null when it is on none.
// Apart from the backend: the X headers that come with it name things the backend uses.
void* XConnectionOfSdlWindow(void* window);

}  // namespace win32
