/*
 * Pushes SDL events for an offscreen window and checks the Win32 messages that PeekMessageW makes
 * of them. The fixture creates the window and keeps its SDL id, which the tests put into their
 * events. One test takes key messages one at a time to look at codes and flags; the other drains
 * the queue and checks the order, merging and coordinates of mouse and window messages.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Keys.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowBackend.h"

using namespace win32;

namespace {

LRESULT Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The Win32 default for WM_CLOSE destroys the window, so it is answered here and the handle
  // stays valid for the checks after Drain and for TearDown.
  if (message == WM_CLOSE) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

// The real backend on SDL's offscreen driver, fed with events pushed into SDL's queue.
class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SetWindowBackend(nullptr);
    WNDCLASSEXW wc;
    // In Win32 a class without this style gets no double-click messages, and the mouse test
    // expects one.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Plain;
    wc.lpszClassName = u"SdlBackendTest";
    RegisterClassExW(&wc);
    window = CreateWindowExW(0, u"SdlBackendTest", u"Offscreen \u00e9", WS_POPUP | WS_CAPTION, 10, 20, 320, 240,
                             nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) GTEST_SKIP() << "SDL offscreen video is not available: " << SDL_GetError();
    auto* sdl = static_cast<SDL_Window*>(GetNativeWindow(window));
    ASSERT_NE(sdl, nullptr);
    id = SDL_GetWindowID(sdl);
    // U+00E9 is the two bytes C3 A9 in UTF-8, so this checks the conversion of the UTF-16 caption.
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Offscreen \xC3\xA9");
    // Drops the messages left from creating the window, so that a test starts with its own events
    // only.
    Drain();
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when there is no window.
    if (window != nullptr) DestroyWindow(window);
  }

  std::vector<MSG> Drain() {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
      // Left out of the result but still dispatched: in Win32 WM_PAINT keeps coming back until it
      // is handled, which could hold this loop for good.
      if (msg.message != WM_PAINT && msg.message != WM_MOVE && msg.message != WM_ACTIVATEAPP) out.push_back(msg);
      DispatchMessageW(&msg);
    }
    return out;
  }
  void Key(Uint32 type, SDL_Keycode sym, SDL_Scancode scan, Uint16 mod, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scan;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  void Text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id;
    // The event was zeroed, so stopping one byte short of the array keeps a terminator; longer
    // text is cut.
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    SDL_PushEvent(&e);
  }

  HWND window = nullptr;
  Uint32 id = 0;
};

TEST_F(SdlBackendTest, KeysCarryVirtualKeysAltAndText) {
  Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE);
  Text("a");
  Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, 1);
  Text("a");
  Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, KMOD_NONE);
  Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('A'));
  char16_t c = 0;
  // Asked right after the first key press is taken and before the next peek; the virtual key is
  // 'A', the character a small a.
  EXPECT_EQ(ToUnicode('A', 0, nullptr, &c, 1, 0), 1);
  EXPECT_EQ(c, u'a');
  // The text events give no message of their own here: the next one is the repeated key press.
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_NE(msg.lParam & KF_REPEAT_BIT, 0);
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_KEYUP);
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_SYSKEYDOWN);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_RETURN));
  EXPECT_NE(msg.lParam & KF_ALTDOWN_BIT, 0);
}

TEST_F(SdlBackendTest, MouseWheelClicksAndWindowEvents) {
  auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.windowID = id;
  m.motion.x = 30;
  m.motion.y = 40;
  push(m);
  m.motion.x = 31;
  push(m);
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.windowID = id;
  b.button.button = SDL_BUTTON_LEFT;
  b.button.clicks = 2;
  b.button.x = 31;
  b.button.y = 40;
  push(b);
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.windowID = id;
  w.wheel.y = -1;
  w.wheel.mouseX = 31;
  w.wheel.mouseY = 40;
  push(w);
  w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  push(w);
  SDL_Event c{};
  c.type = SDL_WINDOWEVENT;
  c.window.windowID = id;
  c.window.event = SDL_WINDOWEVENT_CLOSE;
  push(c);
  const auto msgs = Drain();
  // Six events went in; the two motions merge, so five messages come out.
  ASSERT_EQ(msgs.size(), 5u);
  EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);  // two motions, one message
  EXPECT_EQ(GET_X_LPARAM(msgs[0].lParam), 31);
  EXPECT_EQ(msgs[1].message, WM_LBUTTONDBLCLK);
  EXPECT_EQ(msgs[2].message, WM_MOUSEWHEEL);
  // One notch down is -120, which reads as 65536 - 120 = 65416 in an unsigned 16-bit word. The
  // flipped event below turns the same -1 into +120.
  EXPECT_EQ(HIWORD(msgs[2].wParam), 65416);
  // Wheel messages carry screen coordinates, unlike mouse moves, so the point is converted back
  // before it is compared.
  POINT p{GET_X_LPARAM(msgs[2].lParam), GET_Y_LPARAM(msgs[2].lParam)};
  ScreenToClient(window, &p);
  EXPECT_EQ(p.x, 31);
  EXPECT_EQ(p.y, 40);
  EXPECT_EQ(HIWORD(msgs[3].wParam), 120);
  EXPECT_EQ(msgs[4].message, WM_CLOSE);
}

}  // namespace
