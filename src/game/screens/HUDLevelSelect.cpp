#include "game/screens/HUD.h"

// Stands in until the screen's own window is built.
HUDWindow* HUDScreenFactory::levelSelect() { return new HUDPlaceholderScreen(u"level select"); }
