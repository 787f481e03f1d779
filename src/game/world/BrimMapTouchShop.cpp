#include "game/world/BrimMap.h"

// Stand-ins until the screens arrive: the release reaches the top window and nothing more.
bool BrimMap::touchUpShop(int32_t /*x*/, int32_t /*y*/) { return true; }
