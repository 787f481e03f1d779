/*
 * Keeps one global pointer, which the setter replaces without owning it.
 */
#include "corvex/scene/GameServices.h"

namespace gui {

namespace {
GameServices* gServices = nullptr;
}

void SetGameServices(GameServices* services) { gServices = services; }
GameServices* GetGameServices() { return gServices; }

}  // namespace gui
