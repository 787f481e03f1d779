#include "game/screens/HUD.h"

// Stands in until the screen's own window is built.
HUDWindow* HUDScreenFactory::mainMenu() { return new HUDPlaceholderScreen(u"main menu"); }
