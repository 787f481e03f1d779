/*
 * Holds one process-wide flag, false at start; the last set wins.
 */
#include "corvex/app/Application.h"

namespace app {
namespace {
bool gSecondInstance = false;
}

void SetSecondInstance(bool second) { gSecondInstance = second; }
bool IsSecondInstance() { return gSecondInstance; }

}  // namespace app
