// Ours first: the X headers below define names (None, PointerWindow) that ours use.
#include "platform/win32/WindowSdl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>

namespace win32 {

void* XConnectionOfSdlWindow(void* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) != SDL_TRUE) return nullptr;
  return info.subsystem == SDL_SYSWM_X11 ? static_cast<void*>(info.info.x11.display) : nullptr;
}

namespace {
int gXErrors = 0;
int CountXError(Display*, XErrorEvent*) {
  ++gXErrors;
  return 0;
}
}  // namespace

bool WindowManagerRuns(void* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) != SDL_TRUE) return true;
  if (info.subsystem != SDL_SYSWM_X11) return true;  // a compositor always manages windows
  // Xlib through the library SDL loaded, as the connection watch reaches it.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return true;
  const auto intern = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(xlib, "XInternAtom"));
  const auto property =
      reinterpret_cast<int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                               unsigned long*, unsigned char**)>(dlsym(xlib, "XGetWindowProperty"));
  const auto release = reinterpret_cast<int (*)(void*)>(dlsym(xlib, "XFree"));
  const auto root = reinterpret_cast<Window (*)(Display*)>(dlsym(xlib, "XDefaultRootWindow"));
  const auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(xlib, "XSync"));
  using Handler = int (*)(Display*, XErrorEvent*);
  const auto handle = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetErrorHandler"));
  if (!intern || !property || !release || !root || !sync || !handle) return true;
  Display* display = info.info.x11.display;
  const Atom check = intern(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;  // no manager ever said it runs on this display
  // The window a property names, if it names one.
  auto named = [&](Window of, Window* out) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read =
        property(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success;
    const bool one = read && data != nullptr && type == XA_WINDOW && format == 32 && count == 1;
    if (one) *out = *reinterpret_cast<Window*>(data);
    if (data != nullptr) release(data);
    return one;
  };
  // The manager's check window names itself; one left by a manager that went is gone, and
  // reading it raises an X error, counted here instead of ending the process.
  sync(display, False);
  gXErrors = 0;
  const Handler previous = handle(&CountXError);
  Window manager = None, self = None;
  const bool runs = named(root(display), &manager) && named(manager, &self) && self == manager;
  sync(display, False);
  handle(previous);
  return runs && gXErrors == 0;
}

}  // namespace win32
