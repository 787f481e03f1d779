#include "platform/win32/WindowSdl.h"

#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/Display.h"
#include "platform/win32/EndSignals.h"
#include "platform/win32/Keys.h"

namespace win32 {

namespace {

// Xlib meets a broken connection inside whatever call was reading or writing it (an event
// poll, a GL call, a swap) and then ends the process with exit(): the exit handlers would
// tear down over the dead connection, and a teardown that waits for an answer from it waits
// for ever. Our handler reports the loss first, so that nothing talks to it again. Xlib is
// reached through the library SDL already loaded; nothing is loaded for it, and the program
// needs no X headers or X link of its own.
using XDisplayHandle = void*;
using XIOErrorHandlerFn = int (*)(XDisplayHandle);
using XDisplayStringFn = char* (*)(XDisplayHandle);
using XConnectionNumberFn = int (*)(XDisplayHandle);
XDisplayStringFn gXDisplayString = nullptr;
XConnectionNumberFn gXConnectionNumber = nullptr;

int OnXConnectionLost(XDisplayHandle display) {
  const char* name = gXDisplayString != nullptr && display != nullptr ? gXDisplayString(display) : nullptr;
  if (name == nullptr || name[0] == '\0') name = std::getenv("DISPLAY");
  ReportWindowSystemLost(name != nullptr ? name : "");
}

void WatchXConnection() {
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  // The handle is kept: the library stays loaded for the whole run anyway.
  const auto set = reinterpret_cast<XIOErrorHandlerFn (*)(XIOErrorHandlerFn)>(dlsym(xlib, "XSetIOErrorHandler"));
  gXDisplayString = reinterpret_cast<XDisplayStringFn>(dlsym(xlib, "XDisplayString"));
  gXConnectionNumber = reinterpret_cast<XConnectionNumberFn>(dlsym(xlib, "XConnectionNumber"));
  if (set != nullptr) set(&OnXConnectionLost);
}

// Marks a process started to show its parent's message box; the value is the parent's id.
constexpr char kBoxMarker[] = "CORVEX_MESSAGE_BOX_OF";
// Exit status of a box process that could not start; any other is the chosen button's index.
constexpr int kBoxNotStarted = 254;
constexpr int kBoxFailed = 255;
// Whether this program's main serves box processes (a test program's would run its tests).
bool gServesBoxes = false;

// Buttons are given in order; the first answers Return, the last Escape.
int ShowSdlMessageBox(SDL_Window* window, MessageBoxKind kind, const std::string& title, const std::string& text,
                      const std::vector<std::string>& buttons) {
  std::vector<SDL_MessageBoxButtonData> data;
  for (size_t i = 0; i < buttons.size(); ++i) {
    Uint32 flags = 0;
    if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (i + 1 == buttons.size()) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back(SDL_MessageBoxButtonData{flags, static_cast<int>(i), buttons[i].c_str()});
  }
  SDL_MessageBoxData box{};
  box.flags = kind == MessageBoxKind::Error     ? SDL_MESSAGEBOX_ERROR
              : kind == MessageBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                : SDL_MESSAGEBOX_INFORMATION;
  box.window = window;
  box.title = title.c_str();
  box.message = text.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  int chosen = -1;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) return -1;
  return chosen;
}

class SdlWindowBackend : public WindowBackend {
 public:
  // Video stays up until the process ends: this object goes with the static state at exit,
  // when other exit-time code (the renderer's, a message box) may still need SDL.
  ~SdlWindowBackend() override = default;

  bool Init() override {
    // SDL must not take the process's signals, and a press keeps the pointer so that a
    // release outside the window is still seen.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      mInitError = SDL_GetError();
      return false;
    }
    // With no driver asked for, SDL falls back to drivers that show nothing (offscreen)
    // when the display named cannot be opened: the game would run on without a window.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* chosen = SDL_GetCurrentVideoDriver();
    const std::string driver = chosen != nullptr ? chosen : "";
    if ((asked == nullptr || asked[0] == '\0') && driver != "x11" && driver != "wayland") {
      const char* x = std::getenv("DISPLAY");
      const char* wayland = std::getenv("WAYLAND_DISPLAY");
      mInitError = "the display ";
      mInitError += x != nullptr && x[0] != '\0' ? std::string(x) : std::string(wayland != nullptr ? wayland : "");
      mInitError += " cannot be opened";
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    if (driver == "x11") WatchXConnection();
    // The GL library is loaded once for the whole run, so re-creating the window (or its last
    // GL window going) never unloads and reloads the driver.
    if (SDL_GL_LoadLibrary(nullptr) != 0) SDL_ClearError();
    SDL_StartTextInput();
    return true;
  }

