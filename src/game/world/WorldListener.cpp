#include "game/world/WorldListener.h"

#include "game/world/BrimMap.h"
#include "game/world/MapFlow.h"

namespace {

WorldListener* gInstalled = nullptr;

}  // namespace

WorldListener& WorldListener::Current() {
  static WorldListener nobody;
  return gInstalled != nullptr ? *gInstalled : nobody;
}

void WorldListener::Install(WorldListener* listener) { gInstalled = listener; }

UiState WorldListener::uiState(const BrimMap& map) { return levelScreen(map.flow().levelState()); }
