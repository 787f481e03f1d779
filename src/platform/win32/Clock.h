#pragma once

#include <cstdint>

namespace win32 {

// The performance counter. Everything above the platform reads time through it, so a test
// can install a manual clock and fix every interval.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t Counter() = 0;
  virtual int64_t Frequency() = 0;
};

// Installs a clock (not owned); null restores the monotonic system clock.
void SetClock(Clock* clock);
Clock& CurrentClock();

bool QueryPerformanceFrequency(int64_t* frequency);
bool QueryPerformanceCounter(int64_t* counter);

// A clock that moves only when told to.
class ManualClock : public Clock {
 public:
  explicit ManualClock(int64_t frequency = 1000000) : mFrequency(frequency) {}
  int64_t Counter() override { return mCounter; }
  int64_t Frequency() override { return mFrequency; }
  void Advance(int64_t ticks) { mCounter += ticks; }
  void AdvanceSeconds(double seconds) { mCounter += static_cast<int64_t>(seconds * static_cast<double>(mFrequency)); }

 private:
  int64_t mFrequency;
  int64_t mCounter = 0;
};

// Installs a clock for the lifetime of the guard.
class ScopedClock {
 public:
  explicit ScopedClock(Clock* clock) { SetClock(clock); }
  ~ScopedClock() { SetClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace win32
