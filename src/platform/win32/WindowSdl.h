#pragma once

#include <memory>

#include "platform/win32/WindowBackend.h"

namespace win32 {

// The real backend: SDL2 video, events, mouse and message boxes.
std::unique_ptr<WindowBackend> CreateSdlWindowBackend();

}  // namespace win32
