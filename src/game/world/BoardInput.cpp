/*
 * Passes touches to the map: presses and releases only in state kPlaying, moves at any time. A
 * press goes on in the coordinates it came in, a release is converted to map coordinates.
 */
#include "game/world/BoardInput.h"

#include "game/world/BrimMap.h"
#include "game/world/MapFlow.h"
#include "game/world/MapView.h"

void BoardInput::onTouchDown(BrimMap& map, int32_t x, int32_t y) {
  if (map.uiState() == UiState::kPlaying) map.pressField(x, y, false);
}

void BoardInput::onTouchMove(BrimMap& map, int32_t x, int32_t y) { map.hoverMenu(x, y); }

void BoardInput::onTouchUp(BrimMap& map, int32_t x, int32_t y) {
  if (map.uiState() != UiState::kPlaying) return;
  map.releaseOnField(map.view().toMapX(static_cast<float>(x)), map.view().toMapY(static_cast<float>(y)));
}
