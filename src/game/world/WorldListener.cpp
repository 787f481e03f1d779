#include "game/world/WorldListener.h"

namespace {

WorldListener* gInstalled = nullptr;

}  // namespace

WorldListener& WorldListener::Current() {
  static WorldListener nobody;
  return gInstalled != nullptr ? *gInstalled : nobody;
}

void WorldListener::Install(WorldListener* listener) { gInstalled = listener; }
