#pragma once

#include <memory>

#include "platform/win32/WindowBackend.h"

namespace win32 {

// The real backend: SDL2 video, events, mouse and message boxes.
std::unique_ptr<WindowBackend> CreateSdlWindowBackend();

// The X connection (Display*) an SDL window (SDL_Window*) is on, or null when it is on none.
// Apart from the backend: the X headers that come with it name things the backend uses.
void* XConnectionOfSdlWindow(void* window);
// Whether a window manager runs for an SDL window (SDL_Window*); without one nothing acts
// on a request to go full screen. True where that cannot be told.
bool WindowManagerRuns(void* window);
// Called first thing in a program's main, it makes every message box without an owner be
// shown by a process of this program started for it alone; in such a process it shows the
// box and ends with the chosen button's index (never returning).
void ServeMessageBoxProcess(int argc, const char* const* argv);

}  // namespace win32
