#include "game/screens/HUD.h"

// Stands in until the screen's own window is built.
HUDWindow* HUDScreenFactory::profiles() { return new HUDPlaceholderScreen(u"profiles"); }
