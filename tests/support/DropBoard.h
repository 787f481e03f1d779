#pragma once
// The teardown of a game's root board, shared by the tests that start whole games.

#include "corvex/scene/FrameManager.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"

namespace worldtest {

// The game's root board and its map go now, while the singletons they use at their end
// still exist; the game itself is deleted with the singletons. A board that never joined
// the frame stack (no frame ran) is deleted here too: nothing else would.
inline void DropBoard(::Game* game) {
  if (game == nullptr || game->GetFrameManager() == nullptr) return;
  widget::FrameManager* frames = game->GetFrameManager();
  GameWindow* board = game->getRootBoard();
  if (board != nullptr && !frames->IsInStack(board)) {
    frames->ForgetFrame(board);
    delete board;
  }
  frames->RemoveAllFrames(true, false);
}

}  // namespace worldtest
