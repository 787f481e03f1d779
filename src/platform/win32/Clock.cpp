/*
 * Answers the performance-counter calls from the installed clock, or from a nanosecond monotonic
 * clock while none is installed.
 */
#include "platform/win32/Clock.h"

#include <time.h>

namespace win32 {
namespace {

class MonotonicClock : public Clock {
 public:
  int64_t Counter() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds and nanoseconds join into one tick count that matches Frequency: 2 s and 5 ns give
    // 2000000005.
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  }
  int64_t Frequency() override { return 1000000000LL; }
};

MonotonicClock gMonotonic;
Clock* gClock = nullptr;

}  // namespace

void SetClock(Clock* clock) { gClock = clock; }

Clock& CurrentClock() { return gClock != nullptr ? *gClock : gMonotonic; }

bool QueryPerformanceFrequency(int64_t* frequency) {
  *frequency = CurrentClock().Frequency();
  return *frequency > 0;
}

bool QueryPerformanceCounter(int64_t* counter) {
  *counter = CurrentClock().Counter();
  return true;
}

}  // namespace win32
