#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvex/app/Application.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "platform/win32/Com.h"
#include "platform/win32/CommandLine.h"
#include "platform/win32/Display.h"
#include "platform/win32/EndSignals.h"
#include "platform/win32/Heap.h"
#include "platform/win32/WindowSdl.h"

namespace app {

namespace {

// The display went away under the game: said where the player and the log show it; the exit
// that follows tears down and saves without the window system.
void OnDisplayLost(const std::string& display) {
  CX_LOG(u"The connection to the display %s was lost; the game ends\n") << base::ToWideString(display);
  std::fprintf(stderr, "harborwatch2: the connection to the display %s was lost; the game ends\n", display.c_str());
}

// Registered after the singletons' own exit handler, so it runs before their teardown.
void OnTeardown() { win32::EndAtOnceOnSignal(); }

}  // namespace

void ServeMessageBoxes(int argc, const char* const* argv) { win32::ServeMessageBoxProcess(argc, argv); }

int RunEntryPoint(int argc, const char* const* argv) {
  win32::KeepFreedMemoryForReuse();
  // Logging out or Ctrl+C closes the window like its close button, so the run ends normally.
  win32::InstallEndSignals();
  win32::CoInitializeEx(nullptr, win32::COINIT_APARTMENTTHREADED);

  win32::SetProcessArguments(argc, argv);
  std::vector<std::u16string> all = win32::CommandLineToArgv();
  std::vector<std::u16string> args;
  if (all.size() >= 2) args.assign(all.begin() + 1, all.end());

  Application* application = Application::Instance();
  if (application == nullptr) {
    std::fputs("harborwatch2: the application could not be created\n", stderr);
    return 1;
  }
  application->SwapArguments(args);
  // From the end of the run on no pump serves a signal: one then ends the teardown at once.
  static const bool kTeardownWatched = std::atexit(&OnTeardown) == 0;
  (void)kTeardownWatched;
  win32::SetWindowSystemLostHandler(&OnDisplayLost);

  if (application->NeedsDisplay() && !win32::DisplayConfigured()) {
    std::fputs(
        "harborwatch2: no display to show the game on (neither DISPLAY nor WAYLAND_DISPLAY is "
        "set); start it from a desktop session\n",
        stderr);
    return 1;
  }

  std::string why;
  if (application->NeedsDisplay() && !win32::OpenDisplay(&why)) {
    std::fprintf(stderr, "harborwatch2: no display to show the game on (%s)\n", why.c_str());
    return 1;
  }

  if (application->PreInit() != CX_OK) {
    // No log file exists yet: stderr and the box are the only places to say why.
    application->ReportStartupFailure(
        u"The game has no per-user folder for its saves and log (HOME is not set or cannot be used), or its "
        u"program file cannot be found");
    return 1;
  }
  application->Execute();
  win32::CoUninitialize();
  return application->GetExitCode();
}

}  // namespace app
