// The driver's window of the display for what the command-line tools cannot do:
//   pixel <x> <y>...    prints the root window's colour at each point as RRGGBB, one a line
//   close <window id>   asks the window to close the way a window manager's close button does
// Exit status 0 on success, 1 on any failure (with the reason on stderr).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool ParseLong(const char* text, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 0);
  if (end == text || *end != '\0') return false;
  *out = v;
  return true;
}

// One channel of a true-colour pixel as eight bits; the mask says where it sits.
unsigned long Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1ul) == 0) ++shift;
  const unsigned long value = (pixel & mask) >> shift;
  const unsigned long max = mask >> shift;
  return max == 255 ? value : value * 255 / max;
}

int Pixels(Display* display, int count, char** args) {
  if (count < 2 || count % 2 != 0) {
    std::fputs("xprobe: pixel needs pairs of coordinates\n", stderr);
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, root, &attributes) == 0) return 1;
  for (int i = 0; i < count; i += 2) {
    long x = 0, y = 0;
    if (!ParseLong(args[i], &x) || !ParseLong(args[i + 1], &y) || x < 0 || y < 0 || x >= attributes.width ||
        y >= attributes.height) {
      std::fprintf(stderr, "xprobe: point %s %s is off the screen\n", args[i], args[i + 1]);
      return 1;
    }
    // One pixel at a time: what is on screen there, whichever window shows it.
    XImage* image = XGetImage(display, root, static_cast<int>(x), static_cast<int>(y), 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
      std::fputs("xprobe: the screen could not be read\n", stderr);
      return 1;
    }
    const unsigned long p = XGetPixel(image, 0, 0);
    std::printf("%02lX%02lX%02lX\n", Channel(p, image->red_mask), Channel(p, image->green_mask),
                Channel(p, image->blue_mask));
    XDestroyImage(image);
  }
  return 0;
}

int Close(Display* display, const char* id) {
  long window = 0;
  if (!ParseLong(id, &window) || window <= 0) {
    std::fprintf(stderr, "xprobe: %s is not a window id\n", id);
    return 1;
  }
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (XSendEvent(display, static_cast<Window>(window), False, NoEventMask, &event) == 0) {
    std::fputs("xprobe: the close request could not be sent\n", stderr);
    return 1;
  }
  XSync(display, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: xprobe pixel <x> <y>... | close <window id>\n", stderr);
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("xprobe: cannot open the display\n", stderr);
    return 1;
  }
  const std::string command = argv[1];
  int result = 1;
  if (command == "pixel") {
    result = Pixels(display, argc - 2, argv + 2);
  } else if (command == "close" && argc == 3) {
    result = Close(display, argv[2]);
  } else {
    std::fprintf(stderr, "xprobe: unknown command %s\n", argv[1]);
  }
  XCloseDisplay(display);
  return result;
}
