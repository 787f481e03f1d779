#include "game/screens/HUD.h"

// Stands in until the screen's own window is built.
HUDWindow* HUDScreenFactory::input() { return new HUDPlaceholderScreen(u"name entry"); }
