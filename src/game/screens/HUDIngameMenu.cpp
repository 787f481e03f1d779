#include "game/screens/HUD.h"

// Stands in until the screen's own window is built.
HUDWindow* HUDScreenFactory::pauseMenu() { return new HUDPlaceholderScreen(u"pause menu"); }
