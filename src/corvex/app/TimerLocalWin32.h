#pragma once

#include <cstdint>

namespace app {

class TimerBase {
 public:
  virtual ~TimerBase() = default;
  float GetDt() const { return mDt; }

 protected:
  float mDt = 0.0f;
};

// Frame timer over the performance counter: dt is the raw interval since the previous
// start or tick, in seconds; never smoothed or clamped.
class TimerLocalWin32 : public TimerBase {
 public:
  void Start();
  float Tick();

 private:
  int64_t mFrequency = 1;
  int64_t mPrevious = 0;
};

}  // namespace app
