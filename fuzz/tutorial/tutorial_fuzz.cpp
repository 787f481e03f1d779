// Arbitrary bytes as brim/tutorial.xml: the steps read from them, then every step given its
// own events and a few commands run (there is no level map, so nothing is stored).
#include <cstddef>
#include <cstdint>
#include <string>

#include "corvex/foundation/OwnedList.h"
#include "game/screens/BrimTutorial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::OwnedList<TutorialStep> steps = loadTutorialSteps(std::string(reinterpret_cast<const char*>(data), size));
  for (TutorialStep* step : steps) {
    if (step->state != 0) __builtin_trap();  // without a store every step starts waiting
    step->conditionHolds();
    for (const TutorialCommand& c : step->onActivate) c.run();
    for (const TutorialCommand& c : step->onComplete) c.run();
  }
  return 0;
}
