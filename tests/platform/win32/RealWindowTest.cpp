/*
 * Opens a window on an X server, clicks in it with xdotool and checks that the click reaches the
 * input listener in design coordinates. The window hands its input to an input object, which
 * scales the position through the converter and calls the listener, where it is recorded. Nothing
 * arrives unless messages are pumped, so the test waits inside PumpUntil and not with plain
 * sleeps. It is skipped without a display, without xdotool or when SDL already runs another video
 * driver.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "corvex/app/Window.h"
#include "corvex/input/InputWin32.h"
#include "platform/win32/Message.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Window.h"

namespace {

class ClickListener : public input::InputListener {
 public:
  CXResultEnum OnMouseDown(const input::MousePoint& p, int button) override {
    downs.push_back(p);
    buttons.push_back(button);
    return CX_OK;
  }
  CXResultEnum OnMouseUp(const input::MousePoint&, int) override {
    ++ups;
    return CX_OK;
  }
  std::vector<input::MousePoint> downs;
  std::vector<int> buttons;
  int ups = 0;
};

// Runs passes (the window's pump, then the application's) until done() or about 5 s.
template <typename F>
bool PumpUntil(app::Window& window, F done, int passes = 500) {
  for (int i = 0; i < passes; ++i) {
    window.Update(0.0f);
    win32::MSG msg;
    if (win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) win32::DispatchMessageW(&msg);
    // Tested after the pump and before the sleep, so a condition that already holds costs one pass
    // and no wait.
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(RealWindowTest, OpensAtTheRequestedSizeAndAClickArrivesInDesignCoordinates) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == 0) GTEST_SKIP() << "no X server: DISPLAY is not set (run under Xvfb)";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  // SDL reads this when its video starts, so it has to be set before the window is created.
  setenv("SDL_VIDEODRIVER", "x11", 1);

  ClickListener listener;
  input::ScaleOffsetConverter converter;
  // A 640 x 480 window shows the 1024 x 768 design screen.
  converter.Set(1024.0f / 640.0f, 768.0f / 480.0f, 0.0f, 0.0f);
  input::InputWin32 input(&listener, &converter);
  {
    // The inner scope destroys the window before ReleaseAll runs and while the input object it
    // points to still exists.
    app::Window window(&input, false, false, true);
    const std::string caption = "Harbor real window " + std::to_string(getpid());
    // The iterator pair widens each char to one char16_t, which is right only while the caption is
    // plain ASCII.
    ASSERT_EQ(window.Create(40, 30, 640, 480, 640, 480, true, std::u16string(caption.begin(), caption.end())), CX_OK);
    ASSERT_TRUE(window.IsCreated());
    auto* sdl = static_cast<SDL_Window*>(win32::GetNativeWindow(window.GetHandle()));
    ASSERT_NE(sdl, nullptr);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string(driver) != "x11") {
      GTEST_SKIP() << "video already started on another driver in this process (run the case on its own)";
    }
    ASSERT_TRUE(PumpUntil(window, [sdl] { return (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) != 0; }));
    PumpUntil(
        window, [] { return false; }, 30);  // let the server map and place it
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    win32::RECT client;
    ASSERT_TRUE(win32::GetClientRect(window.GetHandle(), &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);

    SDL_GetWindowPosition(sdl, &x, &y);
    // xdotool works in screen coordinates, so the window's position is added to the client point
    // (200, 150).
    const std::string click =
        "xdotool mousemove --sync " + std::to_string(x + 200) + " " + std::to_string(y + 150) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    // Waits for the release, not the press, so that both halves of the click are in.
    ASSERT_TRUE(PumpUntil(window, [&] { return listener.ups > 0; }));
    ASSERT_EQ(listener.downs.size(), 1u);
    EXPECT_EQ(listener.buttons[0], 1);
    // Both factors are 1.6: 200 * 1.6 = 320 and 150 * 1.6 = 240.
    EXPECT_FLOAT_EQ(listener.downs[0].x, 320.0f);
    EXPECT_FLOAT_EQ(listener.downs[0].y, 240.0f);
  }
  win32::SingleInstance::ReleaseAll();
}

}  // namespace