  std::string InitError() const override { return mInitError; }

  // Full: the colour the renderer's back buffer holds, with no depth or stencil (the
  // renderer keeps those in a framebuffer of its own, made only once a draw tests them: a
  // window framebuffer with them fills much slower); else SDL's own defaults.
  static void AskFramebuffer(bool full) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, full ? 8 : 3);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, full ? 8 : 3);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, full ? 8 : 2);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, full ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, full ? 0 : 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  }

  uint32_t CreateNativeWindow(const NativeWindowDesc& d) override {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (!d.bordered) flags |= SDL_WINDOW_BORDERLESS;
    // The colour the renderer would otherwise make for itself (colour and alpha), so that it
    // can draw into the window directly; a display without such a framebuffer gets SDL's
    // default one and the renderer copies its own into it.
    AskFramebuffer(true);
    SDL_Window* w =
        SDL_CreateWindow(d.title.c_str(), d.x, d.y, d.width > 0 ? d.width : 1, d.height > 0 ? d.height : 1, flags);
    if (w == nullptr) {
      AskFramebuffer(false);
      w = SDL_CreateWindow(d.title.c_str(), d.x, d.y, d.width > 0 ? d.width : 1, d.height > 0 ? d.height : 1, flags);
    }
    if (w == nullptr) return 0;
    if (mXDisplay == nullptr) mXDisplay = XConnectionOfSdlWindow(w);  // one for every window of ours
    const uint32_t id = SDL_GetWindowID(w);
    Apply(w, d);
    return id;
  }

  void DestroyNativeWindow(uint32_t id) override {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_DestroyWindow(w);
  }

  void ApplyNativeWindow(uint32_t id, const NativeWindowDesc& d) override {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) Apply(w, d);
  }

  void MinimizeNativeWindow(uint32_t id) override {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_MinimizeWindow(w);
  }

  void RestoreNativeWindow(uint32_t id) override {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) {
      SDL_ShowWindow(w);
      SDL_RestoreWindow(w);
    }
  }

  void RaiseNativeWindow(uint32_t id) override {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_RaiseWindow(w);
  }

  void* NativeObject(uint32_t id) override { return SDL_GetWindowFromID(id); }

  // The window manager draws its frame outside the client area we ask for.
  FrameExtents Frame() override { return FrameExtents{}; }

  bool PollEvent(RawEvent* out) override {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
      if (Translate(e, out)) return true;
    }
    return false;
  }

  void CursorPosition(int* x, int* y) override { SDL_GetGlobalMouseState(x, y); }
  void SetCursorPosition(int x, int y) override { SDL_WarpMouseGlobal(x, y); }

  uint32_t PointerWindow() override {
    SDL_Window* w = SDL_GetMouseFocus();
    return w != nullptr ? SDL_GetWindowID(w) : 0;
  }

  void CaptureMouse(bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

  void SetArrowCursor() override {
    if (mArrow == nullptr) mArrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (mArrow != nullptr) SDL_SetCursor(mArrow);
  }

  void ShowCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

  std::vector<DisplayDesc> Displays() override {
    std::vector<DisplayDesc> out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
      SDL_Rect b, u;
      if (SDL_GetDisplayBounds(i, &b) != 0) break;
      if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
      DisplayDesc d;
      d.x = b.x, d.y = b.y, d.width = b.w, d.height = b.h;
      d.workX = u.x, d.workY = u.y, d.workWidth = u.w, d.workHeight = u.h;
      // SDL lists the primary display first.
      d.primary = i == 0;
      SDL_DisplayMode current;
      if (SDL_GetCurrentDisplayMode(i, &current) == 0) d.modes.push_back(ModeOf(current));
      const int modes = SDL_GetNumDisplayModes(i);
      for (int m = 0; m < modes; ++m) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(i, m, &mode) == 0) d.modes.push_back(ModeOf(mode));
      }
      out.push_back(d);
    }
    return out;
  }

  uint64_t TicksMs() override { return SDL_GetTicks64(); }

  int ShowMessageBox(uint32_t owner, MessageBoxKind kind, const std::string& title, const std::string& text,
                     const std::vector<std::string>& buttons) override {
    SDL_Window* window = owner != 0 ? SDL_GetWindowFromID(owner) : nullptr;
    // A box of a window of ours stays with that window; no caller asks for one.
    if (window != nullptr || !gServesBoxes) return ShowSdlMessageBox(window, kind, title, text, buttons);
    return ShowBoxInChildProcess(kind, title, text, buttons);
  }

  // The X connection's socket, neither read nor written: a server that went leaves it hung
  // up, or readable at its end.
  bool ConnectionLost(std::string* display) override {
    if (mXDisplay == nullptr || gXConnectionNumber == nullptr) return false;
    const int fd = gXConnectionNumber(mXDisplay);
    if (fd < 0) return false;
    pollfd p{fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    if (poll(&p, 1, 0) <= 0) return false;
    bool gone = (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
    if (!gone && (p.revents & POLLIN) != 0) {
      char next = 0;
      gone = recv(fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }
    if (!gone) return false;
    const char* name = gXDisplayString != nullptr ? gXDisplayString(mXDisplay) : nullptr;
    if (name == nullptr || name[0] == '\0') name = std::getenv("DISPLAY");
    if (display != nullptr) *display = name != nullptr ? name : "";
    return true;
  }

 private:
  // SDL's box waits for its click where no signal reaches (its own child process, waited for
  // without a break), and SDL then tries another kind of box. So the box is shown by a fresh
  // process of this program, in a process group of its own, which an end signal kills:
  // the run then ends as it would have after the click.
  static int ShowBoxInChildProcess(MessageBoxKind kind, const std::string& title, const std::string& text,
                                   const std::vector<std::string>& buttons) {
    // Everything the child needs is made before it exists: it only calls what is safe after
    // a fork in a program with threads.
    std::vector<std::string> args = {"harborwatch2", std::to_string(static_cast<int>(kind)), title, text};
    args.insert(args.end(), buttons.begin(), buttons.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string marker = std::string(kBoxMarker) + "=" + std::to_string(getpid());
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, kBoxMarker, sizeof kBoxMarker - 1) != 0) envp.push_back(*e);
    }
    envp.push_back(marker.data());
    envp.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) return ShowSdlMessageBox(nullptr, kind, title, text, buttons);
    if (child == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      execve("/proc/self/exe", argv.data(), envp.data());
      _exit(kBoxNotStarted);
    }
    setpgid(child, child);  // whichever of the two runs first
    EndWithProcessGroup(child);
    if (EndRequestPending()) kill(-child, SIGKILL);  // a signal before the group was known
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EndWithProcessGroup(0);
    // SDL's own box process may outlive a box process that did not end by itself.
    if (!WIFEXITED(status)) kill(-child, SIGKILL);
    if (WIFSIGNALED(status) && EndRequested()) return kMessageBoxEnded;
    if (!WIFEXITED(status)) return -1;
    const int code = WEXITSTATUS(status);
    if (code == kBoxNotStarted) return ShowSdlMessageBox(nullptr, kind, title, text, buttons);
    return code < static_cast<int>(buttons.size()) ? code : -1;
  }

  static DisplayModeDesc ModeOf(const SDL_DisplayMode& m) {
    DisplayModeDesc d;
    d.width = m.w;
    d.height = m.h;
    d.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(m.format));
    d.refreshRate = m.refresh_rate;
    return d;
  }

  static void Apply(SDL_Window* w, const NativeWindowDesc& d) {
    SDL_SetWindowTitle(w, d.title.c_str());
    const bool isFull = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // A full-screen window ignores a new size: one that was given another size from outside
    // goes full screen once more.
    int shownWidth = 0, shownHeight = 0;
    SDL_GetWindowSize(w, &shownWidth, &shownHeight);
    const bool refill = isFull && d.fullscreen && (shownWidth != d.width || shownHeight != d.height);
    if (isFull && (!d.fullscreen || refill)) SDL_SetWindowFullscreen(w, 0);
    SDL_SetWindowBordered(w, d.bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(w, d.width > 0 ? d.width : 1, d.height > 0 ? d.height : 1);
    SDL_SetWindowPosition(w, d.x, d.y);
    if (d.visible) {
      SDL_ShowWindow(w);
    } else {
      SDL_HideWindow(w);
    }
    // A window to be full screen already covers its display without a border. With no
    // window manager to act on the request SDL would only wait a tenth of a second for one.
    if (d.fullscreen && (!isFull || refill) && WindowManagerRuns(w))
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  static bool Translate(const SDL_Event& e, RawEvent* out) {
    using K = RawEvent::Kind;
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        out->kind = e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp;
        out->window = e.key.windowID;
        out->vk = VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
        out->scan = e.key.keysym.scancode;
        out->repeat = e.key.repeat != 0;
        out->alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        out->shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        out->control = (e.key.keysym.mod & KMOD_CTRL) != 0;
        return out->vk != 0;
      }
      case SDL_TEXTINPUT:
        out->kind = K::Text;
        out->window = e.text.windowID;
        out->text = e.text.text;
        return true;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
        out->kind = K::MouseMove;
        out->window = e.motion.windowID;
        out->x = e.motion.x;
        out->y = e.motion.y;
        Mods(out);
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) return false;
        out->kind = e.type == SDL_MOUSEBUTTONDOWN ? K::ButtonDown : K::ButtonUp;
        out->window = e.button.windowID;
        out->x = e.button.x;
        out->y = e.button.y;
        out->button = e.button.button == SDL_BUTTON_LEFT     ? 1
                      : e.button.button == SDL_BUTTON_MIDDLE ? 2
                      : e.button.button == SDL_BUTTON_RIGHT  ? 3
                                                             : 0;
        out->clicks = e.button.clicks;
        Mods(out);
        return out->button != 0;
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
        int notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches == 0) return false;
        out->kind = K::Wheel;
        out->window = e.wheel.windowID;
        out->x = e.wheel.mouseX;
        out->y = e.wheel.mouseY;
        out->delta = notches * 120;
        Mods(out);
        return true;
      }
      case SDL_WINDOWEVENT:
        out->window = e.window.windowID;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            out->kind = K::FocusGained;
            return true;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            out->kind = K::FocusLost;
            return true;
          case SDL_WINDOWEVENT_MINIMIZED:
            out->kind = K::Minimized;
            return true;
          case SDL_WINDOWEVENT_RESTORED:
            out->kind = K::Restored;
            return true;
          case SDL_WINDOWEVENT_MOVED:
            out->kind = K::Moved;
            out->x = e.window.data1;
            out->y = e.window.data2;
            return true;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            out->kind = K::Resized;
            out->x = e.window.data1;
            out->y = e.window.data2;
            return true;
          case SDL_WINDOWEVENT_CLOSE:
            out->kind = K::Close;
            return true;
          case SDL_WINDOWEVENT_ENTER:
            out->kind = K::Enter;
            return true;
          case SDL_WINDOWEVENT_LEAVE:
            out->kind = K::Leave;
            return true;
          case SDL_WINDOWEVENT_EXPOSED:
            out->kind = K::Exposed;
            return true;
          default:
            return false;
        }
      default:
        return false;
    }
  }

  static void Mods(RawEvent* out) {
    const SDL_Keymod mod = SDL_GetModState();
    out->shift = (mod & KMOD_SHIFT) != 0;
    out->control = (mod & KMOD_CTRL) != 0;
    out->alt = (mod & KMOD_ALT) != 0;
  }

  SDL_Cursor* mArrow = nullptr;
  std::string mInitError;
  XDisplayHandle mXDisplay = nullptr;  // the X connection, once a window showed the driver is X
};

}  // namespace

std::unique_ptr<WindowBackend> CreateSdlWindowBackend() { return std::make_unique<SdlWindowBackend>(); }

void ServeMessageBoxProcess(int argc, const char* const* argv) {
  gServesBoxes = true;
  const char* parent = std::getenv(kBoxMarker);
  if (parent == nullptr || std::to_string(getppid()) != parent || argc < 5) return;
  const int kind = std::atoi(argv[1]);
  std::vector<std::string> buttons(argv + 4, argv + argc);
  const int chosen = ShowSdlMessageBox(nullptr,
                                       kind == static_cast<int>(MessageBoxKind::Error)     ? MessageBoxKind::Error
                                       : kind == static_cast<int>(MessageBoxKind::Warning) ? MessageBoxKind::Warning
                                                                                           : MessageBoxKind::Info,
                                       argv[2], argv[3], buttons);
  // Nothing of the program ran: its exit handlers have nothing to do.
  _exit(chosen >= 0 && chosen < kBoxNotStarted ? chosen : kBoxFailed);
}

}  // namespace win32
