#include "game/screens/HUD.h"

// Stands in until the screen's own window is built.
HUDWindow* HUDScreenFactory::unlockMessage(const std::vector<int32_t>& /*ids*/) { return new HUDPlaceholderScreen(u"unlock message"); }
