// A display server that goes while nothing of ours talks to it is found by a look at the
// connection alone, with no request sent: the run then ends as when a call meets the loss.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/Display.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowBackend.h"

// POSIX leaves this declaration to the program; the server gets the test's environment through it.
extern char** environ;

namespace {

using namespace win32;

LRESULT Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// An X server of the child's own; its display number, or -1 when none could be started.
int StartServer(pid_t* pid) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  // The server picks a free display by itself and writes its number and a newline to this
  // descriptor, which it inherits under the same number.
  const std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go before the reading starts: with it open, a server
  // that died without writing would never give an end of file, and the read would block.
  close(fds[1]);
  std::string number;
  char c = 0;
  while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // A pipe that closed before a digit came counts as a failed start.
  return spawned == 0 && !number.empty() ? std::atoi(number.c_str()) : -1;
}

TEST(LostDisplay, ALookAtTheConnectionFindsAServerThatWent) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  // The body runs in a child process, so its environment changes and its exit stay there. The
  // first check, with the server alive, must return and let "there; " be printed; the second,
  // after the server is killed and reaped, must end the run with status 1. Set-up failures leave
  // with 2 or 3, and a loss that goes unnoticed prints "not found" and leaves with 0, so neither
  // passes for the expected end.
  EXPECT_EXIT(
      {
        pid_t server = 0;
        const int number = StartServer(&server);
        if (number < 0) {
          std::fputs("no X server\n", stderr);
          std::exit(2);
        }
        setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        SetWindowBackend(nullptr);
        WNDCLASSEXW wc;
        wc.lpfnWndProc = &Plain;
        wc.lpszClassName = u"LostDisplayTest";
        RegisterClassExW(&wc);
        if (CreateWindowExW(0, u"LostDisplayTest", u"x", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr) ==
            nullptr) {
          std::fputs("no window\n", stderr);
          std::exit(3);
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        SetWindowSystemLostHandler(
            [](const std::string& display) { std::fprintf(stderr, "lost %s\n", display.c_str()); });
        CheckWindowSystem();
        std::fputs("there; ", stderr);
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        CheckWindowSystem();
        std::fputs("not found\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "^there; lost :[0-9]+\n");
}

}  // namespace
