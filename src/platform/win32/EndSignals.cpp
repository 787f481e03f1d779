#include "platform/win32/EndSignals.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace win32 {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCount = static_cast<int>(sizeof(kSignals) / sizeof(kSignals[0]));

// Lock-free atomics are safe to touch from a handler.
std::atomic<int> gRequests{0};     // signals received
std::atomic<int> gFirst{0};        // the first of them
std::atomic<bool> gTaken{false};   // the first one was turned into close messages
std::atomic<bool> gAtOnce{false};  // no pump is left to serve a request
std::atomic<int> gGroup{0};        // a process group that ends with the run
bool gInstalled = false;
bool gOwned[kCount] = {};
struct sigaction gPrevious[kCount];
bool gAlarmOwned = false;
struct sigaction gPreviousAlarm;
// What the grace's end writes, made before any signal can come.
char gLoopLate[160];
char gTeardownLate[160];

// Ends the process with the status the signal itself gives.
void EndWith(int signo) {
  signal(signo, SIG_DFL);
  raise(signo);
}

void OnEndSignal(int signo) {
  if (const int group = gGroup.load(); group > 0) kill(-group, SIGKILL);
  if (gRequests.fetch_add(1) > 0 || gAtOnce.load()) {
    // Asked again while closing, or while tearing down: end now.
    EndWith(signo);
    return;
  }
  gFirst.store(signo);
  // A main thread busy for long never gets to serve the request: the grace ends the run.
  alarm(kEndLoopGraceSeconds);
}

void OnGraceOver(int) {
  const int saved = errno;
  const char* late = gTaken.load() ? gTeardownLate : gLoopLate;
  ssize_t written = write(STDERR_FILENO, late, std::strlen(late));
  (void)written;
  errno = saved;
  const int first = gFirst.load();
  EndWith(first != 0 ? first : SIGTERM);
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
  // The program sets no alarm of its own: the grace's is ours, even where the starter
  // ignored the signal.
  std::snprintf(gLoopLate, sizeof gLoopLate,
                "%s: the program was too busy to end within %d s of the signal; it ends now\n",
                program_invocation_short_name, kEndLoopGraceSeconds);
  std::snprintf(gTeardownLate, sizeof gTeardownLate,
                "%s: the program did not finish closing within %d s; it ends now\n", program_invocation_short_name,
                kEndTeardownGraceSeconds);
  gAlarmOwned = false;
  if (sigaction(SIGALRM, nullptr, &gPreviousAlarm) == 0) {
    struct sigaction action {};
    action.sa_handler = &OnGraceOver;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    gAlarmOwned = sigaction(SIGALRM, &action, nullptr) == 0;
  }
}

bool EndRequestPending() { return gRequests.load() > 0 && !gTaken.load(); }

void TakeEndRequest() {
  if (!gTaken.exchange(true) && gRequests.load() > 0) alarm(kEndTeardownGraceSeconds);  // the teardown's own
}

bool EndRequested() { return gRequests.load() > 0; }

void EndAtOnceOnSignal() { gAtOnce.store(true); }

bool EndingAtOnce() { return gAtOnce.load(); }
void EndWithProcessGroup(int group) { gGroup.store(group > 0 ? group : 0); }

void ResetEndSignals() {
  if (gInstalled) {
    alarm(0);
    for (int i = 0; i < kCount; ++i) {
      if (gOwned[i]) sigaction(kSignals[i], &gPrevious[i], nullptr);
      gOwned[i] = false;
    }
    if (gAlarmOwned) sigaction(SIGALRM, &gPreviousAlarm, nullptr);
    gAlarmOwned = false;
  }
  gInstalled = false;
  gRequests.store(0);
  gFirst.store(0);
  gTaken.store(false);
  gAtOnce.store(false);
  gGroup.store(0);
}

}  // namespace win32
