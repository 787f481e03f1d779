// Ours first: the X headers below define names (None, PointerWindow) that ours use.
#include "platform/win32/WindowSdl.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace win32 {

void* XConnectionOfSdlWindow(void* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) != SDL_TRUE) return nullptr;
  return info.subsystem == SDL_SYSWM_X11 ? static_cast<void*>(info.info.x11.display) : nullptr;
}

}  // namespace win32
