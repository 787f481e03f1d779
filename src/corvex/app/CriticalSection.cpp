#include "corvex/app/CriticalSection.h"

namespace app {

CriticalSection& GlobalLock() {
  // Constructed before the entry point runs and never destroyed, so no exit-time code can
  // find it gone.
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}

namespace {
[[maybe_unused]] CriticalSection& gEarly = GlobalLock();
}

}  // namespace app
