/*
 * Stores each part of the level choice separately; changing one leaves the others as they were.
 */
#include "game/world/MapSelection.h"

void MapSelection::setMode(int32_t mode) { mode_ = mode; }
void MapSelection::setEpisode(int32_t episode) { episode_ = episode; }
void MapSelection::setLevel(int32_t level) { level_ = level; }
void MapSelection::setLevelPath(const std::u16string& path) { levelPath_ = path; }
