#include "platform/win32/EndSignals.h"

#include <signal.h>

#include <atomic>

namespace win32 {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCount = static_cast<int>(sizeof(kSignals) / sizeof(kSignals[0]));

// Lock-free atomics are safe to touch from a handler.
std::atomic<int> gRequests{0};     // signals received
std::atomic<bool> gTaken{false};   // the first one was turned into close messages
std::atomic<bool> gAtOnce{false};  // no pump is left to serve a request
bool gInstalled = false;
bool gOwned[kCount] = {};
struct sigaction gPrevious[kCount];

void OnEndSignal(int signo) {
  if (gRequests.fetch_add(1) > 0 || gAtOnce.load()) {
    // Asked again while closing, or while tearing down: end now, with the status the
    // signal itself gives.
    signal(signo, SIG_DFL);
    raise(signo);
  }
}

}  // namespace

void InstallEndSignals() {
  if (gInstalled) return;
  gInstalled = true;
  static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
  for (int i = 0; i < kCount; ++i) {
    gOwned[i] = false;
    if (sigaction(kSignals[i], nullptr, &gPrevious[i]) != 0) continue;
    if (gPrevious[i].sa_handler == SIG_IGN) continue;  // the starter wants it ignored
    struct sigaction action {};
    action.sa_handler = &OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    gOwned[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

bool EndRequestPending() { return gRequests.load() > 0 && !gTaken.load(); }

void TakeEndRequest() { gTaken.store(true); }

void EndAtOnceOnSignal() { gAtOnce.store(true); }

bool EndingAtOnce() { return gAtOnce.load(); }

void ResetEndSignals() {
  if (gInstalled) {
    for (int i = 0; i < kCount; ++i) {
      if (gOwned[i]) sigaction(kSignals[i], &gPrevious[i], nullptr);
      gOwned[i] = false;
    }
  }
  gInstalled = false;
  gRequests.store(0);
  gTaken.store(false);
  gAtOnce.store(false);
}

}  // namespace win32
