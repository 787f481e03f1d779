#pragma once
// What a test program hands the maps, boards and games it makes, as main.cpp hands them the
// screens': the screens' listener and input in the programs that link the screens
// (ScreensListening.cpp); the recording listener and the board's own input in the world's
// tests (RecordingListener.cpp).

class BoardInput;
class Game;
class WorldListener;

namespace worldtest {

WorldListener& Listener();
BoardInput& Input();
// A game as main.cpp makes it: over the screens where the program links them, over a
// recording listener of its own and the board's own input in the world's tests.
Game* NewGame();

}  // namespace worldtest
