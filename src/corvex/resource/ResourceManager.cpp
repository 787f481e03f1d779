/*
 * Tracks whether the manager exists, for handles that are released late at exit.
 */
#include "corvex/resource/ResourceManager.h"

namespace resource {

namespace {
bool gManagerAlive = false;
}

ResourceManager::ResourceManager() { gManagerAlive = true; }

ResourceManager::~ResourceManager() {
  // Drops before the tables do, since handles must not reach them from here on.
  gManagerAlive = false;
  for (Destroyer* d : mDestroyers) delete d;
  mDestroyers.clear();
}

bool ResourceManager::IsAlive() { return gManagerAlive; }

}  // namespace resource
