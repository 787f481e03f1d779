#include "game/screens/HUD.h"

// Stands in until the screen's own window is built.
HUDWindow* HUDScreenFactory::episodeSelect() { return new HUDPlaceholderScreen(u"episode select"); }
