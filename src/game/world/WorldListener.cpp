/*
 * Gives the base listener's default screen, taken from the flow's level state.
 */
#include "game/world/WorldListener.h"

#include "game/world/BrimMap.h"
#include "game/world/MapFlow.h"

UiState WorldListener::uiState(const BrimMap& map) { return levelScreen(map.flow().levelState()); }
