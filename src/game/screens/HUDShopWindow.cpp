#include "game/screens/HUD.h"

// Stands in until the screen's own window is built.
HUDWindow* HUDScreenFactory::shop(int32_t /*returnMode*/) { return new HUDPlaceholderScreen(u"shop"); }
